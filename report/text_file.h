// Text files as the report program reads and writes them. Lines end at CR,
// at LF or at CR LF (editors on this system write LF alone); Ctrl-Z ends
// the file; only the first 255 characters of a line are kept. Written
// lines end with CR LF.
#ifndef TARVO_REPORT_TEXT_FILE_H_
#define TARVO_REPORT_TEXT_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace tarvo {

class TextFileReader {
 public:
  TextFileReader() = default;
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Answers a DOS error number; 0 when the file is open.
  uint16_t Open(const std::string& name);
  // *gotLine is false at the end of the file (nothing read).
  uint16_t ReadLine(std::string* line, bool* gotLine);
  uint16_t Close();

 private:
  // Next byte without taking it: -1 at the end (or at Ctrl-Z).
  uint16_t Peek(int* byte);

  platform::Handle handle_ = platform::kNoHandle;
  std::vector<uint8_t> buffer_;
  size_t position_ = 0;
  bool ended_ = false;
};

class TextFileWriter {
 public:
  TextFileWriter() = default;
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Creates or truncates the file.
  uint16_t Create(const std::string& name);
  // Appends the line and CR LF; an error of the buffered writing shows here
  // or at Close.
  uint16_t WriteLine(std::string_view line);
  uint16_t Close();

 private:
  uint16_t Flush();

  platform::Handle handle_ = platform::kNoHandle;
  std::string buffer_;
};

}  // namespace tarvo

#endif  // TARVO_REPORT_TEXT_FILE_H_
