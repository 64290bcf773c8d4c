// A message base in the JAM format: four files sharing a base path (.JHR
// headers, .JDT texts, .JDX index, .JLR last-read records). Every change to
// the files happens under the region lock on byte 0 of .JHR, so tossers and
// editors can use the base at the same time.
#ifndef TARVO_MSGAREA_JAM_JAM_AREA_H_
#define TARVO_MSGAREA_JAM_JAM_AREA_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/file_services.h"
#include "msgarea/jam/jam_records.h"
#include "msgarea/message_area.h"

namespace tarvo {

constexpr size_t kJamMaxBasePath = 124;

// What the area knows about its files, the record of the message being
// built or loaded (its header, names and attributes are the area's
// Message), the reading position and the caches.
struct JamState {
  BoundFile headerFile;  // .JHR
  BoundFile textFile;    // .JDT
  BoundFile indexFile;   // .JDX
  std::string basePath;
  JamBaseHeader baseHeader;
  int32_t current = 0;
  std::string searchName1;  // up to 35
  std::string searchName2;
  uint32_t searchCrc1 = 0;
  uint32_t searchCrc2 = 0;
  // Writing: characters appended. Reading: .JDT position of the next
  // character, negative while the control text is read.
  int32_t textPos = 0;
  int32_t textStart = 0;  // reading: .JDT position of the first character
  int32_t textEnd = 0;    // reading: .JDT position of the last character
  int32_t bufStart = 0;
  uint16_t bufCount = 0;
  uint8_t messageKind = 0;
  BoundFile spillFile;
  uint16_t spillError = 0;  // first failure of the spill file, for SaveMessage
  int32_t cacheFirst = 0;
  uint16_t cacheCount = 0;
  // The counters as this object last wrote or checked them under the lock,
  // with the number of index records then: when the base still looks like
  // that at the next lock, nobody changed it and the recount is skipped.
  bool countsKnown = false;
  uint32_t knownRecords = 0;
  uint32_t knownActive = 0;
  uint32_t knownMod = 0;
  std::array<uint8_t, kJamControlTextSize> controlText{};
  int16_t controlLen = 0;
  // The header being built or the one loaded. Its own numbers (message
  // number, text offset and length, the other dates, times read,
  // checksums, subfield length) live only here; the fields the Message
  // carries are encoded from it at save and rewrite (jam_codec).
  JamMsgHeader header;
};

class JamArea final : public MessageArea {
 public:
  // An unopened area, or nullptr when its buffers cannot be had.
  static std::unique_ptr<JamArea> New();
  ~JamArea() override;

  void AssignPath(const std::string& path) override;
  uint16_t OpenArea() override;
  uint16_t CloseArea() override;
  uint16_t CreateArea(uint16_t maxMessages, uint16_t keepDays) override;
  bool AreaExists() override;

  void AppendChar(char c) override;
  void AppendControlLine(const std::string& s) override;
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
  int32_t LastOrdinal() override;

  // Outcome of the last file step of the operations without a result.
  uint16_t status() const { return status_; }

 protected:
  // Where JAM keeps the attributes and how long its texts are (jam_codec).
  const AttributeTable& Attributes() const override;
  const HeaderRules& Rules() const override;
  // The region lock on byte 0 of .JHR, and the base header read afresh
  // under it.
  uint16_t TakeAreaLock() override;
  bool ReleaseAreaLock() override;

 private:
  JamArea() = default;

  // Area level.
  int64_t BaseNumber() const;
  int64_t Highest();
  uint16_t ReadBaseHeader();
  // Writes baseHeader at offset 0 of .JHR and makes it durable.
  uint16_t WriteBaseHeader();
  // Under the lock, before the counters change: makes baseHeader's active
  // count right again after a program stopped between an index record and
  // the base header that counts it.
  uint16_t CheckCounters();
  uint16_t CountActive(bool readHeaders, uint32_t* active);
  void RememberCounts();

  // Index cache. IndexLookup answers the slot of `current`'s record, or -1
  // when the number has no record in .JDX; the error goes to status_.
  uint16_t IndexLookup(int32_t* slot);
  uint16_t ReloadIndexCache();
  uint16_t WriteIndexRecord(int32_t slot);
  // The record of `current`: *found is false when .JDX holds none.
  uint16_t CurrentRecord(JamIndexRecord* rec, bool* found);
  bool CurrentGone();

  // Writing.
  void SpillText();
  void DiscardSpillFile();
  uint16_t NumberNewMessage(int64_t* number);
  uint16_t StoreText();
  uint16_t WritePendingHeader(uint32_t headerPos);
  uint16_t IndexSavedMessage(int64_t number, uint32_t headerPos);
  void UndoSave(uint32_t indexSize, bool countsTouched, const uint32_t* liveHeaderAt);

  // Changing stored messages.
  uint16_t ReadStoredHeader(const JamIndexRecord& rec, JamMsgHeader* stored);
  uint16_t WriteHeaderAt(uint32_t offset, const JamMsgHeader& header);

  // Reading.
  uint16_t ReadHeaderAt(uint32_t offset, uint32_t* got);
  void ClearLoaded();
  int32_t FindLastReadRecord(BoundFile& file, uint32_t userId);
  bool OpenLastRead(BoundFile& file);

  std::unique_ptr<JamState> state_;
  std::unique_ptr<uint8_t[]> headerBuf_;   // 76-byte header + subfields
  std::unique_ptr<uint8_t[]> indexCache_;  // 500 index records
  std::unique_ptr<uint8_t[]> textBuffer_;  // 4001 bytes
  uint16_t status_ = 0;
};

}  // namespace tarvo

#endif  // TARVO_MSGAREA_JAM_JAM_AREA_H_
