#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

uint16_t MapErrno(int err, bool lockAttempt);

// The cause of the last failure, with the number it was answered with: the
// layer's errno, and like errno each thread's own.
thread_local int lastErrno = 0;
thread_local uint16_t lastCode = 0;
thread_local const char* lastText = nullptr;

// The cause that fits a number best when the failure recorded none.
int TypicalErrno(uint16_t code) {
  switch (code) {
    case kErrInvalidFunction:
      return ENOLCK;
    case kErrFileNotFound:
    case kErrPathNotFound:
    case kErrNoMoreFiles:
      return ENOENT;
    case kErrTooManyOpenFiles:
      return EMFILE;
    case kErrInvalidHandle:
      return EBADF;
    case kErrNoMemory:
      return ENOMEM;
    case kErrNotSameDevice:
      return EXDEV;
    case kErrLockViolation:
      return EAGAIN;
    case kErrFileExists:
      return EEXIST;
    case kErrReadPastEnd:
      return EIO;
    case kErrWriteFault:
      return ENOSPC;
    default:
      return EACCES;
  }
}

}  // namespace

void NoteSystemError(int err, uint16_t code) {
  lastErrno = err;
  lastCode = code;
  lastText = nullptr;
}

void NoteFailureText(const char* text, uint16_t code) {
  lastErrno = 0;
  lastCode = code;
  lastText = text;
}

Status StatusOf(uint16_t code, const std::string& file) {
  Status status;
  status.code = code;
  status.file = file;
  if (lastCode == code) {
    status.sysErrno = lastErrno;
    status.text = lastText;
  }
  return status;
}

std::string Status::Reason() const {
  if (text != nullptr) return text;
  if (code == kErrLockViolation) return "kept locked by another program for too long";
  return std::strerror(sysErrno != 0 ? sysErrno : TypicalErrno(code));
}

std::string ErrorReason(uint16_t code) { return StatusOf(code, std::string()).Reason(); }

void ClearLastError() { NoteSystemError(0, 0); }

std::string LastErrorReason() { return lastCode == 0 ? std::string() : ErrorReason(lastCode); }

bool IsLayerError(uint16_t code) {
  switch (code) {
    case kErrInvalidFunction:
    case kErrFileNotFound:
    case kErrPathNotFound:
    case kErrTooManyOpenFiles:
    case kErrAccessDenied:
    case kErrInvalidHandle:
    case kErrNoMemory:
    case kErrNotSameDevice:
    case kErrNoMoreFiles:
    case kErrLockViolation:
    case kErrFileExists:
    case kErrReadPastEnd:
    case kErrWriteFault:
      return true;
    default:
      return false;
  }
}

uint16_t DosErrorFromErrno(int err, bool lockAttempt) {
  const uint16_t code = MapErrno(err, lockAttempt);
  NoteSystemError(err, code);
  return code;
}

namespace {

uint16_t MapErrno(int err, bool lockAttempt) {
  if (lockAttempt) {
    switch (err) {
      case EAGAIN:
      case EACCES:  // some systems answer a held lock so
        return kErrLockViolation;
      case EINVAL:
      case ENOLCK:
      case EOPNOTSUPP:
        return kErrInvalidFunction;  // no lock support: callers treat as locked
      default:
        break;
    }
  }
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kErrAccessDenied;
    case EBADF:
      return kErrInvalidHandle;
    case ENOMEM:
      return kErrNoMemory;
    case EXDEV:
      return kErrNotSameDevice;
    case EEXIST:
      return kErrFileExists;
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EFBIG:
    case EPIPE:  // the reader of a FIFO went away
      return kErrWriteFault;
    default:
      return kErrAccessDenied;
  }
}

}  // namespace

const char* DosErrorText(uint16_t code) {
  switch (code) {
    case 0:
      return "no error";
    case kErrInvalidFunction:
      return "invalid function";
    case kErrFileNotFound:
      return "file not found";
    case kErrPathNotFound:
      return "path not found";
    case kErrTooManyOpenFiles:
      return "too many open files";
    case kErrAccessDenied:
      return "access denied";
    case kErrInvalidHandle:
      return "invalid handle";
    case kErrNoMemory:
      return "not enough memory";
    case kErrInvalidFormat:
      return "invalid format";
    case kErrInvalidData:
      return "invalid data";
    case kErrNotSameDevice:
      return "not same device";
    case kErrNoMoreFiles:
      return "no more files";
    case kErrLockViolation:
      return "lock violation";
    case kErrFileExists:
      return "file exists";
    case kErrReadPastEnd:
      return "disk read error";
    case kErrWriteFault:
      return "disk write error";
    default:
      return "unknown error";
  }
}

}  // namespace platform
