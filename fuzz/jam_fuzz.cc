// Fuzz harness: a JAM base made of the input, read and changed through the
// area factory. Input: one byte of walk flags, then .JHR, .JDT, .JDX and
// .JLR as length-prefixed parts; a part the input does not reach is a
// missing file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "testing/area_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvo::PartReader input(data, size);
  const uint8_t flags = input.Byte();
  tarvo::Sandbox sandbox;
  std::vector<uint8_t> bytes;
  for (const char* name : {"b.jhr", "b.jdt", "b.jdx", "b.jlr"}) {
    if (!input.Part(&bytes)) break;
    sandbox.Write(name, bytes);
  }
  tarvo::WalkArea("Jb", flags, size);
  return 0;
}
