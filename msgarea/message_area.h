// The message area: one abstract object for a JAM base, a Squish base or a
// directory of *.MSG files. The operations are grouped by what they work
// on; the comments name the defaults this base type supplies. The header
// and the attributes of the message being built or loaded are one Message
// value, kept here: each format says how long its texts may be and where
// it keeps each attribute (HeaderRules, AttributeTable), and its codec
// turns its records into that value and back at load and save.
#ifndef TARVO_MSGAREA_MESSAGE_AREA_H_
#define TARVO_MSGAREA_MESSAGE_AREA_H_

#include <cstdint>
#include <string>

#include "common/fido_address.h"
#include "msgarea/message.h"
#include "platform/errors.h"

namespace tarvo {

constexpr char kCr = '\r';
constexpr char kSoftCr = static_cast<char>(0x8D);
constexpr char kKludge = '\x01';

// Why a JAM or Squish base path names no base of files, to which the
// extensions could be added: empty, ".", "..", or ending in a separator or
// in a "." or ".." component (it names a directory). nullptr for a name.
const char* BasePathProblem(const std::string& path);

class MessageArea {
 public:
  MessageArea() = default;
  MessageArea(const MessageArea&) = delete;
  MessageArea& operator=(const MessageArea&) = delete;

  // Lifecycle. The owner destroys the object (DisposeArea), which closes
  // what is still open.
  virtual ~MessageArea();
  virtual void AssignPath(const std::string& path) = 0;
  virtual uint16_t OpenArea() = 0;
  virtual uint16_t CloseArea() = 0;
  virtual uint16_t CreateArea(uint16_t maxMessages, uint16_t keepDays) = 0;
  virtual bool AreaExists() = 0;
  // The area's write lock, one depth for every format: only the outermost
  // LockArea takes the base's own lock (TakeAreaLock), and only the
  // UnlockArea that matches it lets that go (ReleaseAreaLock); the calls
  // between count. LockArea answers 0 when the lock is held, else the
  // code of what kept it (33 when another program held the base through
  // every try); the depth is unchanged then. UnlockArea answers false when
  // none was held. A caller that locks the area for a batch of saves holds
  // one lock for the batch: each change inside takes and gives back only a
  // depth (AreaLock).
  uint16_t LockArea();
  bool UnlockArea();
  bool AreaLocked() const { return lockDepth_ > 0; }

  // Header of the message being built: the value's fields, cut to the
  // format's lengths (HeaderRules); a number the format does not keep is
  // ignored.
  void PutDestAddress(const FidoAddress& addr);
  void PutOrigAddress(const FidoAddress& addr);
  void PutSender(const std::string& name);
  void PutRecipient(const std::string& name);
  void PutSubject(const std::string& text);
  void PutCost(uint16_t value);
  void PutReplyTo(int32_t number);
  void PutFirstReply(int32_t number);
  void PutDateText(const std::string& text);
  void PutTimeText(const std::string& text);

  // Attribute flags of the message being built, as the format's
  // AttributeTable keeps them.
  void Mark(Attribute a, bool on);
  void MarkLocal(bool on) { Mark(Attribute::kLocal, on); }
  void MarkHold(bool on) { Mark(Attribute::kHold, on); }
  void MarkReceived(bool on) { Mark(Attribute::kReceived, on); }
  void MarkPrivate(bool on) { Mark(Attribute::kPrivate, on); }
  void MarkCrash(bool on) { Mark(Attribute::kCrash, on); }
  void MarkDirect(bool on) { Mark(Attribute::kDirect, on); }
  void MarkKillSent(bool on) { Mark(Attribute::kKillSent, on); }
  void MarkSent(bool on) { Mark(Attribute::kSent, on); }
  void MarkFileAttach(bool on) { Mark(Attribute::kFileAttach, on); }
  void MarkReceiptRequest(bool on) { Mark(Attribute::kReceiptRequest, on); }
  void MarkAuditRequest(bool on) { Mark(Attribute::kAuditRequest, on); }
  void MarkIsReceipt(bool on) { Mark(Attribute::kIsReceipt, on); }
  void MarkFileRequest(bool on) { Mark(Attribute::kFileRequest, on); }

  // A whole message composed in one call, in the order a caller of the
  // single operations would use: BeginMessage, its kind, each attribute
  // marked as m has it (in the order of Attribute), its MSGID line, the header fields that
  // differ from a fresh message's, its other control lines, its text. What is left to do is
  // SaveMessage, so that a caller can take the area's lock and note what
  // it is about to save in between.
  void ComposeMessage(const Message& m);

  // Body text of the message being built.
  virtual void AppendText(const std::string& s);  // default: AppendChar each
  virtual void AppendChar(char c) = 0;
  virtual void AppendLine(const std::string& s);  // default: text, then CR
  virtual void AppendControlLine(const std::string& s);  // default: AppendLine
  virtual uint16_t SaveMessage() = 0;

  // Reading the text of the loaded message.
  virtual char ReadTextChar() = 0;
  virtual bool TextExhausted() = 0;
  virtual std::string ReadTextLine(uint16_t maxLen) = 0;
  // What the loaded message's control information said.
  std::string MsgIdText() { return message_.msgId; }
  std::string ReplyAddrText() { return message_.replyAddr; }
  std::string ReplyToAddress() { return message_.replyToAddress; }
  std::string ReplyToName() { return message_.replyToName; }
  virtual std::string ReadBodyLine(uint16_t maxLen);  // default: skips kludges
  virtual bool LineOpen();  // default: lineOpen

