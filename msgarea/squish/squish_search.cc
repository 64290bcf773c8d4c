// Searching for messages addressed to a name (the index hashes preselect,
// the stored name decides), rewriting a loaded header and deleting the
// current message.
#include "common/text.h"
#include "msgarea/area_lock.h"
#include "msgarea/squish/squish_area.h"

namespace tarvo {

namespace {
constexpr size_t kSearchNameSize = 35;
}  // namespace

void SquishArea::FindAddressedTo(const std::string& name1, const std::string& name2) {
  indexPos_ = 0;
  LoadIndex();
  searchName1_ = UpperText(name1).substr(0, kSearchNameSize);
  searchName2_ = UpperText(name2).substr(0, kSearchNameSize);
  searchHash1_ = NameHash(name1);
  searchHash2_ = NameHash(name2);
  FindNextAddressed();
}

void SquishArea::FindNextAddressed() {
  bool found = false;
  GoToNext();
  while (!found && indexPos_ <= EntryCount()) {
    while (indexPos_ <= EntryCount() && Entry(indexPos_).hash != searchHash1_ &&
           Entry(indexPos_).hash != searchHash2_) {
      GoToNext();
    }
    if (indexPos_ > EntryCount()) break;
    LoadHeader();
    std::string to = UpperText(RecipientName());
    // A header that could not be read matches nothing.
    if (headerLoaded_ && (to == searchName2_ || to == searchName1_) && !TestReceived()) {
      found = true;
    } else {
      GoToNext();
    }
  }
}

bool SquishArea::FindSucceeded() { return indexPos_ <= EntryCount(); }

// Only the message header is written: the frame's links on disk may have
// changed since it was loaded (other programs share the base), and the
// message must still be the one that was loaded.
void SquishArea::RewriteHeader() {
  const AreaLock lock(*this);  // without it ReadyToChange answers 5
  // The loaded record with the message's changes; the area answers it as
  // it now stands.
  EncodeSquishMessage(message(), xmsg_.data());
  message() = DecodeSquishMessage(xmsg_.data());
  uint16_t code = ReadyToChange();
  uint32_t entry = 0;
  for (uint32_t i = 1; code == 0 && i <= EntryCount() && entry == 0; ++i) {
    if (Entry(i).frameOffset == curFrame_ && Entry(i).umsgid == curUmsgid_) entry = i;
  }
  SquishFrameHeader h;
  if (code != 0) {
    status_ = code;
  } else if (!headerLoaded_ || entry == 0) {
    status_ = squish::kDamaged;
  } else if (ReadSoundFrame(curFrame_, kSquishFrameMessage, h) == 0) {
    // The message header first, made durable; the index hash after it only
    // preselects searches, which read the header anyway.
    code = WriteXmsgCode(curFrame_);
    if (code == 0) code = FlushData();
    if (code == 0) {
      frameHeader_ = h;
      Entry(entry).hash = TestReceived() ? 0 : NameHash(FixedToText(xmsg_.data() + kXmTo, kNameSize));
      MarkEntryChanged(entry);
      code = WriteIndexCode();
    }
    if (code != 0) {
      status_ = code;
      needReload_ = true;
    }
  }
}

void SquishArea::DeleteCurrent() { DeleteByUmsgid(curUmsgid_); }

}  // namespace tarvo
