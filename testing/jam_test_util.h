// Helpers of the JAM tests: bases in temporary directories, expected bytes
// built field by field, and a fixed clock.
#ifndef TARVO_TESTING_JAM_TEST_UTIL_H_
#define TARVO_TESTING_JAM_TEST_UTIL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgarea/jam/jam_area.h"
#include "platform/clock.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace jam {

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

// A message as our reader gives it back.
struct StoredMessage {
  int32_t number = 0;
  std::string to;
  std::string from;
  std::string subject;
  std::string text;  // control text and body, character by character
  bool received = false;  // not compared: the one flag a rewrite changes
  bool deleted = false;   // not compared: marked deleted in its header
  bool operator==(const StoredMessage& o) const {
    return number == o.number && to == o.to && from == o.from && subject == o.subject &&
           text == o.text;
  }
};
// Every message our reader reaches, in number order; one that fails to
// load is kept with the subject "(load failed)". Empty when the base does
// not open.
std::vector<StoredMessage> ReadMessages(const std::string& base);

// What the structural check found in the files of base B (B.jhr, B.jdt,
// B.jdx, B.jlr), read as bytes and decoded here, apart from the library.
struct BaseCheck {
  bool exists = false;                // B.jhr is there
  std::vector<std::string> problems;  // never allowed
  uint32_t records = 0;               // index records
  uint32_t activeStored = 0;          // the base header's active count
  uint32_t activeFound = 0;           // live records with a header not deleted
  bool CountRight() const { return activeStored == activeFound; }
};
// Every index record that names a header names a whole one of its own
// number, with its subfields and text inside their files, the recipient
// checksum of its receiver name; no two records share a header, no two
// headers or texts overlap; every other whole header in B.jhr is marked
// deleted and has a text length of 0 (unless it is a deleted message's,
// whose record is gone), and the headers chain by their lengths from the
// base header to the end of B.jhr. A base without B.jhr must have empty companions.
BaseCheck CheckBase(const std::string& base);
// The problems and counts as one text, for test messages.
std::string Describe(const BaseCheck& check);

// The bytes of a base's four files, to put a base back between runs.
class BaseFiles {
 public:
  explicit BaseFiles(const std::string& base);
  void Restore() const;

 private:
  std::string base_;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files_;  // extension, bytes
  std::vector<bool> present_;
};

}  // namespace jam
}  // namespace tarvo

#endif  // TARVO_TESTING_JAM_TEST_UTIL_H_
