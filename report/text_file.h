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

#include "common/input_file.h"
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

  // Opens an input file (InputFile): links only of their owners, only a
  // regular file, read to the size it had when it was opened.
  uint16_t Open(const std::string& name);
  // Reads a file the caller has open and keeps open (Close leaves the
  // handle to it), from its current position.
  void Attach(platform::Handle handle);
  uint16_t Read(char* buffer, uint32_t count, uint32_t* got) override;
  uint16_t Close() override;
  bool linkRefused() const { return file_.linkRefused(); }

 private:
  InputFile file_;  // the file opened here, none for one attached
  platform::Handle handle_ = platform::kNoHandle;  // what is read
};

// The CRC-16 sums a line is added to as it is read, each with the line's
// end as CR LF: one for every nodediff result the line is part of.
struct CrcChain {
  uint16_t* crc;
  const CrcChain* next;
};

// The CRC an edition's first line states of the rest of its text, summed as
// the blocks of the text are read, however its lines are taken (read, passed
// over, or read to the end unseen): every line after the first with CR LF
// as its end, whatever end it has in the file, up to a Ctrl-Z.
class TextSum {
 public:
  // The next bytes of the text as they are read (with the searches' slack
  // after them, line_search.h).
  void Add(const char* bytes, size_t count);
  // The text has ended: a last line without its end is a line all the same.
  void End();
  uint16_t crc() const { return crc_; }
  // The first line, its first 255 characters.
  const std::string& firstLine() const { return firstLine_; }
  // Whether the first line names a CRC (EditionCrcOf), *stated; without
  // one, nothing after the first line is summed.
  bool NamesCrc(uint16_t* stated) const;

 private:
  void AddLineEnd();

  uint16_t crc_ = 0;
  std::string firstLine_;
  bool inFirstLine_ = true;
  bool inLine_ = false;     // bytes of a line after the first since its start
  bool afterCr_ = false;    // the last byte was a CR: an LF next belongs to it
  bool ended_ = false;      // a Ctrl-Z or the end was seen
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
  // Passes over whole lines that do not begin with prefixA or prefixB
  // (neither empty; without prefixB, prefixA alone) and stops
  // at a line start, so that the next ReadLine answers the first line that
  // does. It may stop earlier (at a line whose beginning the block's end
  // cuts), never later; callers still look at what ReadLine answers. The
  // reading may be inside a line (PassOver): the search goes on from there.
  uint16_t SkipToLineStarting(std::string_view prefixA, std::string_view prefixB = {});
  // The bytes from the reading position to the end of the block in hand: a
  // line may go on past them, and a Ctrl-Z among them has not been seen yet
  // (the text ends before it).
  std::string_view Ahead() const {
    return std::string_view(data_ + position_, filled_ - position_);
  }
  // Moves the reading count bytes on inside the line, over bytes of Ahead()
  // that hold no line end and no Ctrl-Z. A SkipToLineStarting comes next
  // (a ReadLine would answer the rest of the line).
  void PassOver(size_t count) {
    position_ += count;
    afterCr_ = false;
  }
  // Reads the rest of the source, past a Ctrl-Z too, without looking at
  // its lines (so a source that checks its data at the end, an archive
  // member, does). The text has ended afterwards.
  uint16_t ReadRest();
  // From here on (called before the first read) the text is summed as its
  // blocks are read; null until then.
  void SumWhole() { sum_ = std::make_unique<TextSum>(); }
  const TextSum* sum() const { return sum_.get(); }
  uint16_t Close();

 private:
  // Reads from the source into the block and sums what came.
  uint16_t ReadSource(uint32_t* got);
  void Reset();
  // Reads the next block; a Ctrl-Z in it is found by the searches.
  uint16_t Fill();
  // Makes sure a byte is at position_ unless the file has ended.
  uint16_t Ensure();
  // The text ends at a Ctrl-Z at position at of the block.
  void EndAt(size_t at) {
    filled_ = at;
    ended_ = true;
  }

  const size_t blockSize_;
  std::unique_ptr<ByteSource> source_;
  // The block with room around it for the searches: data_[-1] is the byte
  // before the block (the previous block's last, or a line end before the
  // text's first), and kSearchSlack bytes follow it.
  std::unique_ptr<char[]> buffer_;
  char* data_ = nullptr;
  size_t filled_ = 0;  // valid bytes in the block
  size_t position_ = 0;
  bool ended_ = false;      // no more blocks: end of file or Ctrl-Z seen
  bool afterCr_ = false;    // the last line ended at CR: an LF next belongs to it
  std::string longLine_;    // a line that runs across blocks
  std::unique_ptr<TextSum> sum_;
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

  platform::File file_;  // the file created here, none for one attached
  platform::Handle handle_ = platform::kNoHandle;  // what is written
  std::string buffer_;
};

}  // namespace tarvo

#endif  // TARVO_REPORT_TEXT_FILE_H_
