// DOS error numbers, the language every layer above speaks.
#ifndef TARVO_PLATFORM_ERRORS_H_
#define TARVO_PLATFORM_ERRORS_H_

#include <cstdint>

namespace platform {

constexpr uint16_t kErrInvalidFunction = 1;
constexpr uint16_t kErrFileNotFound = 2;
constexpr uint16_t kErrPathNotFound = 3;
constexpr uint16_t kErrTooManyOpenFiles = 4;
constexpr uint16_t kErrAccessDenied = 5;
constexpr uint16_t kErrInvalidHandle = 6;
constexpr uint16_t kErrNoMemory = 8;
constexpr uint16_t kErrInvalidFormat = 11;
constexpr uint16_t kErrInvalidData = 13;
constexpr uint16_t kErrNotSameDevice = 17;
constexpr uint16_t kErrNoMoreFiles = 18;
constexpr uint16_t kErrLockViolation = 33;
constexpr uint16_t kErrFileExists = 80;
constexpr uint16_t kErrReadPastEnd = 100;
constexpr uint16_t kErrWriteFault = 101;

// errno to a DOS number. A failed lock passes lockAttempt so EAGAIN maps to 33.
uint16_t DosErrorFromErrno(int err, bool lockAttempt = false);

// A short English meaning for diagnostics ("file not found").
const char* DosErrorText(uint16_t code);

}  // namespace platform

#endif  // TARVO_PLATFORM_ERRORS_H_
