#include "testing/area_fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/version.h"
#include "msgarea/area_factory.h"
#include "msgarea/message_area.h"
#include "platform/clock.h"

namespace tarvo {

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

void NoPause(uint32_t) {}

// The bytes of every file in the current directory (the sandbox).
uint64_t BytesInSandbox() {
  namespace fs = std::filesystem;
  uint64_t total = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(".", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  }
  return total;
}

// What the changes of one input may add: a message, an index entry, a
// last-read record, with room to spare.
constexpr uint64_t kMaxGrowth = 1 << 20;

uint16_t LineWidth(uint8_t flags) {
  static const uint16_t kWidths[] = {79, 1, 30, 255};
  return kWidths[(flags & kWidthMask) >> 5];
}

class Walker {
 public:
  Walker(MessageArea& area, uint8_t flags, size_t inputSize)
      : area_(area),
        width_(LineWidth(flags)),
        // A base made of n bytes has fewer than n + 32000 places for a
        // message (*.MSG numbers end at 31999), and a text fewer lines than
        // its characters and the control lines made from it; a walk or a
        // text that goes on longer does not end.
        stepBudget_(inputSize + 32000),
        lineBudget_(inputSize + 4096) {}

  void ReadEverything() {
    area_.HighestNumber();
    area_.ActiveCount();
    area_.LastOrdinal();
    area_.LastReadFor(0);
    area_.LastReadFor(1000);

    size_t steps = 0;
    walked_ = 0;
    for (area_.GoToNumber(0); area_.PositionValid(); area_.GoToNext()) {
      if (++steps > stepBudget_) Fault("GoToNext does not reach the end");
      ReadMessage();
      if (!area_.TestDeleted()) ++walked_;
      if (firstRecipient_.empty()) firstRecipient_ = area_.RecipientName();
    }
    steps = 0;
    for (area_.GoToNumber(area_.HighestNumber()); area_.PositionValid(); area_.GoToPrevious()) {
      if (++steps > stepBudget_) Fault("GoToPrevious does not reach the start");
      area_.LoadHeader();
      area_.SenderName();
    }

    Search("Sysop", "All");
    if (!firstRecipient_.empty()) Search(firstRecipient_, "");
  }

  // Messages the last forward walk met that were not deleted.
  int32_t walked() const { return walked_; }

  // True when a message of the base has the posted header and body: a save
  // that answered success must be there to read. (From the start: in an
  // index whose numbers are out of order the highest number need not be
  // the last message.)
  bool FindPosted(const std::string& subject) {
    size_t steps = 0;
    for (area_.GoToNumber(0); area_.PositionValid(); area_.GoToNext()) {
      if (++steps > stepBudget_) Fault("GoToNext does not reach the end");
      area_.LoadHeader();
      if (area_.SenderName() != "Tarvo" || area_.SubjectText() != subject) continue;
      area_.RewindText();
      if (area_.ReadBodyLine(79) == "New Nodes") return true;
    }
    return false;
  }

  // The first message found from the start, and the last from the end.
  bool GoToFirst() {
    area_.GoToNumber(0);
    return area_.PositionValid();
  }
  bool GoToLast() {
    area_.GoToNumber(area_.HighestNumber());
    if (!area_.PositionValid()) area_.GoToPrevious();
    return area_.PositionValid();
  }

 private:
  void Search(const std::string& name1, const std::string& name2) {
    size_t steps = 0;
    for (area_.FindAddressedTo(name1, name2); area_.FindSucceeded(); area_.FindNextAddressed()) {
      if (++steps > stepBudget_) Fault("FindNextAddressed does not reach the end");
      area_.LoadHeader();
      area_.RecipientName();
    }
  }

  void ReadMessage() {
    MessageArea& a = area_;
    a.LoadHeader();
    a.SenderName();
    a.RecipientName();
    a.SubjectText();
    a.CostValue();
    a.DateText();
    a.TimeText();
    a.ReplyToNumber();
    a.FirstReplyNumber();
    a.NextReplyNumber();
    a.MessageNumber();
    a.CurrentPosition();
    FidoAddress addr;
    a.OrigAddress(addr);
    a.DestAddress(addr);
    a.MsgIdText();
    a.ReplyAddrText();
    a.ReplyToAddress();
    a.ReplyToName();
    a.TestLocal();
    a.TestHold();
    a.TestCrash();
    a.TestDirect();
    a.TestKillSent();
    a.TestSent();
    a.TestFileAttach();
    a.TestReceiptRequest();
    a.TestAuditRequest();
    a.TestIsReceipt();
    a.TestFileRequest();
    a.TestReceived();
    a.TestPrivate();
    a.TestDeleted();
    a.TestNotScanned();

    // Every line, control lines included; then the body lines alone.
    a.RewindText();
    for (size_t lines = 0; !a.TextExhausted(); ++lines) {
      if (lines > lineBudget_) Fault("ReadTextLine does not reach the end of the text");
      a.ReadTextLine(width_);
      a.LineOpen();
    }
    a.RewindText();
    for (size_t lines = 0; !a.TextExhausted(); ++lines) {
      if (lines > lineBudget_) Fault("ReadBodyLine does not reach the end of the text");
      a.ReadBodyLine(width_);
    }
    // A step back to a saved place, as an editor does after a look ahead.
    a.RewindText();
    a.ReadTextChar();
    const int32_t saved = a.TextPosition();
    for (int i = 0; i < 100 && !a.TextExhausted(); ++i) a.ReadTextChar();
    a.SetTextPosition(saved);
    a.ReadTextLine(width_);
  }

