// A message base in the Squish format: B.SQD (base header and frames),
// B.SQI (index) and B.SQL (last-read numbers). Every change happens under a
// region lock on byte 0 of the .SQD file; the base header and the index
// records a change needs are re-read when the lock is taken, and every
// change writes what it changes as it goes.
#ifndef TARVO_MSGAREA_SQUISH_SQUISH_AREA_H_
#define TARVO_MSGAREA_SQUISH_SQUISH_AREA_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/file_services.h"
#include "msgarea/message_area.h"
#include "msgarea/squish/squish_codec.h"
#include "msgarea/squish/squish_records.h"

namespace tarvo {

// Result and status codes of this area besides the DOS numbers, as its
// callers see them: what OpenArea, CreateArea, SaveMessage, LockArea and
// status() answer. Two of them are DOS numbers as well (5, 100); inside,
// the area keeps its own failures apart (squish::kOwnCodes).
constexpr uint16_t kSqErrLockFailed = 5;
constexpr uint16_t kSqErrIndexOpen = 100;
constexpr uint16_t kSqErrDataOpen = 176;  // CreateArea while the base is open
// A seek or cut of the index file failed; a seek in the data file answers
// the file layer's number, as every seek of the JAM and *.MSG areas does.
constexpr uint16_t kSqErrIndexSeek = 300;
constexpr uint16_t kSqErrNoIndex = 999;
constexpr uint16_t kSqErrHeaderLength = 1001;
// A frame, chain or index entry that does not hold up: nothing was changed.
constexpr uint16_t kSqErrDamaged = 1002;
// The base can number no further message: its next unique id is the
// largest the header holds, or its index file would pass 2 GiB.
constexpr uint16_t kSqErrBaseFull = 1003;

namespace squish {

// The area's own failures inside the object, in a range of their own that
// no DOS number, no system error and no other format's code reaches, so a
// lock that failed is never an access denied, nor a missing index a read
// past the end. FaceCode gives each the number above as it leaves the
// object; any other code passes as it is.
constexpr uint16_t kOwnCodes = 0xF000;
constexpr uint16_t kLockFailed = kOwnCodes + 1;
constexpr uint16_t kIndexOpen = kOwnCodes + 2;
constexpr uint16_t kDataOpen = kOwnCodes + 3;
constexpr uint16_t kIndexSeek = kOwnCodes + 4;
constexpr uint16_t kNoIndex = kOwnCodes + 5;
constexpr uint16_t kHeaderLength = kOwnCodes + 6;
constexpr uint16_t kDamaged = kOwnCodes + 7;
constexpr uint16_t kBaseFull = kOwnCodes + 8;
constexpr uint16_t FaceCode(uint16_t code) {
  switch (code) {
    case kLockFailed: return kSqErrLockFailed;
    case kIndexOpen: return kSqErrIndexOpen;
    case kDataOpen: return kSqErrDataOpen;
    case kIndexSeek: return kSqErrIndexSeek;
    case kNoIndex: return kSqErrNoIndex;
    case kHeaderLength: return kSqErrHeaderLength;
    case kDamaged: return kSqErrDamaged;
    case kBaseFull: return kSqErrBaseFull;
    default: return code;
  }
}

}  // namespace squish

class SquishArea final : public MessageArea {
 public:
  // An unopened area, or nullptr when the memory for it cannot be had.
  static std::unique_ptr<SquishArea> New();
  ~SquishArea() override;

  void AssignPath(const std::string& path) override;
  // The face: the area's own codes leave as their numbers (FaceCode).
  uint16_t OpenArea() override { return squish::FaceCode(OpenBase()); }
  uint16_t CloseArea() override;
  uint16_t CreateArea(uint16_t maxMessages, uint16_t keepDays) override {
    return squish::FaceCode(CreateBase(maxMessages, keepDays));
  }
  bool AreaExists() override;

  void AppendChar(char c) override;
  uint16_t SaveMessage() override { return squish::FaceCode(StoreMessage()); }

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
  int32_t CurrentPosition() override;
  int32_t TextPosition() override;
  void SetTextPosition(int32_t pos) override;
  int32_t LastOrdinal() override;

  // Removes the message with this unique id (the purge and DeleteCurrent).
  void DeleteByUmsgid(int32_t id);
  // Deletes the oldest messages beyond the base's maximum.
  void PurgeExcess();

  // Code of the last failing step; cleared, the next failure can be told
  // apart from the earlier ones.
  uint16_t status() const { return squish::FaceCode(status_); }
  void ClearStatus() { status_ = 0; }

  // This base's lengths, as read from its header when it was opened or
  // locked (another base open in the same program keeps its own).
  uint16_t headerLength = kSquishHeaderSize;
  uint16_t frameHeaderLength = kSquishFrameHeaderSize;

