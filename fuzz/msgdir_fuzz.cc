// Fuzz harness: a *.MSG directory made of the input, read and changed
// through the area factory. Input: one byte of walk flags, then files, each
// a 16-bit name code and a length-prefixed part. Code 0 is lastread.nx;
// any other names the message file of its low 15 bits, N.MSG with the top
// bit set and N.msg without.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/area_fuzz_util.h"

namespace {

// More files only make each run slower, not the directory stranger.
constexpr int kMaxFiles = 64;

std::string FileName(uint16_t code) {
  if (code == 0) return "lastread.nx";
  return std::to_string(code & 0x7FFF) + ((code & 0x8000) != 0 ? ".MSG" : ".msg");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvo::PartReader input(data, size);
  const uint8_t flags = input.Byte();
  tarvo::Sandbox sandbox;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < kMaxFiles && !input.AtEnd(); ++i) {
    const std::string name = FileName(input.U16());
    if (!input.Part(&bytes)) break;
    sandbox.Write(name, bytes);
  }
  tarvo::WalkArea("F" + sandbox.path(), flags, size);
  return 0;
}
