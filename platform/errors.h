// DOS error numbers, the language every layer above speaks.
#ifndef TARVO_PLATFORM_ERRORS_H_
#define TARVO_PLATFORM_ERRORS_H_

#include <cstdint>
#include <string>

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

// Records errno err as the cause of a failure this layer answers with code
// (DosErrorFromErrno does it for every number it maps). The record is the
// layer's errno: one for each thread, and the only state of this layer
// that outlives a call, beside the test seams.
void NoteSystemError(int err, uint16_t code);
// Records the words for a failure that no errno names ("has a second hard
// link"); text must outlive the program (a literal).
void NoteFailureText(const char* text, uint16_t code);

// The system's own words for the last failure answered with code
// ("No such file or directory", "Permission denied"), for the reason part
// of a diagnostic. A failure with no cause of its own (an injected fault)
// gets the words of the cause that fits code best.
std::string ErrorReason(uint16_t code);

// For a step that answers no number of this layer (a message base's own
// codes): forget the last failure, and later ask for the words of one
// since, if any (empty when none).
void ClearLastError();
std::string LastErrorReason();
// What a failed step left, as a value that travels up with the number: the
// number it answered, the cause this layer recorded for it, and the file it
// worked on. code 0: nothing failed.
struct Status {
  uint16_t code = 0;
  int sysErrno = 0;            // the system's errno; 0 when none named it
  const char* text = nullptr;  // the words for a failure no errno names
  std::string file;
  bool ok() const { return code == 0; }
  // The words ErrorReason gives for the failure.
  std::string Reason() const;
};
// The failure just answered with code, on file, with the cause recorded
// for it (none when the record is of another failure).
Status StatusOf(uint16_t code, const std::string& file);

// Whether code is one of the numbers this layer answers.
bool IsLayerError(uint16_t code);

}  // namespace platform

#endif  // TARVO_PLATFORM_ERRORS_H_