  // Header of the loaded message (or of the one being built).
  std::string SenderName() { return message_.sender; }
  std::string RecipientName() { return message_.recipient; }
  std::string SubjectText() { return message_.subject; }
  uint16_t CostValue() { return message_.cost; }
  std::string DateText() { return message_.dateText; }
  std::string TimeText() { return message_.timeText; }
  int32_t ReplyToNumber() { return message_.replyTo; }
  int32_t FirstReplyNumber() { return message_.firstReply; }
  int32_t NextReplyNumber() { return message_.nextReply; }
  void PutNextReply(int32_t number);
  virtual int32_t MessageNumber() = 0;
  void OrigAddress(FidoAddress& addr) { addr = message_.origAddress; }
  void DestAddress(FidoAddress& addr) { addr = message_.destAddress; }

  // Attribute tests of the loaded message, as the format's AttributeTable
  // keeps them.
  bool Test(Attribute a);
  bool TestLocal() { return Test(Attribute::kLocal); }
  bool TestHold() { return Test(Attribute::kHold); }
  bool TestCrash() { return Test(Attribute::kCrash); }
  bool TestDirect() { return Test(Attribute::kDirect); }
  bool TestKillSent() { return Test(Attribute::kKillSent); }
  bool TestSent() { return Test(Attribute::kSent); }
  bool TestFileAttach() { return Test(Attribute::kFileAttach); }
  bool TestReceiptRequest() { return Test(Attribute::kReceiptRequest); }
  bool TestAuditRequest() { return Test(Attribute::kAuditRequest); }
  bool TestIsReceipt() { return Test(Attribute::kIsReceipt); }
  bool TestFileRequest() { return Test(Attribute::kFileRequest); }
  bool TestReceived() { return Test(Attribute::kReceived); }
  bool TestPrivate() { return Test(Attribute::kPrivate); }
  bool TestDeleted() { return Test(Attribute::kDeleted); }
  bool TestNotScanned() { return Test(Attribute::kNotScanned); }

  // Positioning, searching and counting.
  virtual int32_t CurrentNumber() = 0;
  virtual void SetCurrentNumber(int32_t n) = 0;
  virtual void LoadHeader() = 0;
  virtual void RewindText() = 0;
  virtual void BeginMessage() = 0;
  virtual void GoToNumber(int32_t n) = 0;
  virtual void GoToNext() = 0;
  virtual void GoToPrevious() = 0;
  virtual bool PositionValid() = 0;
  virtual void FindAddressedTo(const std::string& name1, const std::string& name2) = 0;
  virtual void FindNextAddressed() = 0;
  virtual bool FindSucceeded() = 0;
  virtual int32_t HighestNumber() = 0;
  virtual void SetMessageKind(uint8_t kind) = 0;
  virtual uint16_t ReservedNumber() = 0;
  virtual void RewriteHeader() = 0;
  virtual void DeleteCurrent() = 0;
  void MarkNotScanned(bool on) { Mark(Attribute::kNotScanned, on); }
  virtual int32_t ActiveCount() = 0;
  virtual int32_t LastReadFor(int32_t userId) = 0;
  virtual void StoreLastRead(int32_t userId, int32_t number) = 0;
  virtual int32_t CurrentPosition();  // default: MessageNumber
  virtual int32_t TextPosition() = 0;
  virtual void SetTextPosition(int32_t pos) = 0;
  virtual int32_t LastOrdinal();  // default: highest existing message

  // What the area's last failed file step left: the number, the system's
  // cause and the file, until ClearStatus. A caller that wants the reason
  // for an operation's code clears it first. The area's files note into
  // it (BoundFile::failures); a failure no file step names (a full
  // directory of numbers) leaves it as it was.
  const platform::Status& LastStatus() const { return status_; }
  void ClearStatus() { status_ = platform::Status(); }

  // True while the current text line has not been ended by a CR.
  bool lineOpen = false;

 protected:
  // Where the format keeps each attribute, and how long its header texts
  // may be.
  virtual const AttributeTable& Attributes() const = 0;
  virtual const HeaderRules& Rules() const = 0;
  // The attributes the format keeps its own way (AttributeRule::kOwn).
  virtual void MarkOwn(Attribute a, bool on);
  virtual bool TestOwn(Attribute a);
  // Called after a header field has been put, for a format that acts on it
  // at once (a line in the text that goes with an address).
  enum class HeaderField : uint8_t { kOrigAddress, kDestAddress };
  virtual void HeaderPut(HeaderField field);

  // Where the area's files note their failures.
  platform::Status* StatusSink() { return &status_; }
  // Notes a failure of the area's own, on file; answers code.
  uint16_t NoteStatus(uint16_t code, const std::string& file);

  // The message being built or the one loaded.
  Message& message() { return message_; }
  const Message& message() const { return message_; }
  // A fresh message: empty fields, and the attributes an all-zero
  // attribute word of the format stands for.
  void ResetMessage();

  // The format's own lock of the base (0 or the code of what kept it) and
  // its release; the defaults (an area of files that nothing locks) do
  // nothing and answer 0 and true.
  virtual uint16_t TakeAreaLock();
  virtual bool ReleaseAreaLock();
  // The base's files have closed, and the lock with them.
  void ForgetAreaLock() { lockDepth_ = 0; }

 private:
  Message message_;
  platform::Status status_;
  int32_t lockDepth_ = 0;
};

}  // namespace tarvo

#endif  // TARVO_MSGAREA_MESSAGE_AREA_H_
