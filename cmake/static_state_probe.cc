// What the check of state kept between calls (check_static_state.cmake)
// must find, in each way the source can spell it; its test expects every
// one of them named. Never linked into anything.
#include <cstdint>
#include <string>

namespace tarvo {
namespace {
int probeCounter = 0;  // namespace scope, zero: .bss
}  // namespace

uint8_t probeMode = 0x42;  // namespace scope, initialised: .data

struct ProbeHolder {
  static std::string probeMember;  // a static member
};
std::string ProbeHolder::probeMember;

thread_local int probeThreadCode = 0;

int ProbeNext() {
  static int probeCalls = 0;  // a static inside a function
  ++probeThreadCode;
  ProbeHolder::probeMember += 'x';
  return ++probeCalls + ++probeCounter + probeMode;
}

// A constant is no state: never named.
constexpr int kProbeConstant = 7;
const char* const kProbeNames[] = {"a", "b"};
int ProbeConstant() { return kProbeConstant + kProbeNames[1][0]; }

}  // namespace tarvo
