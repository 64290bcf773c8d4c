// Fuzz harness: a Squish base made of the input, read and changed through
// the area factory. Input: one byte of walk flags, then .SQD, .SQI and .SQL
// as length-prefixed parts; a part the input does not reach is a missing
// file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "testing/area_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvo::PartReader input(data, size);
  const uint8_t flags = input.Byte();
  tarvo::Sandbox sandbox;
  // Each base keeps the header lengths it was opened with: an input
  // starts from nothing that an earlier one held.
  std::vector<uint8_t> bytes;
  for (const char* name : {"b.sqd", "b.sqi", "b.sql"}) {
    if (!input.Part(&bytes)) break;
    sandbox.Write(name, bytes);
  }
  tarvo::WalkArea("Sb", flags, size);
  return 0;
}
