// Fuzz harness: a Squish base made of the input, read and changed through
// the area factory. Input: one byte of walk flags, then .SQD, .SQI and .SQL
// as length-prefixed parts; a part the input does not reach is a missing
// file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "msgarea/area_factory.h"
#include "msgarea/area_fuzz_util.h"
#include "msgarea/squish/squish_records.h"

namespace {

// The base header of an empty base: header length 256, frame header
// length 28, next message number 1, data ending behind the header.
std::vector<uint8_t> SoundHeader() {
  std::vector<uint8_t> h(tarvo::kSquishHeaderSize, 0);
  tarvo::EncodeBaseHeader(tarvo::SquishBaseHeader(), h.data());
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvo::PartReader input(data, size);
  const uint8_t flags = input.Byte();
  tarvo::Sandbox sandbox;
  // The header lengths are shared by every Squish area of the process and
  // taken from the last base opened (a base created takes them too): an
  // empty base written here with the standard lengths, opened first, gives
  // each input the same start, whatever the inputs before it held.
  {
    sandbox.Write("sound.sqd", SoundHeader());
    sandbox.Write("sound.sqi", {});
    std::unique_ptr<tarvo::MessageArea> sound;
    if (tarvo::MakeArea(sound, "Ssound")) sound->OpenArea();
  }
  std::vector<uint8_t> bytes;
  for (const char* name : {"b.sqd", "b.sqi", "b.sql"}) {
    if (!input.Part(&bytes)) break;
    sandbox.Write(name, bytes);
  }
  tarvo::WalkArea("Sb", flags, size);
  return 0;
}
