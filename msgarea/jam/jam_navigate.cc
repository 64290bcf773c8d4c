// Moving between messages and searching for those addressed to a user.
#include <algorithm>
#include <limits>

#include "common/text.h"
#include "msgarea/jam/jam_area.h"
#include "msgarea/jam/jam_codec.h"
#include "msgarea/jam/name_crc.h"
#include "msgarea/jam/subfield_walker.h"

namespace tarvo {

namespace {

int32_t ClampToInt32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

bool JamArea::PositionValid() {
  int64_t c = state_->current;
  return c >= BaseNumber() && c <= Highest();
}

bool JamArea::FindSucceeded() { return PositionValid(); }

void JamArea::GoToNumber(int32_t n) {
  int64_t c = static_cast<int64_t>(n) - 1;
  if (c < BaseNumber() - 1) c = BaseNumber() - 1;
  state_->current = ClampToInt32(c);
  GoToNext();
}

void JamArea::GoToNext() {
  JamState& s = *state_;
  if (s.current <= Highest()) s.current = ClampToInt32(static_cast<int64_t>(s.current) + 1);
  for (;;) {
    JamIndexRecord rec;
    bool found = false;
    if (CurrentRecord(&rec, &found) != 0) return;
    if (s.current > Highest() || (found && !rec.Gone())) return;
    if (s.current == std::numeric_limits<int32_t>::max()) return;
    ++s.current;
  }
}

void JamArea::GoToPrevious() {
  JamState& s = *state_;
  if (s.current >= BaseNumber()) s.current = ClampToInt32(static_cast<int64_t>(s.current) - 1);
  for (;;) {
    JamIndexRecord rec;
    bool found = false;
    if (CurrentRecord(&rec, &found) != 0) return;
    if (s.current < BaseNumber() || (found && !rec.Gone())) return;
    --s.current;
  }
}

void JamArea::FindAddressedTo(const std::string& name1, const std::string& name2) {
  JamState& s = *state_;
  s.searchName1 = name1.substr(0, std::min<size_t>(name1.size(), 35));
  s.searchName2 = name2.substr(0, std::min<size_t>(name2.size(), 35));
  s.searchCrc1 = NameCrc(name1);
  s.searchCrc2 = NameCrc(name2);
  s.current = ClampToInt32(BaseNumber() - 1);
  FindNextAddressed();
}

void JamArea::FindNextAddressed() {
  JamState& s = *state_;
  status_ = 0;
  const std::string want1 = UpperText(s.searchName1);
  const std::string want2 = UpperText(s.searchName2);
  for (;;) {
    if (s.current == std::numeric_limits<int32_t>::max()) return;
    ++s.current;
    if (s.current > Highest()) return;
    JamIndexRecord rec;
    bool found = false;
    uint16_t code = CurrentRecord(&rec, &found);
    // Deleted messages have no header to look at.
    if (code == 0 && (!found || rec.Gone())) continue;
    if (code == 0 && rec.userCrc != s.searchCrc2 && rec.userCrc != s.searchCrc1) continue;
    uint32_t got = 0;
    if (code == 0) code = ReadHeaderAt(rec.hdrOffset, &got);
    if (code != 0) {
      // A search that could not look at a message has not found it.
      status_ = code;
      s.current = ClampToInt32(Highest() + 1);
      return;
    }
    JamMsgHeader h;
    DecodeMsgHeader(headerBuf_.get(), &h);
    if ((h.attribute & kJamRead) != 0) continue;
    SubfieldWalker walk(headerBuf_.get(), got);
    uint16_t id = 0;
    std::string_view data;
    while (walk.Next(&id, &data)) {
      if (id != kJamReceiverName) continue;
      // The name compared is the one RecipientName answers until a load.
      message().recipient.assign(data.substr(0, JamHeaderRules().recipientChars));
      std::string have = UpperText(message().recipient);
      if (have == want2 || have == want1) return;
    }
  }
}

}  // namespace tarvo
