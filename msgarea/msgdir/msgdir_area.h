// A message area that is a directory of stored-message files, one per
// message, named by the message number ("17.msg"). New messages are built in
// a file of the directory that has no name yet and is linked under its
// number at save, whole and on disk.
#ifndef TARVO_MSGAREA_MSGDIR_MSGDIR_AREA_H_
#define TARVO_MSGAREA_MSGDIR_MSGDIR_AREA_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgarea/buffered_file.h"
#include "msgarea/message_area.h"
#include "msgarea/msgdir/msgdir_codec.h"

namespace tarvo {

// Highest message number a directory scan recognises or a save stores.
constexpr int32_t kMaxMsgNumber = 31999;
// The number of the first message saved into an empty directory.
constexpr int32_t kFirstNewNumber = 2;

// Status codes of this area type beside the DOS error numbers.
constexpr uint16_t kMsgStatusNoFile = 200;       // LoadHeader: no such message
constexpr uint16_t kMsgStatusNoArea = 500;       // OpenArea: no such directory
constexpr uint16_t kMsgStatusOpenFailed = 1000;  // LoadHeader: file did not open
constexpr uint16_t kMsgStatusNoTempName = 1001;  // BeginMessage: no new file could be made
constexpr uint16_t kMsgStatusTempFailed = 1002;  // SaveMessage: no message being built
constexpr uint16_t kMsgStatusNumbersUsed = 1003;  // SaveMessage: no number left

class MsgDirArea final : public MessageArea {
 public:
  // An unopened area, or nullptr when the memory for it cannot be had.
  static std::unique_ptr<MsgDirArea> New();
  ~MsgDirArea() override;

  void AssignPath(const std::string& path) override;
  uint16_t OpenArea() override;
  uint16_t CloseArea() override;
  uint16_t CreateArea(uint16_t maxMessages, uint16_t keepDays) override;
  bool AreaExists() override;

  void AppendChar(char c) override;
  uint16_t SaveMessage() override;

  char ReadTextChar() override;
  bool TextExhausted() override;
  std::string ReadTextLine(uint16_t maxLen) override;
  int32_t MessageNumber() override;
  int32_t CurrentNumber() override;
  void SetCurrentNumber(int32_t n) override;
  void LoadHeader() override;
  void RewindText() override;
  void BeginMessage() override;
  void GoToNumber(int32_t n) override;
  void GoToNext() override;
  void GoToPrevious() override;
  bool PositionValid() override;
  void FindAddressedTo(const std::string& name1, const std::string& name2) override;
  void FindNextAddressed() override;
  bool FindSucceeded() override;
  int32_t HighestNumber() override;
  void SetMessageKind(uint8_t kind) override;
  uint16_t ReservedNumber() override;
  void RewriteHeader() override;
  void DeleteCurrent() override;
  int32_t ActiveCount() override;
  int32_t LastReadFor(int32_t userId) override;
  void StoreLastRead(int32_t userId, int32_t number) override;
  int32_t TextPosition() override;
  void SetTextPosition(int32_t pos) override;

  // Operations of this type after the common ones.
  void SetDefaultZone(uint16_t zone);
  void SkipLineStart();

  // Code of the last open, build, load or delete step.
  uint16_t status() const { return status_; }
  const std::string& DirPath() const { return dirPath_; }

 protected:
  const AttributeTable& Attributes() const override;
  const HeaderRules& Rules() const override;
  // Direct travels as a FLAGS line of the text, added when marked; a
  // message is deleted when its file is gone.
  void MarkOwn(Attribute a, bool on) override;
  bool TestOwn(Attribute a) override;
  // An address put adds its point and zone lines to the text at once, so
  // they stand where the caller's text had got to.
  void HeaderPut(HeaderField field) override;

 private:
  // Made only by New, which answers nullptr rather than throw when the
  // memory for the object cannot be had: the factory passes that on.
  MsgDirArea();
  // Reads the loaded file's header into header_ (zeros where the file
  // ends) and the message from it and from the control lines of the text.
  void DecodeLoadedMessage();
  uint8_t ReadByteAt(uint32_t offset);
  // Writing helpers on the open bodyFile.
  void WriteByteAt(uint32_t offset, uint8_t b);
  void WriteBytesAt(uint32_t offset, const std::string& bytes);
  // The header as message() has it now, written over header_; answers
  // whether a byte changed.
  bool EncodeMessageHeader();
  // False when offset .. offset + count - 1 lies beyond a loaded message
  // file's end (a damaged, short file is never read or grown there).
  bool WithinLoadedFile(uint32_t offset, uint32_t count) const;
  void NoteWriteFailure();
  // The error of the body file's step that just failed; 101 when it left
  // none.
  uint16_t FailedStepCode() const;
  void EnsureLineStart();
  void AppendControlLines(const std::vector<std::string>& lines);
  void DiscardTempFile();
  void CloseReadFile();

  void RescanDirectory();
  // Lists the directory unless it was listed since the area was opened.
  void EnsureScanned();
  bool NumberInUse(int32_t n) const;
  void SetNumberBit(int32_t n, bool on);
  std::string MessageFileName(int32_t n) const;
  std::string LastReadFileName() const;

  BufferedFile bodyFile_;
  int32_t textPos_ = 190;
  bool newOpen_ = false;
  bool readOpen_ = false;
  uint16_t status_ = 0;
  std::string dirPath_;
  int32_t textStart_ = 190;
  int32_t textEnd_ = 0;
  int32_t readLimit_ = 0;
  bool textDone_ = false;
  uint16_t defaultZone_ = 1;
  int32_t current_ = 0;
  std::string searchName1_;
  std::string searchName2_;
  uint8_t messageKind_ = 0;
  std::array<uint8_t, 4001> numberMap_{};
  bool scanned_ = false;  // numberMap holds a listing (and the saves since)
  // Length of the loaded message file when it was opened.
  uint32_t loadedLength_ = 0;
  // The header record of the message loaded (as read) or being built (zeros
  // until the save), and the message it stands for: a save or a rewrite
  // writes only the fields that changed since.
  msgdir::HeaderRecord header_{};
  Message headerMessage_;
  // First failed write into the message being built; 0 when none.
  uint16_t writeError_ = 0;
  // Directories whose entries for the area's new directories (made by
  // CreateArea) are not known to be on disk yet.
  std::vector<std::string> unflushedDirs_;
};

}  // namespace tarvo

#endif  // TARVO_MSGAREA_MSGDIR_MSGDIR_AREA_H_
