// Creating, opening and closing a Squish base, its file names and the base
// header image.
#include <new>
#include <vector>

#include "common/encoding.h"
#include "common/file_services.h"
#include "common/replace_file.h"
#include "common/text.h"
#include "msgarea/squish/squish_area.h"
#include "platform/clock.h"
#include "platform/dir.h"
#include "platform/file.h"
#include "platform/errors.h"

namespace tarvo {

namespace {
constexpr size_t kMaxBasePath = 80;
constexpr size_t kBaseNameChars = 77;  // and a NUL, as other programs expect
// A base that another program is creating this moment is waited for, up
// to this many pauses of kLockRetryDelay.
constexpr int kCreationWaits = 20;

bool BeingCreated(uint16_t code) {
  return code == platform::kErrFileNotFound || code == platform::kErrReadPastEnd;
}

// Whether the data file starts with a header that opening accepts, whole;
// 0, or the code of a read that failed: a file that could not be read
// tells nothing about its header.
uint16_t HasUsableHeader(const std::string& dataName, bool* usable) {
  *usable = false;
  uint8_t head[2] = {0, 0};
  if (uint16_t code = ReadFileBlock(dataName, head, 2)) return code;
  uint16_t length = GetU16(head);
  if (length == 0) length = kSquishHeaderSize;
  int32_t size = FileSizeByName(dataName);
  *usable = length <= kSquishHeaderRoom && size >= 0 && static_cast<uint32_t>(size) >= length;
  return 0;
}

}  // namespace

std::unique_ptr<SquishArea> SquishArea::New() {
  return std::unique_ptr<SquishArea>(new (std::nothrow) SquishArea());
}

// Before anything is built or loaded the area answers what an all-zero
// header says, as after a header that could not be read.
SquishArea::SquishArea() {
  message() = DecodeSquishMessage(xmsg_.data());
  // Both files of the base note their failures in the area's status.
  dataFile_.failures = StatusSink();
  indexFile_.failures = StatusSink();
}

// The two files close with their DosFiles, and a lock still held with the
// data file.
SquishArea::~SquishArea() = default;

void SquishArea::AssignPath(const std::string& path) {
  std::string full = platform::FullPath(path);
  if (full.size() > kMaxBasePath) full.resize(kMaxBasePath);
  // The extension goes, from the first dot of the name on. Dots in the
  // directories stay: /home/fido/.mail/net and mail.d/net are real places.
  const size_t dot = full.find('.', DirectoryPart(full).size());
  if (dot != std::string::npos) full.resize(dot);
  basePath_ = full;
}

// An existing file is used under the name it has; a file still to be made
// gets its last component in lower case, as the other Unix programs expect.
std::string SquishArea::FileNameFor(const char* extension) {
  std::string name = basePath_ + extension;
  if (FileExists(name)) return name;
  const std::string directory = DirectoryPart(name);
  return directory + LowerText(name.substr(directory.size()));
}

bool SquishArea::AreaExists() { return FileExists(basePath_ + ".SQD"); }

uint16_t SquishArea::CreateBase(uint16_t maxMessages, uint16_t keepDays) {
  if (dataOpen_) return squish::kDataOpen;
  // A base without a name of its own would put hidden files beside it.
  if (BasePathProblem(basePath_) != nullptr) return platform::kErrAccessDenied;
  const std::string dir = DirectoryPart(basePath_);
  // The directories made for the base must survive a power cut with it.
  if (uint16_t code = MakeDirectoryPathFlushed(dir)) return code;

  SquishBaseHeader fresh;
  fresh.frameHeaderLength = frameHeaderLength;
  fresh.baseName = basePath_.substr(0, kBaseNameChars);
  fresh.maxMessages = maxMessages;
  fresh.keepDays = keepDays;
  uint8_t header[kSquishHeaderSize] = {};
  EncodeBaseHeader(fresh, header);
  std::string dataName = FileNameFor(".SQD");
  if (FileExists(dataName)) {
    // A base whose header opens is somebody's base: another program may
    // have created and filled it since it was found missing, and a fresh
    // header would drop every message in it. Only a data file without a
    // usable header is given one in place; the rest stays.
    bool usable = false;
    if (uint16_t code = HasUsableHeader(dataName, &usable)) return code;
    if (usable) return 0;
    return WriteFileBlock(dataName, header, kSquishHeaderSize);
  }
  // The companions come first (created empty, an existing one kept as it
  // is), so that whoever sees the data file finds them.
  uint16_t result = WriteFileBlock(FileNameFor(".SQI"), header, 0);
  if (result == 0) result = WriteFileBlock(FileNameFor(".SQL"), header, 0);
  // Their names must survive a power cut before the base can appear.
  if (result == 0) result = platform::FlushDirectory(dir);
  if (result == 0) result = WriteNewFile(dataName, [&header](platform::Handle handle) {
      return platform::WriteFile(handle, header, kSquishHeaderSize);
    });
  // Another program made the base a moment ago: that base is used.
  if (result == platform::kErrFileExists) result = 0;
  return result;
}

uint16_t SquishArea::OpenBase() {
  uint16_t r = 0;
  for (int wait = 0;; ++wait) {
    uint16_t indexCode = OpenIndexFile();
    r = indexCode != 0 ? squish::kIndexOpen : OpenDataFile();
    // A data file without its index, or shorter than a header, is a base
    // that another program is creating: it is waited for.
    bool creating = indexCode != 0 ? BeingCreated(indexCode) && AreaExists() : BeingCreated(r);
    if (r == 0 || !creating || wait >= kCreationWaits) break;
    CloseArea();
    platform::Delay(kLockRetryDelay);
  }
  // The index is read when it is first needed: whole by a reader, only its
  // last records by a change (a post reads and writes a few records).
  indexView_ = IndexView::kNone;
  indexTail_.clear();
  viewCount_ = 0;
  return r;
}

uint16_t SquishArea::CloseArea() {
  CloseDataFile();
  CloseIndexFile();
  return 0;
}

uint16_t SquishArea::OpenDataFile() {
  if (dataOpen_) return 0;
  AssignFile(dataFile_, FileNameFor(".SQD"));
  if (uint16_t code = OpenRetry(dataFile_, kModeReadWriteDenyNone)) return code;
  dataOpen_ = true;
  uint16_t r = ReadBlockAt(dataFile_, 0, baseHeader_.data(), 2);
  if (r == 0) {
    if (GetU16(baseHeader_.data()) == 0) PutU16(baseHeader_.data(), headerLength);
    uint16_t length = GetU16(baseHeader_.data());
    if (length > kSquishHeaderRoom) {
      r = squish::kHeaderLength;
    } else {
      headerLength = length;
      ReadBaseHeader();
      // A header that cannot be read whole gives nothing to work on.
      if (!baseHeaderOk_) r = status_;
    }
  }
  // A base that cannot be used stays closed, so nothing is written to it.
  if (r != 0) CloseDataFile();
  return r;
}

uint16_t SquishArea::OpenIndexFile() {
  if (indexOpen_) return 0;
  AssignFile(indexFile_, FileNameFor(".SQI"));
  if (uint16_t code = OpenRetry(indexFile_, kModeReadWriteDenyNone)) return code;
  indexOpen_ = true;
  return 0;
}

void SquishArea::CloseDataFile() {
  if (dataOpen_) CloseBoundFile(dataFile_);
  dataOpen_ = false;
  ForgetAreaLock();  // the region lock goes with the file
}

void SquishArea::CloseIndexFile() {
  if (indexOpen_) CloseBoundFile(indexFile_);
  indexOpen_ = false;
}

void SquishArea::ReadBaseHeader() {
  baseHeaderOk_ = false;
  if (uint16_t code = ReadBlockAt(dataFile_, 0, baseHeader_.data(), headerLength)) {
    status_ = code;
    return;
  }
  baseHeaderOk_ = true;
  if (GetU16(baseHeader_.data() + kBhFrameHeaderLength) == 0) {
    PutU16(baseHeader_.data() + kBhFrameHeaderLength, frameHeaderLength);
  }
  frameHeaderLength = GetU16(baseHeader_.data() + kBhFrameHeaderLength);
}

void SquishArea::WriteBaseHeader() {
  if (uint16_t code = WriteBaseHeaderCode()) status_ = code;
}

uint32_t SquishArea::FirstFrame() { return HeaderU32(kBhFirstFrame); }
uint32_t SquishArea::HighWater() { return HeaderU32(kBhHighWater); }

int32_t SquishArea::HeaderS32(size_t at) const { return GetS32(baseHeader_.data() + at); }
uint32_t SquishArea::HeaderU32(size_t at) const { return GetU32(baseHeader_.data() + at); }
void SquishArea::SetHeaderS32(size_t at, int32_t v) { PutS32(baseHeader_.data() + at, v); }
void SquishArea::SetHeaderU32(size_t at, uint32_t v) { PutU32(baseHeader_.data() + at, v); }

}  // namespace tarvo
