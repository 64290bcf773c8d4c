// The crash-state explorer of the tests: what a power cut may leave of a
// directory tree while a step changes it.
//
// A CrashRecorder takes the tree as it is on disk (all of it durable), then
// records through the file layer's seam (platform/fault.h) every change the
// step makes in it: writes with their offsets and bytes, truncations,
// creates, links, renames, erases, new directories, and the flushes of files
// and directories. A cut point is taken at every flush (just before it takes
// effect), at every Done() (where the program says something is done) and
// at the end.
//
// At a cut point a power cut may have kept any subset of the writes and
// truncations not yet flushed in their file (a write possibly torn at a 512
// or 4096 byte boundary of the file: only the part before it, or only the
// part after it, on disk), and any subset of the name changes not yet
// flushed in their directory. ExploreCrashStates rebuilds at most
// statesPerCut such states per cut point into a fresh directory and hands
// each to a check. The choice is fixed by the seed, so one state is rebuilt
// again by (seed, cut, state) for a failure's replay (RebuildCrashState).
#ifndef TARVO_TESTING_CRASH_STATE_TEST_UTIL_H_
#define TARVO_TESTING_CRASH_STATE_TEST_UTIL_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A file as the explorer models it: its durable bytes and the changes that
// have not been flushed.
struct CrashFileChange {
  bool truncate = false;  // else a write
  uint64_t offset = 0;    // write: where; truncate: the new length
  std::string bytes;
};

struct CrashFile {
  std::string durable;
  std::vector<CrashFileChange> pending;
  std::string current;  // durable with every pending change
};

// What a name in a directory leads to.
struct CrashEntry {
  bool directory = false;
  std::pair<uint64_t, uint64_t> file;  // device and inode of a file
};

// Name changes made at once: (name, entry) sets, (name, nothing) erases.
struct CrashNameChange {
  std::vector<std::pair<std::string, std::optional<CrashEntry>>> names;
};

struct CrashDirectory {
  std::map<std::string, CrashEntry> durable;
  std::vector<CrashNameChange> pending;
  std::map<std::string, CrashEntry> current;
};

struct CrashModel {
  std::map<std::pair<uint64_t, uint64_t>, CrashFile> files;
  std::map<std::string, CrashDirectory> directories;  // by path under the root ("" = root)
};

struct CrashCut {
  uint32_t number = 0;  // 0-based, in the order the step reached them
  std::string label;    // "flush of x.sqd", "done: post 2", "end"
  uint32_t done = 0;    // Done() calls up to the cut (a done cut counts its own)
  CrashModel model;
};

class CrashRecorder {
 public:
  // Takes root's tree as durable and starts recording.
  explicit CrashRecorder(const std::string& root);
  ~CrashRecorder();
  CrashRecorder(const CrashRecorder&) = delete;
  CrashRecorder& operator=(const CrashRecorder&) = delete;

  // The program said something is done: a cut point, and what follows
  // must keep it.
  void Done(const std::string& what);
  // Stops recording (the end is a cut point too). Idempotent.
  void Stop();

  const std::string& root() const { return root_; }
  const std::vector<CrashCut>& cuts() const { return cuts_; }
  // Flushes recorded, of files and of directories.
  uint32_t flushes() const { return flushes_; }

 private:
  void Take(const std::string& label);
  void Record(const void* change);

  std::string root_;
  CrashModel model_;
  std::vector<CrashCut> cuts_;
  uint32_t done_ = 0;
  uint32_t flushes_ = 0;
  bool recording_ = false;
};

// What a check found in one state. readable: the base (or file) loads whole
// and takes the next ordinary step; lost: what was reported done and is
// not there.
struct CrashVerdict {
  bool readable = true;
  uint32_t lost = 0;
  std::string why;
};

using CrashCheck = std::function<CrashVerdict(const std::string& stateRoot, const CrashCut& cut)>;

struct CrashExploreOptions {
  uint32_t statesPerCut = 200;
  uint64_t seed = 1;
};

struct CrashFigures {
  uint64_t tried = 0;
  uint64_t unreadable = 0;
  uint64_t lost = 0;
  // The first failures, each with what replays it.
  std::vector<std::string> failures;
};

CrashFigures ExploreCrashStates(const CrashRecorder& recorder, const CrashExploreOptions& options,
                                const CrashCheck& check);

// Rebuilds state number `state` of the cut into the empty directory into;
// answers what the state kept of the pending changes.
std::string RebuildCrashState(const CrashCut& cut, uint64_t seed, uint32_t state,
                              const std::string& into);

// "name: N states tried, N left unreadable, N messages lost"
std::string CrashFiguresText(const std::string& name, const CrashFigures& figures);

}  // namespace testing_support

#endif  // TARVO_TESTING_CRASH_STATE_TEST_UTIL_H_