  MessageArea& area_;
  const uint16_t width_;
  const size_t stepBudget_;
  const size_t lineBudget_;
  std::string firstRecipient_;
  int32_t walked_ = 0;
};

constexpr char kPostedSubject[] = "Nodelist Changes for 12/05/96";

uint16_t PostOne(MessageArea& area, uint8_t flags) {
  const bool netmail = (flags & kNetmail) != 0;
  area.BeginMessage();
  area.SetMessageKind(netmail ? kKindNetmail : kKindEchomail);
  area.MarkNotScanned(true);
  area.MarkLocal(true);
  area.AppendControlLine("\x01MSGID: 2:250/0 2a1b3c4d");
  area.PutOrigAddress(FidoAddress{2, 250, 0, 1});
  if (netmail) area.PutDestAddress(FidoAddress{1, 123, 45, 6});
  area.PutSender("Tarvo");
  area.PutRecipient("All");
  area.PutSubject(kPostedSubject);
  area.PutDateText("12/05/96");
  area.PutTimeText("09:07:03");
  area.AppendControlLine(std::string("\x01PID: Tarvo ") + kVersion);
  area.AppendLine("New Nodes");
  area.AppendText("A line long enough to be wrapped by a reader with narrow lines");
  area.AppendChar(kSoftCr);
  area.AppendLine(" and its end.");
  area.AppendLine(std::string("--- Tarvo ") + kVersion);
  area.AppendLine(" * Origin: A fuzzed base (2:250/0.1)");
  return area.SaveMessage();
}

}  // namespace

uint8_t PartReader::Byte() { return AtEnd() ? 0 : data_[at_++]; }

uint16_t PartReader::U16() {
  const uint16_t low = Byte();
  return static_cast<uint16_t>(low | (Byte() << 8));
}

bool PartReader::Part(std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (AtEnd()) return false;
  const size_t length = U16();
  const size_t left = size_ - at_ < length ? size_ - at_ : length;
  bytes->assign(data_ + at_, data_ + at_ + left);
  at_ += left;
  return true;
}

Sandbox::Sandbox() : cwd_(dir_.path()), clock_(1996, 12, 5, 9, 7, 3) {
  platform::SetDelayForTesting(NoPause);
}

void Sandbox::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  testing_support::WriteFileBytes(dir_.File(name), bytes);
}

void WalkArea(const std::string& areaSpecifier, uint8_t flags, size_t inputSize) {
  std::unique_ptr<MessageArea> area;
  if (!MakeArea(area, areaSpecifier)) return;
  if (!area->AreaExists() || area->OpenArea() != 0) return;
  Walker walker(*area, flags, inputSize);
  if ((flags & kUnderLock) != 0 && area->LockArea() == 0) {
    walker.ReadEverything();
    area->UnlockArea();
  } else {
    walker.ReadEverything();
  }

  const uint8_t changes = kRewrite | kDelete | kLastRead | kPost;
  if ((flags & changes) == 0) {
    area->CloseArea();
    return;
  }
  const bool sawAll = walker.walked() == area->ActiveCount();
  const uint64_t bytesBefore = BytesInSandbox();
  if ((flags & kRewrite) != 0 && walker.GoToFirst()) {
    area->LoadHeader();
    area->MarkReceived(!area->TestReceived());
    area->RewriteHeader();
  }
  if ((flags & kDelete) != 0 && walker.GoToLast()) {
    area->LoadHeader();
    area->DeleteCurrent();
  }
  if ((flags & kLastRead) != 0) {
    area->StoreLastRead(7, area->HighestNumber());
    area->LastReadFor(7);
  }
  // Where the walk saw every message the area counts, a message saved with
  // success must be there to read. (A damaged index may hide messages from
  // walks; the posted one can be among them.)
  if ((flags & kPost) != 0 && PostOne(*area, flags) == 0 && sawAll &&
      !walker.FindPosted(kPostedSubject)) {
    Fault("a message saved with success cannot be read back");
  }
  // Positions from a damaged base must not send a write far past the end
  // of a file (a hole of gigabytes, or a record far from where it belongs).
  if (BytesInSandbox() > bytesBefore + kMaxGrowth) Fault("a change made the base files huge");
  // What the changes left must read as well as what was there.
  walker.ReadEverything();
  area->CloseArea();
}

}  // namespace tarvo
