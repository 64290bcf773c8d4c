#include "platform/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file.h"

namespace platform {
namespace {

// What libarchive is given at a time from the file.
constexpr uint32_t kBlockSize = 16384;

// The kinds read here and nothing else: no external programs, no formats
// beyond what nodelists are shipped in.
void SupportKinds(struct archive* a) {
  archive_read_support_filter_gzip(a);
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_xz(a);
  archive_read_support_format_zip(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_tar(a);
  // A file packed by gzip, bzip2 or xz alone, with no archive inside.
  archive_read_support_format_raw(a);
}

}  // namespace

struct ArchiveReader::State {
  struct archive* archive = nullptr;
  Handle handle = kNoHandle;
  std::unique_ptr<char[]> block;
  uint16_t fileError = 0;  // the file layer's answer behind a failed callback
  bool checkedKind = false;

  // libarchive asks for the archive's bytes through these.
  static la_ssize_t Read(struct archive* a, void* data, const void** buffer) {
    State* s = static_cast<State*>(data);
    uint32_t got = 0;
    const uint16_t rc = ReadFile(s->handle, s->block.get(), kBlockSize, &got);
    if (rc != 0) {
      s->fileError = rc;
      archive_set_error(a, EIO, "read failed");
      return -1;
    }
    *buffer = s->block.get();
    return static_cast<la_ssize_t>(got);
  }

  static la_int64_t Seek(struct archive*, void* data, la_int64_t offset, int whence) {
    State* s = static_cast<State*>(data);
    uint32_t base = 0;
    uint16_t rc = 0;
    if (whence == SEEK_CUR) rc = FilePosition(s->handle, &base);
    if (whence == SEEK_END) rc = FileSize(s->handle, &base);
    if (rc != 0) {
      s->fileError = rc;
      return ARCHIVE_FATAL;
    }
    // Our files end below 4 GB; a damaged offset goes nowhere.
    constexpr la_int64_t kLimit = UINT32_MAX;
    if (offset < -kLimit || offset > kLimit) return ARCHIVE_FATAL;
    const la_int64_t target = static_cast<la_int64_t>(base) + offset;
    if (target < 0 || target > kLimit) return ARCHIVE_FATAL;
    rc = SeekFile(s->handle, static_cast<uint32_t>(target));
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
  Close();
  auto state = std::make_unique<State>();
  uint16_t rc = OpenFile(path, Access::kRead, &state->handle);
  if (rc != 0) return rc;
  state->block = std::make_unique_for_overwrite<char[]>(kBlockSize);
  state->archive = archive_read_new();
  if (state->archive == nullptr) {
    CloseFile(state->handle);
    return kErrNoMemory;
  }
  state_ = std::move(state);
  struct archive* a = state_->archive;
  SupportKinds(a);
  archive_read_set_callback_data(a, state_.get());
  archive_read_set_read_callback(a, &State::Read);
  archive_read_set_seek_callback(a, &State::Seek);
  if (archive_read_open1(a) != ARCHIVE_OK) {
    rc = state_->Failure();
    Close();
    return rc;
  }
  return 0;
}

uint16_t ArchiveReader::NextMember(ArchiveMember* member) {
  *member = ArchiveMember();
  if (state_ == nullptr) return kErrInvalidHandle;
  struct archive* a = state_->archive;
  struct archive_entry* entry = nullptr;
  const int r = archive_read_next_header(a, &entry);
  if (r == ARCHIVE_EOF) return kErrNoMoreFiles;
  // A warning (a name in another character set, say) still gives the member.
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return state_->Failure();
  if (!state_->checkedKind) {
    // The raw reader takes any file; it stands for a packed single file
    // only when a decompressor found one.
    state_->checkedKind = true;
    if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW &&
        archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE) {
      return kErrInvalidFormat;
    }
  }
  const char* name = archive_entry_pathname(entry);
  member->name = name != nullptr ? name : "";
  member->isFile = archive_entry_filetype(entry) == AE_IFREG;
  return 0;
}

uint16_t ArchiveReader::ReadData(void* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  if (state_ == nullptr) return kErrInvalidHandle;
  auto* p = static_cast<char*>(buffer);
  while (*got < count) {
    const la_ssize_t n = archive_read_data(state_->archive, p + *got, count - *got);
    if (n < 0) return state_->Failure();
    if (n == 0) break;
    *got += static_cast<uint32_t>(n);
  }
  return 0;
}

uint16_t ArchiveReader::Close() {
  if (state_ == nullptr) return 0;
  archive_read_free(state_->archive);
  const uint16_t rc = CloseFile(state_->handle);
  state_.reset();
  return rc;
}

}  // namespace platform
