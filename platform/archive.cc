#include "platform/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

#include <cerrno>
#include <utility>

#include "platform/errors.h"
#include "platform/fault.h"
#include "platform/file.h"

namespace platform {
namespace {

// What libarchive is given at a time from the file.
constexpr uint32_t kBlockSize = 16384;
// What the members of an archive may declare together where passing over
// one means unpacking it: far beyond any archive of a nodelist, and still
// seconds of work, where a few bytes of bzip2 can stand for terabytes.
constexpr uint64_t kMaxUnpackedWalk = 256u << 20;

// The functions of libarchive used here. Each reader loads the library
// when it opens an archive, rather than the program at its start, and
// keeps its own hold on it; once loaded the library stays mapped until the
// process ends (RTLD_NODELETE), so the next reader only finds it again.
#define TARVO_ARCHIVE_FUNCTIONS(X)                                                             \
  X(archive_read_new) X(archive_read_free) X(archive_read_support_filter_gzip)                 \
  X(archive_read_support_filter_bzip2) X(archive_read_support_filter_xz)                       \
  X(archive_read_support_format_zip) X(archive_read_support_format_lha)                        \
  X(archive_read_support_format_rar) X(archive_read_support_format_rar5)                       \
  X(archive_read_support_format_7zip) X(archive_read_support_format_tar)                       \
  X(archive_read_support_format_raw) X(archive_read_set_callback_data)                         \
  X(archive_read_set_read_callback) X(archive_read_set_seek_callback) X(archive_read_open1)    \
  X(archive_read_next_header) X(archive_read_data) X(archive_format) X(archive_filter_code)    \
  X(archive_set_error) X(archive_entry_pathname) X(archive_entry_filetype)                    \
  X(archive_entry_size) X(archive_entry_size_is_set)

struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};

struct Library {
#define TARVO_POINTER(name) decltype(&::name) name = nullptr;
  TARVO_ARCHIVE_FUNCTIONS(TARVO_POINTER)
#undef TARVO_POINTER
  bool complete = false;  // the library and every function were found
  std::unique_ptr<void, LibraryCloser> handle;
};

Library Load() {
  Library library;
  library.handle.reset(dlopen(TARVO_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
  if (library.handle == nullptr) return library;
  bool complete = true;
#define TARVO_RESOLVE(name)                                                                     \
  library.name = reinterpret_cast<decltype(&::name)>(dlsym(library.handle.get(), #name)); \
  complete = complete && library.name != nullptr;
  TARVO_ARCHIVE_FUNCTIONS(TARVO_RESOLVE)
#undef TARVO_RESOLVE
  library.complete = complete;
  return library;
}

// The kinds read here and nothing else: no external programs, no formats
// beyond what nodelists are shipped in.
void SupportKinds(const Library& lib, struct archive* a) {
  lib.archive_read_support_filter_gzip(a);
  lib.archive_read_support_filter_bzip2(a);
  lib.archive_read_support_filter_xz(a);
  lib.archive_read_support_format_zip(a);
  lib.archive_read_support_format_lha(a);
  lib.archive_read_support_format_rar(a);
  lib.archive_read_support_format_rar5(a);
  lib.archive_read_support_format_7zip(a);
  lib.archive_read_support_format_tar(a);
  // A file packed by gzip, bzip2 or xz alone, with no archive inside.
  lib.archive_read_support_format_raw(a);
}

// Whether going on to the next member unpacks the rest of this one: in a
// compressed tar, and in the solid blocks of 7-Zip and RAR. ZIP and LHA
// seek past a member, and a packed single file has no next one.
bool UnpacksToSkip(const Library& lib, struct archive* a) {
  const int format = lib.archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
  if (format == ARCHIVE_FORMAT_RAW) return false;
  return lib.archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE || format == ARCHIVE_FORMAT_7ZIP ||
         format == ARCHIVE_FORMAT_RAR || format == ARCHIVE_FORMAT_RAR_V5;
}

}  // namespace

bool ArchiveReader::Available() { return Load().complete; }

uint64_t ArchiveReader::UnpackedBytes() { return fault::UnpackedBytes(); }

struct ArchiveReader::State {
  Library lib;  // first: the archive is freed before the library goes
  struct archive* archive = nullptr;
  File file;
  std::unique_ptr<char[]> block;
  uint64_t size = 0;       // the archive's bytes end here, whatever the file does
  uint16_t fileError = 0;  // the file layer's answer behind a failed callback
  bool checkedKind = false;
  bool packedFile = false;  // a single packed file: one member, nothing after it
  uint64_t declared = 0;  // the sizes of the members so far, where UnpacksToSkip

  // libarchive asks for the archive's bytes through these.
  static la_ssize_t Read(struct archive* a, void* data, const void** buffer) {
    State* s = static_cast<State*>(data);
    uint32_t got = 0;
    uint32_t position = 0;
    uint16_t rc = FilePosition(s->file.handle(), &position);
    const uint64_t left = rc == 0 && position < s->size ? s->size - position : 0;
    const uint32_t asked = left < kBlockSize ? static_cast<uint32_t>(left) : kBlockSize;
    if (rc == 0 && asked > 0) rc = ReadFile(s->file.handle(), s->block.get(), asked, &got);
    if (rc != 0) {
      s->fileError = rc;
      s->lib.archive_set_error(a, EIO, "read failed");
      return -1;
    }
    *buffer = s->block.get();
    return static_cast<la_ssize_t>(got);
  }

  static la_int64_t Seek(struct archive*, void* data, la_int64_t offset, int whence) {
    State* s = static_cast<State*>(data);
    uint32_t base = 0;
    uint16_t rc = 0;
    if (whence == SEEK_CUR) rc = FilePosition(s->file.handle(), &base);
    if (whence == SEEK_END) base = static_cast<uint32_t>(s->size);
    if (rc != 0) {
      s->fileError = rc;
      return ARCHIVE_FATAL;
    }
    // Our files end below 4 GB; a damaged offset goes nowhere.
    constexpr la_int64_t kLimit = UINT32_MAX;
    if (offset < -kLimit || offset > kLimit) return ARCHIVE_FATAL;
    const la_int64_t target = static_cast<la_int64_t>(base) + offset;
    if (target < 0 || target > kLimit) return ARCHIVE_FATAL;
    rc = SeekFile(s->file.handle(), static_cast<uint32_t>(target));
    if (rc != 0) {
      s->fileError = rc;
      return ARCHIVE_FATAL;
    }
    return target;
  }

  uint16_t Failure() const { return fileError != 0 ? fileError : kErrInvalidData; }
};

ArchiveReader::ArchiveReader() = default;
ArchiveReader::~ArchiveReader() { Close(); }

uint16_t ArchiveReader::Open(const std::string& path) {
  File file;
  uint16_t rc = OpenRegularFile(path, &file);
  uint32_t size = 0;
  if (rc == 0) rc = FileSize(file.handle(), &size);
  if (rc != 0) return rc;
  return Open(std::move(file), size);
}

uint16_t ArchiveReader::Open(File file, uint64_t size) {
  Close();
  Library library = Load();
  if (!library.complete) return kErrInvalidFunction;
  auto state = std::make_unique<State>();
  state->lib = std::move(library);
  const Library* lib = &state->lib;
  state->file = std::move(file);
  // Our files end below 4 GB (the seeks work in 32 bits).
  state->size = size < UINT32_MAX ? size : UINT32_MAX;
  uint16_t rc = 0;
  state->block = std::make_unique_for_overwrite<char[]>(kBlockSize);
  state->archive = lib->archive_read_new();
  if (state->archive == nullptr) return kErrNoMemory;
  state_ = std::move(state);
  struct archive* a = state_->archive;
  SupportKinds(*lib, a);
  lib->archive_read_set_callback_data(a, state_.get());
  lib->archive_read_set_read_callback(a, &State::Read);
  lib->archive_read_set_seek_callback(a, &State::Seek);
  if (lib->archive_read_open1(a) != ARCHIVE_OK) {
    rc = state_->Failure();
    Close();
    return rc;
  }
  return 0;
}

uint16_t ArchiveReader::NextMember(ArchiveMember* member) {
  *member = ArchiveMember();
  if (state_ == nullptr) return kErrInvalidHandle;
  const Library& lib = state_->lib;
  struct archive* a = state_->archive;
  // Past the one member of a packed file there is nothing to look for, and
  // looking would unpack the member whole.
  if (state_->packedFile) return kErrNoMoreFiles;
  struct archive_entry* entry = nullptr;
  const int r = lib.archive_read_next_header(a, &entry);
  if (r == ARCHIVE_EOF) return kErrNoMoreFiles;
  // A warning (a name in another character set, say) still gives the member.
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return state_->Failure();
  if (!state_->checkedKind) {
    // The raw reader takes any file; it stands for a packed single file
    // only when a decompressor found one.
    state_->checkedKind = true;
    if ((lib.archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW &&
        lib.archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE) {
      return kErrInvalidFormat;
    }
  }
  state_->packedFile = (lib.archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW;
  if (UnpacksToSkip(lib, a) && lib.archive_entry_size_is_set(entry) != 0) {
    const la_int64_t size = lib.archive_entry_size(entry);
    if (size < 0 || static_cast<uint64_t>(size) > kMaxUnpackedWalk - state_->declared) {
      return kErrInvalidData;
    }
    state_->declared += static_cast<uint64_t>(size);
  }
  const char* name = lib.archive_entry_pathname(entry);
  member->name = name != nullptr ? name : "";
  member->isFile = lib.archive_entry_filetype(entry) == AE_IFREG;
  return 0;
}

bool ArchiveReader::PassingOverUnpacks() const {
  return state_ != nullptr && UnpacksToSkip(state_->lib, state_->archive);
}

uint16_t ArchiveReader::ReadData(void* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  if (state_ == nullptr) return kErrInvalidHandle;
  auto* p = static_cast<char*>(buffer);
  while (*got < count) {
    const la_ssize_t n = state_->lib.archive_read_data(state_->archive, p + *got, count - *got);
    if (n < 0) return state_->Failure();
    if (n == 0) break;
    *got += static_cast<uint32_t>(n);
  }
  fault::NoteUnpacked(*got);
  return 0;
}

uint16_t ArchiveReader::Close() {
  if (state_ == nullptr) return 0;
  if (state_->archive != nullptr) state_->lib.archive_read_free(state_->archive);
  const uint16_t rc = state_->file.Close();
  state_.reset();
  return rc;
}

}  // namespace platform
