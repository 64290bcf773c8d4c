// The kinds of file a user may name as the file a program writes (the
// report's output copy, a configuration), made in a test's directory, and
// the check of what a program left of each after it wrote there. One table
// serves the tests of every program that writes through WriteFileReplacing.
#ifndef TARVO_TESTING_REPLACE_FILE_TEST_UTIL_H_
#define TARVO_TESTING_REPLACE_FILE_TEST_UTIL_H_

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/platform_test_util.h"

namespace tarvo {
namespace replace_test {

enum class Kind {
  kRegular,            // a regular file of mode 0640
  kOtherGroup,         // a regular file of group nogroup (a run as root)
  kLinkElsewhere,      // the program's own link to a file in another directory
  kForeignLink,        // a link of user nobody in a directory of root
  kDanglingLink,       // a link to a name that is not there
  kTwoHardLinks,       // a regular file with a second name in another directory
  kReadOnly,           // the user's own file of mode 0444 in the user's directory
  kCharacterDevice,    // a null device made with mknod in the test's directory
  kFifoWithReader,     // a FIFO that the test reads
  kFifoWithoutReader,  // a FIFO that nobody reads
  kDirectory,          // a directory
  kUnwritableDirectory,  // the user's writable file in a directory of root
  kFullDisk,           // a regular file, while writes fail with 101
};

// What the program must do with it.
enum class Expect {
  kReplaced,  // a new file of the same owner, group and mode, renamed over
  kInPlace,   // the same file, written through (same inode, links, mode)
  kRefused,   // nothing written: the file and everything around it as it was
  kFailed,    // a failed save: the old content whole
};

struct Case {
  Kind kind;
  const char* name;
  Expect expect;
  // A word of the reason the program gives for a refusal (empty: none asked).
  const char* reason;
  bool needsRoot;   // root makes the file (mknod, chown)
  bool asNobody;    // the program runs as user nobody
};

// Every kind, in a fixed order.
const std::vector<Case>& Cases();

// One target of a kind with the old content, at name (a plain file name)
// in the test directory dir, or in its subdirectory for the kinds that need
// one. Made as root where the kind needs it; the test directory is then
// given to nobody when the program runs as nobody.
class Target {
 public:
  Target(const testing_support::TempDir& dir, const Case& c, const std::string& name,
         const std::string& oldContent);
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  // Empty when the target could be made; otherwise why the case is skipped.
  const std::string& skipped() const { return skipped_; }
  // The path to give the program, relative to the test directory.
  const std::string& path() const { return path_; }
  // The command words that start a program as the case needs it (setpriv
  // for nobody, and always a timeout so that no wait can hang the test),
  // to be followed by the program and its arguments.
  std::vector<std::string> Prefix() const;

  // Checks, with gtest expectations, what the program left: saved is what
  // it said it did, newContent what it was to write. A program that
  // refuses a kind before it comes to write (it could not read it first)
  // passes what it does instead.
  void Check(bool saved, const std::string& newContent) { Check(case_.expect, saved, newContent); }
  void Check(Expect expect, bool saved, const std::string& newContent);

 private:
  const testing_support::TempDir& dir_;
  Case case_;
  std::string path_;  // relative to the test directory
  std::string file_;  // the file behind path_ (a link's target)
  std::string skipped_;
  std::unique_ptr<struct TargetState> state_;
  std::thread reader_;  // the FIFO's reader
};

}  // namespace replace_test
}  // namespace tarvo

#endif  // TARVO_TESTING_REPLACE_FILE_TEST_UTIL_H_
