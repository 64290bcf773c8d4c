#include "platform/errors.h"

#include <cerrno>

namespace platform {

uint16_t DosErrorFromErrno(int err, bool lockAttempt) {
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
