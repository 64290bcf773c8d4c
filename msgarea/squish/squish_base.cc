// Creating, opening and closing a Squish base, its file names and the base
// header image.
#include <new>

#include "common/encoding.h"
#include "common/text.h"
#include "msgarea/squish/squish_area.h"
#include "platform/dir.h"
#include "platform/errors.h"

namespace tarvo {

uint16_t SquishArea::headerLength = kSquishHeaderSize;
uint16_t SquishArea::frameHeaderLength = kSquishFrameHeaderSize;

namespace {
constexpr size_t kMaxBasePath = 80;
constexpr size_t kBaseNameField = 78;  // 77 characters and a NUL
}  // namespace

std::unique_ptr<SquishArea> SquishArea::Make() {
  return std::unique_ptr<SquishArea>(new (std::nothrow) SquishArea());
}

SquishArea::SquishArea() = default;

SquishArea::~SquishArea() {
  if (dataOpen) CloseDataFile();
  if (indexOpen) CloseIndexFile();
}

void SquishArea::AssignPath(const std::string& path) {
  std::string full = platform::FullPath(path);
  if (full.size() > kMaxBasePath) full.resize(kMaxBasePath);
  size_t dot = full.find('.');
  if (dot != std::string::npos) full.resize(dot);
  basePath = full;
}

// An existing file is used under the name it has; a file still to be made
// gets its last component in lower case, as the other Unix programs expect.
std::string SquishArea::FileNameFor(const char* extension) {
  std::string name = basePath + extension;
  if (FileExists(name)) return name;
  size_t cut = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (platform::IsSeparator(name[i])) cut = i + 1;
  }
  return name.substr(0, cut) + LowerText(name.substr(cut));
}

bool SquishArea::AreaExists() { return FileExists(basePath + ".SQD"); }

uint16_t SquishArea::CreateArea(uint16_t maxMessages, uint16_t keepDays) {
  if (dataOpen) return kSqErrDataOpen;
  size_t k = 0;
  for (size_t i = 0; i < basePath.size(); ++i) {
    if (platform::IsSeparator(basePath[i])) k = i + 1;
  }
  if (k > 0) MakeDirectoryPath(basePath.substr(0, k));

  uint8_t header[kSquishHeaderSize] = {};
  PutU16(header + kBhHeaderLength, kSquishHeaderSize);
  PutU16(header + kBhFrameHeaderLength, frameHeaderLength);
  PutS32(header + kBhNextUmsgid, 1);
  PutS32(header + kBhMessageCount, 0);
  TextToFixed(basePath, kBaseNameField, header + kBhBaseName);
  PutU32(header + kBhEndOfData, kSquishHeaderSize);
  PutS32(header + kBhMaxMessages, maxMessages);
  PutU16(header + kBhKeepDays, keepDays);
  uint16_t result = WriteFileBlock(FileNameFor(".SQD"), header, kSquishHeaderSize);
  WriteFileBlock(FileNameFor(".SQI"), header, 0);
  WriteFileBlock(FileNameFor(".SQL"), header, 0);
  return result;
}

uint16_t SquishArea::OpenArea() {
  if (OpenIndexFile() != 0) return kSqErrIndexOpen;
  uint16_t r = OpenDataFile();
  LoadIndex();
  return r;
}

uint16_t SquishArea::CloseArea() {
  CloseDataFile();
  CloseIndexFile();
  return 0;
}

uint16_t SquishArea::OpenDataFile() {
  if (dataOpen) return 0;
  AssignFile(dataFile, FileNameFor(".SQD"));
  fileMode = kModeReadWriteDenyNone;
  if (!OpenRetry(dataFile, 1)) return lastIoError;
  dataOpen = true;
  uint32_t got = 0;
  uint16_t r = 0;
  if (!SeekFile(dataFile, 0) || !ReadBlockRetry(dataFile, baseHeader.data(), 2, got)) {
    r = lastIoError != 0 ? lastIoError : platform::kErrInvalidHandle;
  } else if (got < 2) {
    r = platform::kErrReadPastEnd;
  } else {
    if (GetU16(baseHeader.data()) == 0) PutU16(baseHeader.data(), headerLength);
    uint16_t length = GetU16(baseHeader.data());
    if (length > kSquishHeaderRoom) {
      r = kSqErrHeaderLength;
    } else {
      headerLength = length;
      ReadBaseHeader();
      // A header that cannot be read whole gives nothing to work on.
      if (!baseHeaderOk) r = status;
    }
  }
  // A base that cannot be used stays closed, so nothing is written to it.
  if (r != 0) CloseDataFile();
  return r;
}

uint16_t SquishArea::OpenIndexFile() {
  if (indexOpen) return 0;
  AssignFile(indexFile, FileNameFor(".SQI"));
  fileMode = kModeReadWriteDenyNone;
  if (!OpenRetry(indexFile, static_cast<uint16_t>(kSquishIndexRecordSize))) return lastIoError;
  indexOpen = true;
  return 0;
}

void SquishArea::CloseDataFile() {
  if (dataOpen) CloseBoundFile(dataFile);
  dataOpen = false;
  locked = false;  // the region lock goes with the file
}

void SquishArea::CloseIndexFile() {
  if (indexOpen) CloseBoundFile(indexFile);
  indexOpen = false;
}

void SquishArea::ReadBaseHeader() {
  uint32_t got = 0;
  baseHeaderOk = false;
  if (!SeekFile(dataFile, 0)) {
    status = platform::kErrInvalidHandle;
    return;
  }
  if (!ReadBlockRetry(dataFile, baseHeader.data(), headerLength, got)) {
    status = lastIoError;
    return;
  }
  if (got < headerLength) {
    status = platform::kErrReadPastEnd;
    return;
  }
  baseHeaderOk = true;
  if (GetU16(baseHeader.data() + kBhFrameHeaderLength) == 0) {
    PutU16(baseHeader.data() + kBhFrameHeaderLength, frameHeaderLength);
  }
  frameHeaderLength = GetU16(baseHeader.data() + kBhFrameHeaderLength);
}

void SquishArea::WriteBaseHeader() {
  if (!SeekFile(dataFile, 0)) {
    status = platform::kErrInvalidHandle;
    return;
  }
  if (!WriteBlockRetry(dataFile, baseHeader.data(), headerLength)) status = lastIoError;
}

uint32_t SquishArea::FirstFrame() { return HeaderU32(kBhFirstFrame); }
uint32_t SquishArea::HighWater() { return HeaderU32(kBhHighWater); }

int32_t SquishArea::HeaderS32(size_t at) const { return GetS32(baseHeader.data() + at); }
uint32_t SquishArea::HeaderU32(size_t at) const { return GetU32(baseHeader.data() + at); }
void SquishArea::SetHeaderS32(size_t at, int32_t v) { PutS32(baseHeader.data() + at, v); }
void SquishArea::SetHeaderU32(size_t at, uint32_t v) { PutU32(baseHeader.data() + at, v); }

uint16_t SquishArea::EntryCount() const {
  int32_t n = MessageCount();
  if (n <= 0) return 0;
  if (n > indexCapacity) return indexCapacity;
  return static_cast<uint16_t>(n);
}

}  // namespace tarvo
