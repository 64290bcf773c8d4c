/*
 * Makes a target of a given kind on the disk and, after a program has tried to write to it,
 * compares what is left with what was there. The Target constructor builds the file, link or
 * device and finally records the listings of the directories around it and a snapshot of both the
 * name and the file behind it. Check takes these again, so a test looks at skipped() first, then
 * runs the program behind Prefix(), and calls Check last. For the FIFO with a reader, a thread
 * collects the bytes and hands them over through TargetState.
 */
#include "testing/replace_file_test_util.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <gtest/gtest.h>

namespace tarvo {
namespace replace_test {

namespace {

using testing_support::ListDirectory;
using testing_support::ReadFileText;
using testing_support::WriteFileText;

// Prefix() spells the same two numbers out in its setpriv arguments, so they must change together.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr const char kSetpriv[] = "/usr/bin/setpriv";
constexpr const char kTimeout[] = "/usr/bin/timeout";

}  // namespace

// The last two values of a row are needsRoot and asNobody. The read-only file and the unwritable
// directory run as nobody because root passes such permission checks, and the refusal or the
// in-place write would not come about. The table is built at the first call and stays for the life
// of the process, so references to its rows stay valid.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {Kind::kRegular, "regular file", Expect::kReplaced, "", false, false},
      {Kind::kOtherGroup, "file of another group", Expect::kReplaced, "", true, false},
      {Kind::kLinkElsewhere, "link to a file in another directory", Expect::kReplaced, "", false,
       false},
      {Kind::kForeignLink, "link of another user", Expect::kRefused, "another user", true, false},
      {Kind::kDanglingLink, "dangling link", Expect::kRefused, "not there", false, false},
      {Kind::kTwoHardLinks, "file with two hard links", Expect::kInPlace, "", false, false},
      {Kind::kReadOnly, "mode 0444 as its owner", Expect::kRefused, "may not be written", true,
       true},
      {Kind::kCharacterDevice, "character device", Expect::kInPlace, "", true, false},
      {Kind::kFifoWithReader, "FIFO with a reader", Expect::kInPlace, "", false, false},
      {Kind::kFifoWithoutReader, "FIFO without a reader", Expect::kRefused, "nobody reads", false,
       false},
      {Kind::kDirectory, "directory", Expect::kRefused, "a directory", false, false},
      {Kind::kUnwritableDirectory, "file in a directory the user may not write", Expect::kInPlace,
       "", true, true},
      {Kind::kFullDisk, "full disk", Expect::kFailed, "", false, false},
  };
  return cases;
}

namespace {

// A name that is not there leaves every field at its default, so two snapshots of missing names
// compare equal.
struct Snapshot {
  bool exists = false;
  mode_t type = 0;
  ino_t inode = 0;
  nlink_t links = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::string content;   // of a regular file
  std::string linkText;  // of a symbolic link
};

}  // namespace

// Declared outside the unnamed namespace because the header names this type in Target's
// unique_ptr. While the reader thread runs, received belongs to it; others may read it once done
// is true.
struct TargetState {
  std::vector<std::string> dirs;  // the directories around the target
  std::vector<std::vector<std::string>> listings;
  int fifo = -1;  // the reader's end
  std::string received;
  std::atomic<bool> done{false};
  Snapshot nameBefore;  // the name's own entry
  Snapshot fileBefore;  // the file behind it
};