 protected:
  // The region lock on byte 0 of the .SQD file; taking it reads the base
  // header and the index records a change needs, and brings together what
  // an interrupted change left apart.
  uint16_t TakeAreaLock() override { return squish::FaceCode(LockBase()); }
  bool ReleaseAreaLock() override;
  // The header's fields and attributes (squish_codec.h).
  const AttributeTable& Attributes() const override { return kSquishAttributes; }
  const HeaderRules& Rules() const override { return kSquishHeaderRules; }

 private:
  SquishArea();

  // The operations of the face, answering the area's own codes.
  uint16_t OpenBase();
  uint16_t CreateBase(uint16_t maxMessages, uint16_t keepDays);
  uint16_t StoreMessage();
  uint16_t LockBase();

  // The operations of this area type beyond the common ones.
  uint16_t OpenDataFile();
  uint16_t OpenIndexFile();
  void CloseDataFile();
  void CloseIndexFile();
  void ReadBaseHeader();
  void WriteBaseHeader();
  uint32_t FirstFrame();
  uint32_t HighWater();
  void LoadFrameHeader(uint32_t offset);
  void ReadFrameHeaderAt(SquishFrameHeader& buffer, uint32_t offset);
  void StoreFrameHeader(uint32_t offset);
  void WriteFrameHeaderAt(const SquishFrameHeader& buffer, uint32_t offset);
  void UnlinkFrame(const SquishFrameHeader& header);
  void SetNextFrame(SquishFrameHeader& header, uint32_t offset, uint32_t next);
  void TakeFreeFrame(uint32_t& length, uint32_t& offset);
  uint32_t NextFrame();
  void ReadXmsgAt(uint32_t offset);
  void WriteXmsgAt(uint32_t offset);
  void WriteTextAt(uint32_t offset);
  uint32_t NameHash(const std::string& s);
  void ReadTextAt(uint32_t offset);
  void ResetTextPos();
  void LoadIndex();
  void WriteIndex();
  int32_t IndexFrameOffset();
  uint32_t IndexHash();
  void LoadFreeFrames();
  int32_t HighestUmsgid();

  // Helpers of this implementation.
  std::string FileNameFor(const char* extension);
  uint32_t DataFileSize();
  static constexpr uint16_t kAnyFrame = 0xFFFF;
  // Reads the frame header at offset and checks that it is a frame of the
  // given type (or kAnyFrame) that lies wholly inside the data file; 0 or the error.
  uint16_t ReadSoundFrame(uint32_t offset, uint16_t type, SquishFrameHeader& header);
  // Whether a frame header read at offset holds up in a data file of size bytes.
  bool SoundFrame(const SquishFrameHeader& h, uint32_t offset, uint16_t type, uint64_t size) const;
  // The last frame's forward link to a frame past the end of data (a save
  // cut short) is cleared; answers whether the frame holds up now.
  bool MendLastLink(uint32_t offset);
  uint16_t WriteFrameChecked(const SquishFrameHeader& header, uint32_t offset);
  uint16_t WriteXmsgCode(uint32_t offset);
  uint16_t WriteTextCode(uint32_t offset);
  uint16_t ReadTextCode(uint32_t offset, uint32_t count, uint32_t& got);
  bool AtTextEnd() const;  // textPos lies past the text read or on its NUL
  uint16_t CheckRoomForFrame();
  uint16_t StoreNewFrame();
  uint16_t TakeOutOfFreeChain();
  uint16_t DeleteEntry(uint32_t entry);

  // Changing the base (squish_commit.cc). Every change is written in one
  // order: frames that nothing names yet, the index, the links inside the
  // chain, the base header, then what the header no longer names.
  uint16_t WriteBaseHeaderCode();
  uint16_t CommitHeader();
  uint16_t FlushData();
  uint16_t WriteIndexCode();
  // The whole index as a new file that takes the name in one step.
  uint16_t ReplaceIndexCode(uint32_t n);
  // Opens the index again when its name now leads to another file (another
  // process replaced it).
  uint16_t FollowIndexFile();
  // Removes the entries at these positions (ascending, 1-based, among the
  // viewCount entries in memory, which may end with a frame just written
  // and linked behind the last one), writes the index from changedFrom on
  // and commits the result. Removing needs the whole index in memory.
  uint16_t RemoveAndCommit(const std::vector<uint32_t>& positions, uint32_t changedFrom);
  // Its steps, over what the removal reads before it writes (squish_commit.cc).
  struct Removal;
  uint16_t PlanRemoval(const std::vector<uint32_t>& positions, Removal& plan);
  uint16_t LoadRemovalFrames(Removal& plan);
  uint16_t LinkAroundRemoved(Removal& plan);
  uint16_t FreeRemovedFrames(Removal& plan);
  void CacheFreedFrames(Removal& plan);
  // Positions that the purge removes from count entries.
  std::vector<uint32_t> PurgePositions(uint32_t count) const;
  // Under the lock, before a change: 0 when the header, chain and index agree
  // (after bringing the header and chain to the index when an interrupted
  // change left them apart), else the code that stops every change.
  uint16_t Reconcile();
  uint16_t ReadyToChange();
  uint16_t TidyChainEnds();
  // The entries a reader may use: the counted ones present in the file,
  // without a tail that only repeats entries named before it.
  uint32_t ViewCount();
  static constexpr size_t kNameSize = 35;  // a name field read as text

