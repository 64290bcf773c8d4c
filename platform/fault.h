// A seam for the tests: the file layer counts its operations, and a test can
// make the Nth one fail with a chosen DOS error, or stop the process right
// there as a kill or a power cut would. Nothing is armed in a normal run.
#ifndef TARVO_PLATFORM_FAULT_H_
#define TARVO_PLATFORM_FAULT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace platform::fault {

enum class Op : uint8_t {
  kOpen,      // open or create of a file (named or unnamed)
  kRead,
  kWrite,
  kSeek,
  kTruncate,
  kFlush,     // fdatasync of a file, fsync of a directory
  kClose,
  kErase,
  kRename,    // rename, replace, link of an unnamed file
  kLock,
  kUnlock,
  kMakeDir,
  kAttributes,  // owner, group and permission bits given to a file
  kReserve,     // disk space reserved for a file's new length
  kSearch,      // a directory searched or a name looked up (counted only
                // when a plan names it: see kAllOps)
};
constexpr int kOpCount = 15;

const char* OpName(Op op);

constexpr uint32_t Bit(Op op) { return 1u << static_cast<unsigned>(op); }
// Every operation but searches: they change nothing, and a plan that
// counts them (to act between a search and what follows it) names them.
constexpr uint32_t kAllOps = ((1u << kOpCount) - 1) & ~Bit(Op::kSearch);
// Everything but reads: the steps that can leave a file half changed, and
// the opens, seeks and locks around them.
constexpr uint32_t kChangingOps = kAllOps & ~Bit(Op::kRead);

enum class Action : uint8_t {
  kNone,  // only count
  kFail,  // the operation is not done and answers `error`
  kStop,  // the process is killed (SIGKILL) before the operation
  kCall,  // `call` runs, then the operation is done (another program acting
          // at that very moment)
};

struct Plan {
  uint64_t at = 0;  // 1-based number of the counted operation; 0 never fires
  Action action = Action::kNone;
  uint16_t error = 101;   // DOS error for kFail (101: write fault, disk full)
  uint32_t ops = kAllOps;  // which operations are counted
  bool failAfter = false;  // kFail: every counted operation from `at` on fails
  std::function<void()> call;  // kCall
};

// Arms a plan; the count starts again from 0 and the trace is emptied.
void Arm(const Plan& plan);
// No plan; counting stops.
void Disarm();
bool Armed();
// Counted operations since Arm.
uint64_t Count();
// The counted operations since Arm, in order (at most 100,000 kept).
std::vector<Op> Trace();
// "write,write,flush,..." of Trace(), for test messages.
std::string TraceText();

// A counted operation and the file it worked on, as the system names it
// (an unnamed file: its directory and "#inode (deleted)"); empty where the
// file layer does not say.
struct TracedStep {
  Op op;
  std::string file;
};
// The counted operations since Arm with their files (at most 100,000).
std::vector<TracedStep> TraceWithFiles();

// Called by the file layer before each operation: 0 means go on, otherwise
// the operation answers the returned error without being done. The
// overloads name the file (its path, or an open handle) for the trace.
uint16_t Step(Op op);
uint16_t Step(Op op, const std::string& path);
uint16_t Step(Op op, int handle);

// What a change to files or names did, as the file layer made it: the
// record a test keeps to rebuild what a power cut could leave (the crash
// states of testing/crash_state_test_util.h). Sent after the change was
// made, and only while a recorder is set; paths are as the system saw them.
enum class ChangeKind : uint8_t {
  kWrite,           // handle, offset, bytes
  kTruncate,        // handle, size
  kReserve,         // handle, size (space only: no byte changes)
  kOpen,            // handle, path: opened, and created when it was missing
  kCreateUnnamed,   // handle, path (its directory): a file without a name
  kLink,            // handle, path: an unnamed file given its name
  kRename,          // path, target: target (replaced when there) now names path's file
  kErase,           // path
  kMakeDir,         // path
  kFlushFile,       // handle
  kFlushDirectory,  // path
};

struct Change {
  ChangeKind kind = ChangeKind::kWrite;
  int handle = -1;
  std::string path;
  std::string target;
  uint64_t offset = 0;
  uint64_t size = 0;
  const uint8_t* bytes = nullptr;  // kWrite: size bytes, valid during the call
};

using Recorder = std::function<void(const Change&)>;
// Sets the recorder (an empty one: none). Independent of any plan.
void SetRecorder(Recorder recorder);
bool Recording();
// Called by the file layer after each change it made.
void Note(const Change& change);

// Bytes of archive members that all readers have handed out since the
// process began (ArchiveReader::UnpackedBytes), counted whether or not a
// plan is armed: what shows a test that a run unpacks a member only once.
void NoteUnpacked(uint64_t bytes);
uint64_t UnpackedBytes();

// The file layer as on a file system that makes no unnamed files (no
// O_TMPFILE): CreateUnnamedFile takes its hidden stand-in. Independent of
// any plan.
void SetNoUnnamedFiles(bool on);
bool NoUnnamedFiles();

// The tests' other settings of the whole process, held with the plan so
// that this seam is all a test changes of the process: the time the clock
// answers, the pause put in place of sleeping, and how often the retrying
// file routines try. Set through SetClockForTesting and SetDelayForTesting
// (platform/clock.h) and SetRetryCountForTesting (common/file_services.h);
// nothing is set in a normal run. Independent of any plan.
struct TestSettings {
  bool clockFixed = false;
  DateTime fixedTime;
  void (*delay)(uint32_t milliseconds) = nullptr;  // nullptr: sleep
  int retryCount = 0;                               // 0: the routines' own
};
TestSettings& Settings();

// Arms a plan for the object's lifetime.
class ScopedPlan {
 public:
  explicit ScopedPlan(const Plan& plan) { Arm(plan); }
  ~ScopedPlan() { Disarm(); }
  ScopedPlan(const ScopedPlan&) = delete;
  ScopedPlan& operator=(const ScopedPlan&) = delete;
};

}  // namespace platform::fault

#endif  // TARVO_PLATFORM_FAULT_H_
