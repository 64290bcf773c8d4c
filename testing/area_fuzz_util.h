// What the message-base fuzz harnesses share: the input cut into the files
// of a base, a fresh directory to put them in, and a walk that runs every
// reading operation (and, as the input asks, a few changing ones) over the
// area opened there. A walk that does not end, or a text that reads on for
// ever, stops the process as a fault.
#ifndef TARVO_TESTING_AREA_FUZZ_UTIL_H_
#define TARVO_TESTING_AREA_FUZZ_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/platform_test_util.h"

namespace tarvo {

// Reads the input front to back. A part is a 16-bit little-endian length
// and that many bytes, cut short where the input ends.
class PartReader {
 public:
  PartReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  uint8_t Byte();  // 0 past the end
  uint16_t U16();  // 0 past the end
  // False when the input has ended before the part's length.
  bool Part(std::vector<uint8_t>* bytes);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The first byte of a base input: which changing operations run after the
// first reading walk, and the width of the text lines read.
enum WalkFlags : uint8_t {
  kRewrite = 0x01,    // the first message's header, one attribute turned
  kDelete = 0x02,     // the last message
  kLastRead = 0x04,   // store a last-read number and read it back
  kPost = 0x08,       // save one new message
  kUnderLock = 0x10,  // the first walk runs under the area's lock
  kWidthMask = 0x60,  // one of four line widths
  kNetmail = 0x80,    // the posted message is a netmail, else echomail
};

// A fresh temporary directory that is also the current directory, with the
// clock fixed and lock retries unpaused, for one input.
class Sandbox {
 public:
  Sandbox();
  const std::string& path() const { return dir_.path(); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes);

 private:
  testing_support::TempDir dir_;
  testing_support::ScopedCurrentDir cwd_;
  testing_support::ScopedClock clock_;
};

// Opens the area areaSpecifier names (type letter and path; an area that does not
// exist is not created) and walks it as flags say. inputSize bounds how far
// a text can honestly read.
void WalkArea(const std::string& areaSpecifier, uint8_t flags, size_t inputSize);

}  // namespace tarvo

#endif  // TARVO_TESTING_AREA_FUZZ_UTIL_H_
