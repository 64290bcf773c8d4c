#include "platform/dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/fault.h"

namespace platform {

namespace {

char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// '*' any run, '?' one character, ignoring case; iterative with one
// backtrack point, so long names cannot make it slow.
bool MatchPlain(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldChar(pattern[p]) == FoldChar(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// DOS reads "X.*" as "X with any extension or none".
bool MatchName(std::string_view pattern, std::string_view name) {
  if (MatchPlain(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string_view::npos) {
    return MatchPlain(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A name with at most this many letters has its case variants looked up
// one by one (2^n of them) instead of listing the directory: the names that
// are made new all the time ("17.msg") cost a few lookups, not a listing of
// a directory of thousands.
constexpr int kProbedLetters = 4;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The first name in dir (byte order) that equals want without regard to case.
bool FindCaseVariant(const std::string& dir, const std::string& want, std::string* found) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < want.size() && letters.size() <= kProbedLetters; ++i) {
    if (IsLetter(want[i])) letters.push_back(i);
  }
  if (letters.size() <= kProbedLetters) {
    // Upper case sorts before lower case, so counting up with the first
    // letter as the highest bit (0 upper, 1 lower) goes through the
    // variants in byte order: the first one that exists is the answer.
    const std::string prefix = dir.empty() || IsSeparator(dir.back()) ? dir : dir + "/";
    std::string name = want;
    const uint32_t variants = 1u << letters.size();
    for (uint32_t bits = 0; bits < variants; ++bits) {
      for (size_t j = 0; j < letters.size(); ++j) {
        const char c = want[letters[j]];
        const char upper = c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
        const bool lower = (bits >> (letters.size() - 1 - j)) & 1u;
        name[letters[j]] = lower ? static_cast<char>(upper - 'A' + 'a') : upper;
      }
      if (Exists(prefix + name)) {
        *found = name;
        return true;
      }
    }
    return false;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool any = false;
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (!EqualFolded(name, want)) continue;
    if (!any || name < *found) {
      *found = name;
      any = true;
    }
  }
  closedir(d);
  return any;
}

// DOS knows a read-only attribute, not permissions: the file is read-only
// when the permission bits that apply to us deny writing (so it holds for
// root too) or the system refuses us write access.
bool IsReadOnly(const std::string& path, const struct stat& st) {
  mode_t bit;
  if (st.st_uid == geteuid()) {
    bit = S_IWUSR;
  } else if (st.st_gid == getegid()) {
    bit = S_IWGRP;
  } else {
    bit = S_IWOTH;
  }
  if ((st.st_mode & bit) == 0) return true;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

uint32_t PackedModificationTime(time_t mtime) {
  // A time without a local date (all fields 0) packs as the earliest.
  DateTime t;
  LocalDateTime(mtime, &t);
  return PackDateTime(t);
}

// Fills entry from the file at path; false for things DOS never showed in a
// directory (devices, pipes, sockets, dangling links).
bool MakeEntry(const std::string& path, const std::string& name, DirEntry* entry) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr = kAttrDirectory;
    entry->size = 0;  // as a DOS directory entry has it
  } else if (S_ISREG(st.st_mode)) {
    attr = kAttrArchive;
    entry->size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX
                                                              : static_cast<uint32_t>(st.st_size);
  } else {
    return false;
  }
  if (IsReadOnly(path, st)) attr |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.') attr |= kAttrHidden;
  entry->name = name;
  entry->attr = attr;
  entry->time = PackedModificationTime(st.st_mtime);
  return true;
}

// Hidden, system and directory restrict a search; read-only and archive not.
bool MaskAdmits(uint8_t attr, uint8_t mask) {
  const uint8_t restricting = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (attr & restricting & static_cast<uint8_t>(~mask)) == 0;
}

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

struct DirSearch::State {
  std::vector<DirEntry> entries;
  size_t next = 0;
};

DirSearch::DirSearch() : state_(new State) {}
DirSearch::~DirSearch() = default;

uint16_t DirSearch::First(const std::string& pattern, uint8_t attrMask, DirEntry* entry) {
  state_->entries.clear();
  state_->next = 0;
  if (uint16_t injected = fault::Step(fault::Op::kSearch, pattern)) return injected;

  const std::string dirPart = DirectoryPart(pattern);
  const std::string namePattern = pattern.substr(dirPart.size());
  std::string dir = ResolveCase(dirPart);
  std::string dirForOpen = dir.empty() ? "." : dir;
  std::string prefix = dir;
  AppendSeparator(prefix);

  struct stat dst;
  if (stat(dirForOpen.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return kErrPathNotFound;
  if (namePattern.empty() || namePattern == "." || namePattern == "..") return kErrNoMoreFiles;

  if (!HasWildcard(namePattern)) {
    // One name: the same lookup as opening it, without a directory scan.
    std::string full = ResolveCase(prefix + namePattern);
    DirEntry e;
    if (MakeEntry(full, full.substr(DirectoryPart(full).size()), &e) && MaskAdmits(e.attr, attrMask)) {
      state_->entries.push_back(e);
    }
  } else {
    DIR* d = opendir(dirForOpen.c_str());
    if (d == nullptr) return kErrPathNotFound;
    while (struct dirent* de = readdir(d)) {
      std::string name = de->d_name;
      if (name == "." || name == ".." || !MatchName(namePattern, name)) continue;
      DirEntry e;
      if (MakeEntry(prefix + name, name, &e) && MaskAdmits(e.attr, attrMask)) {
        state_->entries.push_back(std::move(e));
      }
    }
    closedir(d);
    // Byte order, so that every run sees the same order.
    std::sort(state_->entries.begin(), state_->entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  }
  return Next(entry);
}

uint16_t DirSearch::Next(DirEntry* entry) {
  if (state_->next >= state_->entries.size()) return kErrNoMoreFiles;
  *entry = state_->entries[state_->next++];
  return 0;
}

namespace {

// The names matching pattern whose entries are plain files, or (special)
// neither plain files nor directories.
uint16_t ListNames(const std::string& pattern, bool special, std::vector<std::string>* names) {
  names->clear();
  if (uint16_t injected = fault::Step(fault::Op::kSearch, pattern)) return injected;
  const std::string dirPart = DirectoryPart(pattern);
  std::string dir = ResolveCase(dirPart);
  std::string namePattern = pattern.substr(dirPart.size());
  std::string prefix = dir;
  AppendSeparator(prefix);
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return kErrPathNotFound;
  while (struct dirent* de = readdir(d)) {
    // Matched where it lies: a directory of thousands costs no copy of
    // the names that do not match.
    const std::string_view entry = de->d_name;
    if (entry.empty() || entry[0] == '.' || !MatchName(namePattern, entry)) continue;
    std::string name(entry);
    // The directory says what most entries are; links and file systems
    // that do not say are looked at, as a search would (following links).
    bool plain = de->d_type == DT_REG;
    bool directory = de->d_type == DT_DIR;
    if (de->d_type == DT_LNK || de->d_type == DT_UNKNOWN) {
      struct stat st;
      const bool there = stat((prefix + name).c_str(), &st) == 0;
      plain = there && S_ISREG(st.st_mode);
      directory = there && S_ISDIR(st.st_mode);
    }
    if (special ? !plain && !directory : plain) names->push_back(std::move(name));
  }
  closedir(d);
  return 0;
}

}  // namespace

uint16_t ListFileNames(const std::string& pattern, std::vector<std::string>* names) {
  return ListNames(pattern, false, names);
}

uint16_t ListSpecialNames(const std::string& pattern, std::vector<std::string>* names) {
  const uint16_t rc = ListNames(pattern, true, names);
  std::sort(names->begin(), names->end());
  return rc;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string DirectoryPart(const std::string& path) {
  size_t cut = path.size();
  while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
  return path.substr(0, cut);
}

void AppendSeparator(std::string& path) {
  if (path.empty() || IsSeparator(path.back())) return;
  const bool backslashes =
      path.find('\\') != std::string::npos && path.find('/') == std::string::npos;
  path.push_back(backslashes ? '\\' : '/');
}

std::string CurrentDirectory() {
  std::vector<char> buf(256);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

uint16_t ChangeDirectory(const std::string& path) {
  if (path.empty()) return kErrPathNotFound;
  if (chdir(ResolveCase(path).c_str()) == 0) return 0;
  int err = errno;
  return err == ENOENT ? kErrPathNotFound : DosErrorFromErrno(err);
}

namespace {

uint16_t MakeDirectoryWithMode(const std::string& path, mode_t mode) {
  if (uint16_t injected = fault::Step(fault::Op::kMakeDir, path)) return injected;
  if (path.empty()) return kErrPathNotFound;
  const std::string resolved = ResolveCase(path);
  if (mkdir(resolved.c_str(), mode) == 0) {
    if (fault::Recording()) {
      fault::Change change;
      change.kind = fault::ChangeKind::kMakeDir;
      change.path = resolved;
      fault::Note(change);
    }
    return 0;
  }
  int err = errno;
  if (err == ENOENT) {
    NoteSystemError(err, kErrPathNotFound);
    return kErrPathNotFound;
  }
  if (err == EEXIST) {
    NoteSystemError(err, kErrAccessDenied);
    return kErrAccessDenied;  // what DOS answered for an existing one
  }
  return DosErrorFromErrno(err);
}

}  // namespace

uint16_t MakeDirectory(const std::string& path) { return MakeDirectoryWithMode(path, 0777); }

uint16_t MakePrivateDirectory(const std::string& path) {
  return MakeDirectoryWithMode(path, 0700);
}

uint16_t FindFileEntry(const std::string& path, DirEntry* entry) {
  const std::string full = ResolveCase(path);
  if (MakeEntry(full, full.substr(DirectoryPart(full).size()), entry) && (entry->attr & kAttrDirectory) == 0) return 0;
  NoteSystemError(ENOENT, kErrFileNotFound);
  return kErrFileNotFound;
}

std::string FullPath(const std::string& path) {
  std::string whole;
  if (path.empty() || !IsSeparator(path[0])) {
    whole = CurrentDirectory();
    whole.push_back('/');
  }
  whole += path;
  std::vector<std::string> out;
  for (const std::string& part : SplitComponents(whole)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(part);
  }
  std::string result;
  for (const std::string& part : out) {
    result.push_back('/');
    result += part;
  }
  if (result.empty()) return "/";
  if (!path.empty() && IsSeparator(path.back())) result.push_back('/');
  return result;
}

std::string ResolveCase(const std::string& path) {
  if (path.empty() || Exists(path)) return path;
  bool absolute = IsSeparator(path[0]);
  std::string result = absolute ? "/" : "";
  bool lookingUp = true;  // once a component is missing, the rest is as written
  bool first = true;
  for (const std::string& part : SplitComponents(path)) {
    std::string dir = result;
    if (!first && !(result.size() == 1 && absolute)) result.push_back('/');
    first = false;
    if (lookingUp && !Exists(result + part)) {
      std::string variant;
      if (FindCaseVariant(dir, part, &variant)) {
        result += variant;
        continue;
      }
      lookingUp = false;
    }
    result += part;
  }
  if (IsSeparator(path.back()) && !(result.size() == 1 && absolute)) result.push_back('/');
  return result;
}

}  // namespace platform