namespace {

Snapshot Take(const std::string& path) {
  Snapshot s;
  struct stat st;
  // lstat describes a link itself; stat would follow it and hide a link that was replaced by a
  // file.
  if (lstat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.type = st.st_mode & S_IFMT;
  s.inode = st.st_ino;
  s.links = st.st_nlink;
  s.mode = st.st_mode & 07777;
  s.owner = st.st_uid;
  s.group = st.st_gid;
  // Only regular files are read: opening a FIFO for reading could wait for a writer.
  if (S_ISREG(st.st_mode)) s.content = ReadFileText(path);
  if (S_ISLNK(st.st_mode)) {
    char text[4096];
    const ssize_t n = readlink(path.c_str(), text, sizeof text);
    // readlink adds no terminating zero, so the length comes from its answer.
    if (n > 0) s.linkText.assign(text, static_cast<size_t>(n));
  }
  return s;
}

}  // namespace

Target::Target(const testing_support::TempDir& dir, const Case& c, const std::string& name,
               const std::string& oldContent)
    : dir_(dir), case_(c), state_(std::make_unique<TargetState>()) {
  const bool root = geteuid() == 0;
  // A skipped target returns before the snapshots are taken, so Check has nothing to compare with.
  if (c.needsRoot && !root) {
    skipped_ = "needs root to make the file";
    return;
  }
  if (c.asNobody && access(kSetpriv, X_OK) != 0) {
    skipped_ = "needs setpriv to run as another user";
    return;
  }
  const std::string out = dir.File("OUT");
  mkdir(out.c_str(), 0755);
  path_ = "OUT/" + name;
  file_ = dir.File(path_);
  const std::string full = file_;
  state_->dirs = {out};
  switch (c.kind) {
    case Kind::kRegular:
    case Kind::kFullDisk:
      WriteFileText(full, oldContent);
      chmod(full.c_str(), 0640);
      break;
    case Kind::kOtherGroup:
      WriteFileText(full, oldContent);
      EXPECT_EQ(chown(full.c_str(), 0, kNogroup), 0);
      chmod(full.c_str(), 0640);
      break;
    case Kind::kLinkElsewhere:
    case Kind::kForeignLink: {
      const std::string elsewhere = dir.File("ELSEWHERE");
      mkdir(elsewhere.c_str(), 0755);
      file_ = elsewhere + "/" + name;
      WriteFileText(file_, oldContent);
      chmod(file_.c_str(), 0600);
      // The link text is resolved from OUT, where the link lies, hence the step up before
      // ELSEWHERE.
      EXPECT_EQ(symlink(("../ELSEWHERE/" + name).c_str(), full.c_str()), 0);
      if (c.kind == Kind::kForeignLink) {
        // lchown changes the owner of the link and leaves the file behind it alone.
        EXPECT_EQ(lchown(full.c_str(), kNobody, kNogroup), 0);
      }
      state_->dirs.push_back(elsewhere);
      break;
    }
    case Kind::kDanglingLink:
      EXPECT_EQ(symlink("GONE", full.c_str()), 0);
      // Here file_ stays the link's own path, so both snapshots describe the link. If the program
      // created OUT/GONE, the listing of OUT would show it.
      break;
    case Kind::kTwoHardLinks: {
      const std::string other = dir.File("OTHER");
      mkdir(other.c_str(), 0755);
      WriteFileText(full, oldContent);
      chmod(full.c_str(), 0640);
      // The link count becomes 2. A file renamed over the first name would have a count of 1 and
      // leave the old content under the second.
      EXPECT_EQ(link(full.c_str(), (other + "/" + name).c_str()), 0);
      state_->dirs.push_back(other);
      break;
    }
    case Kind::kReadOnly:
      WriteFileText(full, oldContent);
      EXPECT_EQ(chown(full.c_str(), kNobody, kNogroup), 0);
      chmod(full.c_str(), 0444);
      // Nobody also owns the directory, so only the file's mode stands in the way of the write.
      EXPECT_EQ(chown(out.c_str(), kNobody, kNogroup), 0);
      break;
    case Kind::kCharacterDevice:
      // Even root may be denied mknod, for instance in a container, so a failure skips the case
      // instead of failing it.
      if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        skipped_ = "mknod is not allowed here";
        return;
      }
      break;
    case Kind::kFifoWithReader:
    case Kind::kFifoWithoutReader:
      mkfifo(full.c_str(), 0644);
      if (c.kind == Kind::kFifoWithReader) {
        // Opened before the program runs, so that its open finds a reader.
        state_->fifo = open(full.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The thread uses the state through a plain pointer, so it must be joined before state_ is
        // destroyed.
        TargetState* state = state_.get();
        reader_ = std::thread([state] {
          // A FIFO reports its end only after a writer has come and gone.
          for (;;) {
            struct pollfd p = {state->fifo, POLLIN, 0};
            // The wait ends after 60 seconds with no event. A hang-up wakes poll even though only
            // POLLIN is asked for, and the read then gives 0.
            if (poll(&p, 1, 60000) <= 0) break;
            char buffer[4096];
            const ssize_t n = read(state->fifo, buffer, sizeof buffer);
            if (n > 0) {
              state->received.append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EAGAIN) {
              // Only EAGAIN, a writer present but no data yet, goes back to poll.
              break;
            }
          }
          // Set after the last append, so whoever sees done as true also sees all of received.
          state->done = true;
        });
      }
      break;
    case Kind::kDirectory:
      mkdir(full.c_str(), 0755);
      break;
    case Kind::kUnwritableDirectory:
      WriteFileText(full, oldContent);
      // Nobody may write the file, but OUT stays root's with mode 0755, so no temporary can be
      // made beside it and no rename done there.
      EXPECT_EQ(chown(full.c_str(), kNobody, kNogroup), 0);
      chmod(full.c_str(), 0644);
      break;
  }
  // The program as nobody works in the test directory (its own files go
  // there); the target's directory stays as the kind made it.
  if (c.asNobody) {
    EXPECT_EQ(chown(dir.path().c_str(), kNobody, kNogroup), 0);
  }
  // Taken after everything is made, so any later difference comes from the run.
  for (const std::string& d : state_->dirs) state_->listings.push_back(ListDirectory(d));
  state_->nameBefore = Take(full);
  state_->fileBefore = Take(file_);
}

Target::~Target() {
  if (reader_.joinable()) {
    // A writer that comes and goes ends the reader's wait.
    const int w = open(file_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (w >= 0) close(w);
    reader_.join();
  }
  // Closed only after the join, since the thread polls and reads this descriptor.
  if (state_->fifo >= 0) close(state_->fifo);
}

std::vector<std::string> Target::Prefix() const {
  // timeout comes first, so its 60 seconds cover setpriv and the program alike.
  std::vector<std::string> words = {kTimeout, "60"};
  if (case_.asNobody && geteuid() == 0) {
    // Clearing the groups drops root's supplementary groups, which could otherwise still give
    // access.
    words.insert(words.end(), {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  return words;
}

// Compares the name's own entry and the file behind it separately: for a link they differ, and a
// replaced file must leave the link as it was. The expect passed in decides, not the one in the
// table.
void Target::Check(Expect expect, bool saved, const std::string& newContent) {
  SCOPED_TRACE(case_.name);
  const std::string full = dir_.File(path_);
  const Snapshot& nameBefore = state_->nameBefore;
  const Snapshot& fileBefore = state_->fileBefore;
  const Snapshot nameAfter = Take(full);
  const Snapshot fileAfter = Take(file_);
  const bool shouldSave = expect == Expect::kReplaced || expect == Expect::kInPlace;
  EXPECT_EQ(saved, shouldSave);

  // The name keeps its kind; a link stays the same link.
  EXPECT_EQ(nameAfter.exists, nameBefore.exists);
  EXPECT_EQ(nameAfter.type, nameBefore.type);
  EXPECT_EQ(nameAfter.linkText, nameBefore.linkText);
  // The file keeps its kind, links, owner, group and mode.
  EXPECT_EQ(fileAfter.exists, fileBefore.exists);
  EXPECT_EQ(fileAfter.type, fileBefore.type);
  EXPECT_EQ(fileAfter.links, fileBefore.links);
  EXPECT_EQ(fileAfter.mode, fileBefore.mode);
  EXPECT_EQ(fileAfter.owner, fileBefore.owner);
  EXPECT_EQ(fileAfter.group, fileBefore.group);
  switch (expect) {
    case Expect::kReplaced:
      // A file renamed over the old one was made while the old one still existed, so its inode
      // number must differ.
      EXPECT_NE(fileAfter.inode, fileBefore.inode) << "renamed over";
      EXPECT_EQ(fileAfter.content, newContent);
      break;
    case Expect::kInPlace:
      EXPECT_EQ(fileAfter.inode, fileBefore.inode) << "written in place";
      // Snapshots hold no content for a device or a FIFO; what the FIFO took in is compared below
      // through received.
      if (fileAfter.type == S_IFREG) {
        EXPECT_EQ(fileAfter.content, newContent);
      }
      break;
    case Expect::kRefused:
    case Expect::kFailed:
      EXPECT_EQ(fileAfter.inode, fileBefore.inode);
      EXPECT_EQ(fileAfter.content, fileBefore.content);
      break;
  }
  if (case_.kind == Kind::kTwoHardLinks && shouldSave) {
    // substr(4) cuts off "OUT/", so OUT/NET.RPT is looked for as OTHER/NET.RPT. The new content
    // must show under the second name too.
    EXPECT_EQ(ReadFileText(dir_.File("OTHER/") + path_.substr(4)), newContent);
  }
  if (case_.kind == Kind::kFifoWithReader && shouldSave) {
    // The writer has closed: the reader has had all there is.
    for (int i = 0; i < 600 && !state_->done; ++i) usleep(100000);
    // The loop waits at most 600 times 0.1 seconds, one minute, for the thread to see the end.
    EXPECT_TRUE(state_->done);
    // Without done the thread may still be appending, so received is left alone.
    if (state_->done) {
      EXPECT_EQ(state_->received, newContent);
    }
  }
  // Nothing beside it: no temporary, nothing created where a link led.
  for (size_t i = 0; i < state_->dirs.size(); ++i) {
    EXPECT_EQ(ListDirectory(state_->dirs[i]), state_->listings[i]) << state_->dirs[i];
  }
}

}  // namespace replace_test
}  // namespace tarvo