  int32_t HeaderS32(size_t at) const;
  uint32_t HeaderU32(size_t at) const;
  void SetHeaderS32(size_t at, int32_t v);
  void SetHeaderU32(size_t at, uint32_t v);
  int32_t MessageCount() const { return HeaderS32(kBhMessageCount); }

  // The index. A change under the lock works on the few entries it needs
  // (the first, the last two, the one it adds), read one by one: a post
  // into a base of any size reads and writes a few records. Readers and
  // the changes that close the index up (purge, delete) load it whole.
  enum class IndexView : uint8_t { kNone, kTail, kWhole };
  // Entry n (1-based) of the viewCount ones: from the whole index when it
  // is loaded, else as read (or changed) since the lock was taken, else
  // read from the file now.
  SquishIndexEntry& Entry(uint32_t n);
  // Number of index entries a reader may use, the whole index loaded.
  uint32_t EntryCount();
  void EnsureWholeIndex();
  // After the lock: the file's record count and the entries that decide
  // the view, nothing else.
  void LoadIndexTail();
  // Reads records first .. first + count - 1 into the tail; 0 or the error.
  uint16_t ReadIndexRecords(uint32_t first, uint32_t count);
  // Room for n entries in the whole index; false when memory is short.
  bool EnsureTableRoom(uint32_t n);

  struct FreeEntry {
    uint32_t offset = 0;  // 0: empty
    int32_t length = 0;
    uint32_t prev = 0;  // the frame before it in the free chain, as walked
  };

  std::string basePath_;
  std::array<uint8_t, kSquishTextSize> textBuf_{};
  uint16_t textPos_ = 0;
  uint16_t textLen_ = 0;  // bytes read into textBuf by ReadTextAt
  bool textDone_ = false;

  BoundFile dataFile_;
  BoundFile indexFile_;
  bool dataOpen_ = false;
  bool indexOpen_ = false;
  uint16_t status_ = 0;
  std::array<uint8_t, kSquishHeaderRoom> baseHeader_{};
  bool baseHeaderOk_ = false;  // the last ReadBaseHeader read it whole

  IndexView indexView_ = IndexView::kNone;
  std::unique_ptr<SquishIndexEntry[]> indexTable_;  // the whole index
  uint32_t tableRoom_ = 0;
  std::map<uint32_t, SquishIndexEntry> indexTail_;  // the entries a change used
  uint32_t indexRecords_ = 0;  // entries that came from the file or were added
  uint32_t indexFileRecords_ = 0;  // records in the .SQI file as last read or written
  uint32_t viewCount_ = 0;
  uint16_t indexLoadCode_ = 0;  // 0 when the last index read succeeded
  // 0, or the code that stops changes to this base (found at lock time).
  uint16_t baseState_ = 0;
  // A change failed part way: the header and index in memory may differ from
  // the disk and are read again before the next change.
  bool needReload_ = false;
  uint32_t indexDirtyFrom_ = 1;  // first entry that differs from the file
  void MarkEntryChanged(uint32_t n) { indexDirtyFrom_ = std::min(indexDirtyFrom_, n); }

  std::array<FreeEntry, kSquishFreeCacheSize> freeCache_{};
  bool freeCacheLoaded_ = false;
  uint16_t freeCacheCount_ = 0;

  SquishFrameHeader frameHeader_;
  // The message header of the frame loaded or of the message being built,
  // as it lies on disk: the Message (message()) is decoded from it at load
  // and encoded over it at a save or a rewrite, so the fields that the
  // Message does not carry stay as they were.
  std::array<uint8_t, kSquishXmsgSize> xmsg_{};
  bool headerLoaded_ = false;  // frameHeader and xmsg hold the frame at curFrame

  // Whether TakeFreeFrame picked a free frame, and its neighbours in the
  // free chain.
  bool takenFromFree_ = false;
  uint32_t takenPrev_ = 0;
  uint32_t takenNext_ = 0;

  uint32_t indexPos_ = 0;
  uint32_t curFrame_ = 0;
  int32_t curUmsgid_ = 0;

  std::string searchName1_;
  std::string searchName2_;
  uint32_t searchHash1_ = 0;
  uint32_t searchHash2_ = 0;
};

}  // namespace tarvo

#endif  // TARVO_MSGAREA_SQUISH_SQUISH_AREA_H_
