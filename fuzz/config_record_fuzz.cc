// Fuzz harness: the configuration record decoder. The input, cut or padded
// with zeros to the record's size, is decoded; the record encoded again
// must decode to the same fields, and encoding is stable from then on, so
// a record the setup program saves unchanged comes back as it was read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config_record.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

bool SameFields(const tarvo::ConfigRecord& a, const tarvo::ConfigRecord& b) {
  return a.description == b.description && a.zoneNumber == b.zoneNumber &&
         a.netNumber == b.netNumber && a.nodelistPath == b.nodelistPath &&
         a.topFile == b.topFile && a.newNodesFile == b.newNodesFile &&
         a.deletedNodesFile == b.deletedNodesFile && a.downNodesFile == b.downNodesFile &&
         a.changedNodesFile == b.changedNodesFile && a.bottomFile == b.bottomFile &&
         a.outputFile == b.outputFile && a.messageBase == b.messageBase &&
         a.messageFormat == b.messageFormat && a.messageType == b.messageType &&
         a.messageFrom == b.messageFrom && a.messageTo == b.messageTo &&
         a.messageSubject == b.messageSubject && a.originLine == b.originLine &&
         a.originAddress == b.originAddress && a.destinationAddress == b.destinationAddress &&
         a.sendMessage == b.sendMessage && a.reserved == b.reserved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t bytes[tarvo::kConfigRecordSize] = {};
  if (size > 0) std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);

  tarvo::ConfigRecord record;
  tarvo::DecodeConfigRecord(bytes, &record);
  uint8_t encoded[tarvo::kConfigRecordSize];
  tarvo::EncodeConfigRecord(record, encoded);

  tarvo::ConfigRecord again;
  tarvo::DecodeConfigRecord(encoded, &again);
  if (!SameFields(record, again)) Fault("an encoded record decodes to other fields");
  uint8_t encodedAgain[tarvo::kConfigRecordSize];
  tarvo::EncodeConfigRecord(again, encodedAgain);
  if (std::memcmp(encoded, encodedAgain, sizeof encoded) != 0) {
    Fault("encoding a decoded record changes it again");
  }
  return 0;
}
