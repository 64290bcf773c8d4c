// Helpers of the JAM tests: bases in temporary directories, expected bytes
// built field by field, and a fixed clock.
#ifndef TARVO_MSGAREA_JAM_JAM_TEST_UTIL_H_
#define TARVO_MSGAREA_JAM_JAM_TEST_UTIL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgarea/jam/jam_area.h"
#include "platform/clock.h"
#include "platform/test_support.h"

namespace jam_test {

// Little-endian bytes, appended one field at a time.
class Bytes {
 public:
  Bytes& U16(uint16_t v);
  Bytes& U32(uint32_t v);
  Bytes& Text(const std::string& s);
  Bytes& Zeros(size_t n);
  Bytes& Raw(const std::vector<uint8_t>& b);
  // A subfield: id, high id 0, length, data.
  Bytes& Subfield(uint16_t id, const std::string& data);
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

uint32_t U32At(const std::vector<uint8_t>& b, size_t offset);
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t offset, size_t count);

// Fixes the clock at 1996-12-05 09:07:03 for the object's lifetime.
class FixedClock {
 public:
  FixedClock();

 private:
  testing_support::ScopedClock clock_;
};
// Seconds since 1970 of the fixed clock as a packed time gives them
// (seconds halved: 09:07:02).
constexpr uint32_t kFixedNowSeconds = 849776822;

// Lock retries without the pause, for tests that meet a held lock.
class NoLockPause {
 public:
  NoLockPause();
  ~NoLockPause();
};

// A created and opened area at path (base path without extension).
std::unique_ptr<tarvo::JamArea> OpenNewArea(const std::string& path);
std::unique_ptr<tarvo::JamArea> OpenExistingArea(const std::string& path);

struct Post {
  std::string to = "Sysop";
  std::string from = "Tarvo";
  std::string subject = "Hello";
  std::string text = "Line one\r";
  std::vector<std::string> kludges;
};
// BeginMessage, the fields, SaveMessage; answers SaveMessage's status.
uint16_t PostMessage(tarvo::JamArea& area, const Post& post);

// Every line of the loaded message from RewindText on, via ReadTextLine.
std::vector<std::string> ReadAllLines(tarvo::JamArea& area, uint16_t maxLen = 79);

}  // namespace jam_test

#endif  // TARVO_MSGAREA_JAM_JAM_TEST_UTIL_H_
