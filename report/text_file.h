// Text files as the report program reads and writes them. Lines end at CR,
// at LF or at CR LF (editors on this system write LF alone); Ctrl-Z ends
// the file; only the first 255 characters of a line are kept. Written
// lines end with CR LF.
#ifndef TARVO_REPORT_TEXT_FILE_H_
#define TARVO_REPORT_TEXT_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace tarvo {

// Where the bytes of a text come from: a file, or a member of an archive.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to count bytes; *got is 0 at the end. Answers a DOS error number.
  virtual uint16_t Read(char* buffer, uint32_t count, uint32_t* got) = 0;
  // Releases what the source holds; answers the error of closing.
  virtual uint16_t Close() = 0;
};

class FileSource final : public ByteSource {
 public:
  FileSource() = default;
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  uint16_t Open(const std::string& name);
  // Reads a file the caller has open and keeps open (Close leaves the
  // handle to it), from its current position.
  void Attach(platform::Handle handle);
  uint16_t Read(char* buffer, uint32_t count, uint32_t* got) override;
  uint16_t Close() override;

 private:
  platform::Handle handle_ = platform::kNoHandle;
  bool ownsHandle_ = true;
};

// The CRC-16 sums a line is added to as it is read, each with the line's
// end as CR LF: one for every nodediff result the line is part of.
struct CrcChain {
  uint16_t* crc;
  const CrcChain* next;
};

// Lines of a text, however they are made.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // As TextFileReader::ReadLine; every byte of the whole line, not only of
  // the 255 kept, goes into the sums of crcs (none when null).
  virtual uint16_t ReadLine(std::string_view* line, bool* gotLine, const CrcChain* crcs) = 0;
};

class TextFileReader final : public LineSource {
 public:
  static constexpr size_t kBlockSize = 65536;

  // Reads the text in blocks of blockSize bytes.
  explicit TextFileReader(size_t blockSize = kBlockSize) : blockSize_(blockSize) {}
  ~TextFileReader() override;
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Answers a DOS error number; 0 when the file is open. Anything but a
  // regular file is refused (5).
  uint16_t Open(const std::string& name);
  // Reads from source from its start on.
  void Open(std::unique_ptr<ByteSource> source);
  // Reads a file the caller has open and keeps open, from its current
  // position.
  void Attach(platform::Handle handle);
  // *gotLine is false at the end of the file (nothing read). The view stays
  // valid until the next call.
  uint16_t ReadLine(std::string_view* line, bool* gotLine) {
    return ReadLine(line, gotLine, nullptr);
  }
  uint16_t ReadLine(std::string_view* line, bool* gotLine, const CrcChain* crcs) override;
  uint16_t ReadLine(std::string* line, bool* gotLine);
  // Passes over whole lines that do not begin with prefixA or prefixB and
  // stops at a line start, so that the next ReadLine answers the first line
  // that does. It may stop earlier (at a line that runs into the next
  // block), never later; callers still look at what ReadLine answers.
  uint16_t SkipToLineStarting(std::string_view prefixA, std::string_view prefixB);
  // Reads the rest of the source, past a Ctrl-Z too, without looking at
  // its lines (so a source that checks its data at the end, an archive
  // member, does). The text has ended afterwards.
  uint16_t ReadRest();
  uint16_t Close();

 private:
  void Reset();
  // Reads the next block; a Ctrl-Z in it ends the file there.
  uint16_t Fill();
  // Makes sure a byte is at position_ unless the file has ended.
  uint16_t Ensure();
  // The position of the first CR or LF at or after position_, or filled_.
  size_t LineEnd();

  // Where a prefix next occurs in the block, searched again only once the
  // reading has passed it (so one rare prefix costs one scan per block).
  struct PrefixHit {
    std::string_view prefix;
    size_t at = 0;
    bool known = false;
  };
  size_t NextHit(PrefixHit* hit, std::string_view prefix, size_t from);

  const size_t blockSize_;
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<char[]> buffer_;
  size_t filled_ = 0;  // valid bytes in buffer_
  size_t position_ = 0;
  // The first LF at or after the position it was searched from (filled_
  // when the block has none); searched again once position_ passes it.
  size_t nextLf_ = 0;
  bool lfKnown_ = false;
  bool ended_ = false;      // no more blocks: end of file or Ctrl-Z read
  bool afterCr_ = false;    // the last line ended at CR: an LF next belongs to it
  std::string longLine_;    // a line that runs across blocks
  PrefixHit hitA_, hitB_;
};

class TextFileWriter {
 public:
  TextFileWriter() = default;
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Creates or truncates the file.
  uint16_t Create(const std::string& name);
  // Writes into a file the caller has open and keeps open (Close flushes
  // but leaves the handle to it), from its current position.
  void Attach(platform::Handle handle);
  // Appends the line and CR LF; an error of the buffered writing shows here
  // or at Close.
  uint16_t WriteLine(std::string_view line);
  uint16_t Close();

 private:
  uint16_t Flush();

  platform::Handle handle_ = platform::kNoHandle;
  bool ownsHandle_ = true;
  std::string buffer_;
};

}  // namespace tarvo

#endif  // TARVO_REPORT_TEXT_FILE_H_
