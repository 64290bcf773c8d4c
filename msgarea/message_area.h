// The message area: one abstract object for a JAM base, a Squish base or a
// directory of *.MSG files. The operations are grouped by what they work
// on; the comments name the defaults this base type supplies.
#ifndef TARVO_MSGAREA_MESSAGE_AREA_H_
#define TARVO_MSGAREA_MESSAGE_AREA_H_

#include <cstdint>
#include <string>

#include "common/fido_address.h"

namespace tarvo {

enum MessageKind : uint8_t {
  kKindLocal = 0,
  kKindEchomail = 1,
  kKindNetmail = 2,
};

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

  // Header of the message being built.
  virtual void PutDestAddress(const FidoAddress& addr) = 0;
  virtual void PutOrigAddress(const FidoAddress& addr) = 0;
  virtual void PutSender(const std::string& name) = 0;
  virtual void PutRecipient(const std::string& name) = 0;
  virtual void PutSubject(const std::string& text) = 0;
  virtual void PutCost(uint16_t value);  // default: ignored
  virtual void PutReplyTo(int32_t number) = 0;
  virtual void PutFirstReply(int32_t number) = 0;
  virtual void PutDateText(const std::string& text) = 0;
  virtual void PutTimeText(const std::string& text) = 0;

  // Attribute flags of the message being built.
  virtual void MarkLocal(bool on) = 0;
  virtual void MarkHold(bool on) = 0;
  virtual void MarkReceived(bool on) = 0;
  virtual void MarkPrivate(bool on) = 0;
  virtual void MarkCrash(bool on) = 0;
  virtual void MarkDirect(bool on) = 0;
  virtual void MarkKillSent(bool on) = 0;
  virtual void MarkSent(bool on) = 0;
  virtual void MarkFileAttach(bool on) = 0;
  virtual void MarkReceiptRequest(bool on) = 0;
  virtual void MarkAuditRequest(bool on) = 0;
  virtual void MarkIsReceipt(bool on) = 0;
  virtual void MarkFileRequest(bool on) = 0;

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
  virtual std::string MsgIdText() = 0;
  virtual std::string ReplyAddrText();   // default: empty
  virtual std::string ReplyToAddress();  // default: empty
  virtual std::string ReplyToName();     // default: empty
  virtual std::string ReadBodyLine(uint16_t maxLen);  // default: skips kludges
  virtual bool LineOpen();  // default: lineOpen

  // Header of the loaded message.
  virtual std::string SenderName() = 0;
  virtual std::string RecipientName() = 0;
  virtual std::string SubjectText() = 0;
  virtual uint16_t CostValue();  // default: 0
  virtual std::string DateText() = 0;
  virtual std::string TimeText() = 0;
  virtual int32_t ReplyToNumber() = 0;
  virtual int32_t FirstReplyNumber() = 0;
  virtual int32_t NextReplyNumber();  // default: 0
  virtual void PutNextReply(int32_t number);  // default: ignored
  virtual int32_t MessageNumber() = 0;
  virtual void OrigAddress(FidoAddress& addr) = 0;
  virtual void DestAddress(FidoAddress& addr) = 0;

  // Attribute tests of the loaded message.
  virtual bool TestLocal() = 0;
  virtual bool TestHold() = 0;
  virtual bool TestCrash() = 0;
  virtual bool TestDirect() = 0;
  virtual bool TestKillSent() = 0;
  virtual bool TestSent() = 0;
  virtual bool TestFileAttach() = 0;
  virtual bool TestReceiptRequest() = 0;
  virtual bool TestAuditRequest() = 0;
  virtual bool TestIsReceipt() = 0;
  virtual bool TestFileRequest() = 0;
  virtual bool TestReceived() = 0;
  virtual bool TestPrivate() = 0;
  virtual bool TestDeleted() = 0;
  virtual bool TestNotScanned() = 0;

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
  virtual void MarkNotScanned(bool on);  // default: ignored
  virtual int32_t ActiveCount() = 0;
  virtual int32_t LastReadFor(int32_t userId) = 0;
  virtual void StoreLastRead(int32_t userId, int32_t number) = 0;
  virtual int32_t CurrentPosition();  // default: MessageNumber
  virtual int32_t TextPosition() = 0;
  virtual void SetTextPosition(int32_t pos) = 0;
  virtual int32_t LastOrdinal();  // default: highest existing message

  // True while the current text line has not been ended by a CR.
  bool lineOpen = false;

 protected:
  // The format's own lock of the base (0 or the code of what kept it) and
  // its release; the defaults (an area of files that nothing locks) do
  // nothing and answer 0 and true.
  virtual uint16_t TakeAreaLock();
  virtual bool ReleaseAreaLock();
  // The base's files have closed, and the lock with them.
  void ForgetAreaLock() { lockDepth_ = 0; }

 private:
  int32_t lockDepth_ = 0;
};

}  // namespace tarvo

#endif  // TARVO_MSGAREA_MESSAGE_AREA_H_
