/*
 * Keeps a model of a directory tree as durable content plus pending changes, and turns copies of
 * that model into trees a power cut could leave. The recorder fills the model from disk, then
 * Record adds the changes the fault layer reports and Take copies the model at cut points. To
 * explore a cut, the code lists its pending changes, derives from seed, cut and state number which
 * of them survive, replays those over the durable content and writes out the result. Exploring and
 * replaying share ItemsOf and ChoicesOf, so both must stay deterministic.
 */
#include "testing/crash_state_test_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "platform/fault.h"
#include "testing/platform_test_util.h"

namespace testing_support {

namespace {

using FileKey = std::pair<uint64_t, uint64_t>;

// Resolves links and relative parts; realpath needs the path to exist, so a missing one comes back
// as an empty string, which Record treats as outside the root.
std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return std::string();
  return buffer;
}

// "a/b/c" gives "a/b", and a name without a slash gives "", the key of the root in
// CrashModel::directories.
std::string DirectoryOf(const std::string& rel) {
  const size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

std::string BaseOf(const std::string& rel) {
  const size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

// Identifies a file by device and inode, so a file keeps its key through renames and links and has
// one even while it has no name. On failure key is left as it was.
bool KeyOfHandle(int handle, FileKey* key) {
  struct stat st;
  if (fstat(handle, &st) != 0) return false;
  *key = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

// Writes bytes [from, to) at their own place in the file, offset + from. A gap before them is
// filled with zeros: 4 bytes at offset 10 of a 3-byte file make it 14 long, with bytes 3 to 9
// zero.
void ApplyWrite(std::string& content, uint64_t offset, const std::string& bytes, size_t from,
                size_t to) {
  const uint64_t at = offset + from;
  if (content.size() < at + (to - from)) content.resize(at + (to - from), '\0');
  content.replace(at, to - from, bytes, from, to - from);
}

void ApplyChange(std::string& content, const CrashFileChange& change) {
  if (change.truncate) {
    content.resize(change.offset, '\0');
  } else {
    ApplyWrite(content, change.offset, change.bytes, 0, change.bytes.size());
  }
}

// Applies the names in list order. A rename lists the old name's erase before the new name's set,
// so renaming a file to itself still leaves the entry in place.
void ApplyNames(std::map<std::string, CrashEntry>& names, const CrashNameChange& change) {
  for (const auto& [name, entry] : change.names) {
    if (entry) {
      names[name] = *entry;
    } else {
      names.erase(name);
    }
  }
}

// Plain 64-bit arithmetic rather than a library generator, so a seed gives the same states on each
// platform. Adding the constant first keeps an input of zero from mapping to zero.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// One pending change and what the state keeps of it.
struct Item {
  // Selects which of the next two fields counts: key for a change to a file's content, directory
  // for a name change. index is the place in that owner's pending list.
  bool file = false;
  FileKey key;
  std::string directory;
  size_t index = 0;
};

// Runs parallel to the Item list by index. tear is set just for a kept write, and at is then an
// offset in the file, not in the written bytes.
struct Choice {
  bool kept = false;
  int tear = 0;  // 0 whole, 1 the part before `at` only, 2 the part from `at` only
  uint64_t at = 0;
};

// The maps are sorted, so equal models give the same list: file changes by key, then name changes
// by directory path, with each owner's changes in the order made. ChoicesOf and RebuildCrashState
// depend on that order.
std::vector<Item> ItemsOf(const CrashModel& model) {
  std::vector<Item> items;
  for (const auto& [key, file] : model.files) {
    for (size_t i = 0; i < file.pending.size(); ++i) items.push_back({true, key, {}, i});
  }
  for (const auto& [path, dir] : model.directories) {
    for (size_t i = 0; i < dir.pending.size(); ++i) items.push_back({false, {}, path, i});
  }
  return items;
}

// The low state numbers are systematic and the rest random. With 3 pending changes, state 0 loses
// them all, 1 keeps them all, 2 to 4 keep a single one, 5 to 7 lose a single one, and from 8 on
// each change is drawn separately.
std::vector<Choice> ChoicesOf(const CrashModel& model, const std::vector<Item>& items,
                              uint64_t seed, uint32_t cut, uint32_t state) {
  const size_t p = items.size();
  std::vector<Choice> choices(p);
  if (state == 1) {
    for (Choice& c : choices) c.kept = true;
  } else if (state >= 2 && state < 2 + p) {
    choices[state - 2].kept = true;
  } else if (state >= 2 + p && state < 2 + 2 * p) {
    for (Choice& c : choices) c.kept = true;
    choices[state - 2 - p].kept = false;
  } else if (state != 0) {
    // Cut and state fill separate halves of the word, so no two pairs share an input. The number
    // and order of the draws below are part of what a state number means: changing them makes
    // earlier reported states rebuild differently.
    uint64_t r = Mix(seed ^ Mix(uint64_t{cut} << 32 | state));
    auto next = [&r]() { return r = Mix(r); };
    for (size_t i = 0; i < p; ++i) {
      Choice& c = choices[i];
      c.kept = (next() & 1) != 0;
      if (!c.kept || !items[i].file) continue;
      const CrashFileChange& change = model.files.at(items[i].key).pending[items[i].index];
      // About one kept write in three is considered for tearing; a truncation stays whole.
      if (change.truncate || next() % 3 != 0) continue;
      const uint64_t unit = (next() & 1) != 0 ? 4096 : 512;
      const uint64_t begin = change.offset;
      const uint64_t end = change.offset + change.bytes.size();
      // For 5000 bytes at offset 100 and unit 512, first is 1 and last is 5099 / 512 = 9, so the
      // tear falls between 512 and 4608. Bytes 512 to 1024 give first 2 and last 1: no boundary
      // inside, and the write stays whole. As the boundary is strictly inside, neither part is
      // empty.
      const uint64_t first = begin / unit + 1;  // boundaries strictly inside
      const uint64_t last = end == 0 ? 0 : (end - 1) / unit;
      if (last < first) continue;
      c.at = (first + next() % (last - first + 1)) * unit;
      c.tear = (next() & 1) != 0 ? 1 : 2;
    }
  }
  return choices;
}

// Equal strings mean equal states, which lets ExploreCrashStates skip repeats. With one pending
// change, states 1 and 2 both give "K" and states 0 and 3 both give "-". The comma ends the offset
// of a tear, as in "<512,K".
std::string Signature(const std::vector<Choice>& choices) {
  std::string s;
  for (const Choice& c : choices) {
    s += c.kept ? (c.tear == 0 ? 'K' : c.tear == 1 ? '<' : '>') : '-';
    if (c.tear != 0) s += std::to_string(c.at) + ",";
  }
  return s;
}

// Searches the names as the running program sees them, so a label can show a name that the rebuilt
// state has lost. A file with several names gets the first in path order.
std::string NameOfFile(const CrashModel& model, const FileKey& key) {
  for (const auto& [path, dir] : model.directories) {
    for (const auto& [name, entry] : dir.current) {
      if (!entry.directory && entry.file == key) return Join(path, name);
    }
  }
  return "(unnamed)";
}

// Gives one phrase per pending change, lost ones included, such as "lost data write 600@600; torn
// data write 5000@0 (before 4096)".
std::string Describe(const CrashModel& model, const std::vector<Item>& items,
                     const std::vector<Choice>& choices) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    const Choice& c = choices[i];
    if (!text.empty()) text += "; ";
    text += c.kept ? (c.tear == 0 ? "kept " : "torn ") : "lost ";
    if (item.file) {
      const CrashFileChange& change = model.files.at(item.key).pending[item.index];
      text += NameOfFile(model, item.key);
      if (change.truncate) {
        text += " cut to " + std::to_string(change.offset);
      } else {
        text += " write " + std::to_string(change.bytes.size()) + "@" + std::to_string(change.offset);
        if (c.tear == 1) text += " (before " + std::to_string(c.at) + ")";
        if (c.tear == 2) text += " (from " + std::to_string(c.at) + ")";
      }
    } else {
      const CrashNameChange& change = model.directories.at(item.directory).pending[item.index];
      text += "names in '" + item.directory + "':";
      for (const auto& [name, entry] : change.names) text += (entry ? " +" : " -") + name;
    }
  }
  return text;
}

void Snapshot(const std::string& absolute, const std::string& rel, CrashModel& model) {
  // The reference stays valid while the recursion adds directories, because inserting into a
  // std::map does not move its elements. A directory that cannot be opened remains in the model as
  // an empty one.
  CrashDirectory& dir = model.directories[rel];
  DIR* d = opendir(absolute.c_str());
  if (d == nullptr) return;
  // The names are collected and the handle closed before recursing, so a deep tree does not hold
  // one open handle per level.
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  for (const std::string& name : names) {
    const std::string path = absolute + "/" + name;
    struct stat st;
    // lstat does not follow symbolic links, so they reach the last branch and are left out instead
    // of leading outside the tree.
    if (lstat(path.c_str(), &st) != 0) continue;
    CrashEntry entry;
    if (S_ISDIR(st.st_mode)) {
      entry.directory = true;
      Snapshot(path, Join(rel, name), model);
    } else if (S_ISREG(st.st_mode)) {
      entry.file = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
      // A second hard link finds the same key, so both names lead to one CrashFile.
      CrashFile& file = model.files[entry.file];
      file.durable = ReadFileText(path);
      file.current = file.durable;
    } else {
      continue;  // only files and directories are modelled
    }
    dir.durable[name] = entry;
  }
  dir.current = dir.durable;
}

// Walks down from rel through the names that survived. What has no surviving name, or sits below a
// directory whose name was lost, is not written, just as it could not be reached after a power
// cut. written maps a file to the first path it was given.
void Materialize(const CrashModel& model,
                 const std::map<std::string, std::map<std::string, CrashEntry>>& names,
                 const std::map<FileKey, std::string>& contents, const std::string& rel,
                 const std::string& into, std::map<FileKey, std::string>& written) {
  auto it = names.find(rel);
  if (it == names.end()) return;
  for (const auto& [name, entry] : it->second) {
    const std::string childRel = Join(rel, name);
    const std::string path = into + "/" + childRel;
    if (entry.directory) {
      mkdir(path.c_str(), 0777);
      Materialize(model, names, contents, childRel, into, written);
      continue;
    }
    auto done = written.find(entry.file);
    if (done != written.end()) {
      // A second name of one file: a rebuilt state must keep the link.
      if (link(done->second.c_str(), path.c_str()) != 0) {
        std::perror(("crash state: link " + path).c_str());
        std::abort();
      }
      continue;
    }
    auto content = contents.find(entry.file);
    const std::string text = content == contents.end() ? std::string() : content->second;
    WriteFileText(path, text);
    written[entry.file] = path;
  }
}

}  // namespace

CrashRecorder::CrashRecorder(const std::string& root) : root_(RealPath(root)) {
  // The tree is read before the callback is set, so the model is complete when the first change
  // arrives. root_ is already resolved because Record compares it with resolved paths.
  Snapshot(root_, "", model_);
  recording_ = true;
  platform::fault::SetRecorder([this](const platform::fault::Change& c) { Record(&c); });
}

// The callback holds this, so it has to be removed before the object goes away.
CrashRecorder::~CrashRecorder() { Stop(); }

void CrashRecorder::Done(const std::string& what) {
  ++done_;
  Take("done: " + what);
}

// The flag lets an explicit Stop and the destructor both run while adding a single "end" cut.
// Changes made after the last flush or Done appear in that cut alone.
void CrashRecorder::Stop() {
  if (!recording_) return;
  recording_ = false;
  platform::fault::SetRecorder(nullptr);
  Take("end");
}

// Copies the whole model with its file contents, since later changes go on altering model_. number
// equals the cut's index in cuts_ and feeds the random choices.
void CrashRecorder::Take(const std::string& label) {
  CrashCut cut;
  cut.number = static_cast<uint32_t>(cuts_.size());
  cut.label = label;
  cut.done = done_;
  cut.model = model_;
  cuts_.push_back(std::move(cut));
}

void CrashRecorder::Record(const void* raw) {
  using platform::fault::ChangeKind;
  const auto& change = *static_cast<const platform::fault::Change*>(raw);
  // The path under the root, false when it is elsewhere.
  auto under = [this](const std::string& path, bool whole, std::string* rel) {
    const std::string absolute = path.empty() ? std::string(".") : path;
    std::string real;
    // Resolving the whole path needs the last component to exist. The other branch resolves just
    // the parent, which also works for a name that is already gone, such as the source of a
    // rename.
    if (whole) {
      real = RealPath(absolute);
    } else {
      const size_t slash = absolute.rfind('/');
      const std::string parent = slash == std::string::npos ? std::string(".")
                                 : slash == 0               ? std::string("/")
                                                            : absolute.substr(0, slash);
      real = RealPath(parent);
      if (!real.empty()) real += "/" + absolute.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    if (real.empty()) return false;
    if (real == root_) {
      rel->clear();
      return true;
    }
    // Comparing with the slash included keeps a sibling out: with root "/t/a", the path "/t/ab/x"
    // does not match.
    if (real.compare(0, root_.size() + 1, root_ + "/") != 0) return false;
    *rel = real.substr(root_.size() + 1);
    return true;
  };
  // Makes the change visible in current at once and queues it as pending, where it can be kept or
  // lost independently of the others. An empty entry erases the name.
  auto setName = [this](const std::string& rel, const std::optional<CrashEntry>& entry) {
    CrashDirectory& dir = model_.directories[DirectoryOf(rel)];
    CrashNameChange names;
    names.names.emplace_back(BaseOf(rel), entry);
    ApplyNames(dir.current, names);
    dir.pending.push_back(std::move(names));
  };
  auto fileEntry = [](const FileKey& key) {
    CrashEntry entry;
    entry.file = key;
    return entry;
  };
  // Looks in current, since the name being renamed may itself still be pending.
  auto entryAt = [this](const std::string& rel) -> std::optional<CrashEntry> {
    auto dir = model_.directories.find(DirectoryOf(rel));
    if (dir == model_.directories.end()) return std::nullopt;
    auto it = dir->second.current.find(BaseOf(rel));
    if (it == dir->second.current.end()) return std::nullopt;
    return it->second;
  };
  FileKey key;
  std::string rel;
  std::string target;
  switch (change.kind) {
    case ChangeKind::kOpen:
      if (!under(change.path, false, &rel) || !KeyOfHandle(change.handle, &key)) return;
      // A key already in the model is an existing file being opened, which changes no name. A new
      // key is a created file with empty durable content, so a state may keep its name and lose
      // its bytes.
      if (model_.files.count(key) == 0) {
        model_.files[key];
        setName(rel, fileEntry(key));
      }
      return;
    case ChangeKind::kCreateUnnamed:
      if (!under(change.path, true, &rel) || !KeyOfHandle(change.handle, &key)) return;
      // There is no name to record yet, but the file must be in the model or its writes would be
      // ignored; kLink adds the name later.
      model_.files[key];
      return;
    case ChangeKind::kWrite:
    case ChangeKind::kTruncate: {
      if (!KeyOfHandle(change.handle, &key)) return;
      auto it = model_.files.find(key);
      // Handles of files that are not in the model end here, among them those outside the root.
      if (it == model_.files.end()) return;
      CrashFileChange c;
      c.truncate = change.kind == ChangeKind::kTruncate;
      c.offset = c.truncate ? change.size : change.offset;
      if (!c.truncate) c.bytes.assign(reinterpret_cast<const char*>(change.bytes), change.size);
      ApplyChange(it->second.current, c);
      it->second.pending.push_back(std::move(c));
      return;
    }
    case ChangeKind::kReserve:
      return;  // space only
    case ChangeKind::kLink:
      if (!under(change.path, false, &rel) || !KeyOfHandle(change.handle, &key)) return;
      model_.files[key];
      setName(rel, fileEntry(key));
      return;
    case ChangeKind::kRename: {
      const bool fromUnder = under(change.path, false, &rel);
      const bool toUnder = under(change.target, false, &target);
      std::optional<CrashEntry> entry = fromUnder ? entryAt(rel) : std::nullopt;
      // Within one directory both halves go into one change, so a state has the old name or the
      // new one in effect, not a mix. Between directories they are two changes with separate
      // flushes, so a state may show both names or neither.
      if (fromUnder && toUnder && DirectoryOf(rel) == DirectoryOf(target)) {
        CrashDirectory& dir = model_.directories[DirectoryOf(rel)];
        CrashNameChange names;
        names.names.emplace_back(BaseOf(rel), std::nullopt);
        names.names.emplace_back(BaseOf(target), entry);
        ApplyNames(dir.current, names);
        dir.pending.push_back(std::move(names));
        return;
      }
      if (fromUnder) setName(rel, std::nullopt);
      if (toUnder && entry) setName(target, entry);
      return;
    }
    case ChangeKind::kErase:
      if (under(change.path, false, &rel)) setName(rel, std::nullopt);
      return;
    case ChangeKind::kMakeDir: {
      if (!under(change.path, true, &rel)) return;
      // The directory gets its own record, while its name stays pending in the parent until the
      // parent is flushed.
      model_.directories[rel];
      CrashEntry entry;
      entry.directory = true;
      setName(rel, entry);
      return;
    }
    case ChangeKind::kFlushFile: {
      if (!KeyOfHandle(change.handle, &key)) return;
      auto it = model_.files.find(key);
      if (it == model_.files.end()) return;
      ++flushes_;
      // The cut is taken while the changes are still pending, so its states cover power failing
      // just before the flush. Clearing them first would leave the flushed writes out of the cut.
      // The flush hardens content alone; the name waits for a flush of its directory.
      Take("flush of " + NameOfFile(model_, key));
      it->second.durable = it->second.current;
      it->second.pending.clear();
      return;
    }
    case ChangeKind::kFlushDirectory: {
      if (!under(change.path, true, &rel)) return;
      auto it = model_.directories.find(rel);
      if (it == model_.directories.end()) return;
      ++flushes_;
      Take("flush of directory '" + rel + "'");
      it->second.durable = it->second.current;
      it->second.pending.clear();
      return;
    }
  }
}

// Starts from the durable content and names and replays the kept changes. A later write may
// survive when an earlier one does not, which is how writes that reach the disk out of order are
// modelled.
std::string RebuildCrashState(const CrashCut& cut, uint64_t seed, uint32_t state,
                              const std::string& into) {
  const CrashModel& model = cut.model;
  const std::vector<Item> items = ItemsOf(model);
  const std::vector<Choice> choices = ChoicesOf(model, items, seed, cut.number, state);
  std::map<FileKey, std::string> contents;
  for (const auto& [key, file] : model.files) contents[key] = file.durable;
  std::map<std::string, std::map<std::string, CrashEntry>> names;
  for (const auto& [path, dir] : model.directories) names[path] = dir.durable;
  // Items are in the order of their file or directory, and each one's
  // changes in the order they were made.
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    const Choice& c = choices[i];
    if (!c.kept) continue;
    if (!item.file) {
      ApplyNames(names[item.directory], model.directories.at(item.directory).pending[item.index]);
      continue;
    }
    const CrashFileChange& change = model.files.at(item.key).pending[item.index];
    std::string& content = contents[item.key];
    if (change.truncate || c.tear == 0) {
      ApplyChange(content, change);
    } else {
      // Turns the file offset into an index in the bytes: a write at 100 torn at 512 splits at
      // 412, so the first part fills 100 to 511 and the second starts at 512.
      const size_t split = static_cast<size_t>(c.at - change.offset);
      if (c.tear == 1) {
        ApplyWrite(content, change.offset, change.bytes, 0, split);
      } else {
        ApplyWrite(content, change.offset, change.bytes, split, change.bytes.size());
      }
    }
  }
  std::map<FileKey, std::string> written;
  Materialize(model, names, contents, "", into, written);
  return Describe(model, items, choices);
}

CrashFigures ExploreCrashStates(const CrashRecorder& recorder, const CrashExploreOptions& options,
                                const CrashCheck& check) {
  CrashFigures figures;
  for (const CrashCut& cut : recorder.cuts()) {
    const std::vector<Item> items = ItemsOf(cut.model);
    std::set<std::string> seen;
    // Bounds the search when a cut has fewer distinct states than asked for. With nothing pending
    // and 200 states per cut, 802 numbers are run through and one state is checked.
    const uint64_t attempts = uint64_t{options.statesPerCut} * 4 + 2 * items.size() + 2;
    for (uint32_t state = 0; state < attempts && seen.size() < options.statesPerCut; ++state) {
      if (!seen.insert(Signature(ChoicesOf(cut.model, items, options.seed, cut.number, state)))
               .second) {
        continue;
      }
      TempDir dir("/dev/shm");
      const std::string kept = RebuildCrashState(cut, options.seed, state, dir.path());
      const CrashVerdict verdict = check(dir.path(), cut);
      ++figures.tried;
      if (!verdict.readable) ++figures.unreadable;
      figures.lost += verdict.lost;
      // The counters cover each state tried, while the texts stop at five. Each text carries the
      // cut, seed and state that RebuildCrashState needs.
      if ((!verdict.readable || verdict.lost != 0) && figures.failures.size() < 5) {
        figures.failures.push_back("cut " + std::to_string(cut.number) + " (" + cut.label +
                                   "), seed " + std::to_string(options.seed) + " state " +
                                   std::to_string(state) + ": " + verdict.why + " [" + kept + "]");
      }
    }
  }
  return figures;
}

std::string CrashFiguresText(const std::string& name, const CrashFigures& figures) {
  std::string text = name + ": " + std::to_string(figures.tried) + " states tried, " +
                     std::to_string(figures.unreadable) + " left unreadable, " +
                     std::to_string(figures.lost) + " messages lost";
  for (const std::string& failure : figures.failures) text += "\n  " + failure;
  return text;
}

}  // namespace testing_support
