#include "config/config_record.h"

#include <algorithm>

#include "common/encoding.h"

namespace tarvo {
namespace {

// Field offsets and capacities of the on-disk record.
constexpr size_t kDescription = 0;
constexpr size_t kZoneNumber = 79;
constexpr size_t kNetNumber = 85;
constexpr size_t kNodelistPath = 91;
constexpr size_t kTopFile = 171;
constexpr size_t kNewNodesFile = 251;
constexpr size_t kDeletedNodesFile = 331;
constexpr size_t kDownNodesFile = 411;
constexpr size_t kChangedNodesFile = 491;
constexpr size_t kBottomFile = 571;
constexpr size_t kOutputFile = 651;
constexpr size_t kMessageBase = 731;
constexpr size_t kMessageFormat = 811;
constexpr size_t kMessageType = 812;
constexpr size_t kMessageFrom = 813;
constexpr size_t kMessageTo = 850;
constexpr size_t kMessageSubject = 887;
constexpr size_t kOriginLine = 958;
constexpr size_t kOriginAddress = 1009;
constexpr size_t kDestinationAddress = 1017;
constexpr size_t kSendMessage = 1025;
constexpr size_t kReserved = 1026;
static_assert(kReserved + 50 == kConfigRecordSize);

FidoAddress GetAddress(const uint8_t* p) {
  FidoAddress a;
  a.zone = GetS16(p);
  a.net = GetS16(p + 2);
  a.node = GetS16(p + 4);
  a.point = GetS16(p + 6);
  return a;
}

void PutAddress(uint8_t* p, const FidoAddress& a) {
  PutS16(p, a.zone);
  PutS16(p + 2, a.net);
  PutS16(p + 4, a.node);
  PutS16(p + 6, a.point);
}

}  // namespace

void DecodeConfigRecord(const uint8_t* b, ConfigRecord* r) {
  std::copy(b, b + kConfigRecordSize, r->image.begin());
  r->description = GetLengthPrefixed(b + kDescription, kDescriptionMax);
  r->zoneNumber = GetLengthPrefixed(b + kZoneNumber, kNumberTextMax);
  r->netNumber = GetLengthPrefixed(b + kNetNumber, kNumberTextMax);
  r->nodelistPath = GetLengthPrefixed(b + kNodelistPath, kPathMax);
  r->topFile = GetLengthPrefixed(b + kTopFile, kPathMax);
  r->newNodesFile = GetLengthPrefixed(b + kNewNodesFile, kPathMax);
  r->deletedNodesFile = GetLengthPrefixed(b + kDeletedNodesFile, kPathMax);
  r->downNodesFile = GetLengthPrefixed(b + kDownNodesFile, kPathMax);
  r->changedNodesFile = GetLengthPrefixed(b + kChangedNodesFile, kPathMax);
  r->bottomFile = GetLengthPrefixed(b + kBottomFile, kPathMax);
  r->outputFile = GetLengthPrefixed(b + kOutputFile, kPathMax);
  r->messageBase = GetLengthPrefixed(b + kMessageBase, kPathMax);
  r->messageFormat = b[kMessageFormat];
  r->messageType = b[kMessageType];
  r->messageFrom = GetLengthPrefixed(b + kMessageFrom, kNameMax);
  r->messageTo = GetLengthPrefixed(b + kMessageTo, kNameMax);
  r->messageSubject = GetLengthPrefixed(b + kMessageSubject, kSubjectMax);
  r->originLine = GetLengthPrefixed(b + kOriginLine, kOriginLineMax);
  r->originAddress = GetAddress(b + kOriginAddress);
  r->destinationAddress = GetAddress(b + kDestinationAddress);
  r->sendMessage = b[kSendMessage];
  std::copy(b + kReserved, b + kReserved + 50, r->reserved.begin());
}

void EncodeConfigRecord(const ConfigRecord& r, uint8_t* b) {
  std::copy(r.image.begin(), r.image.end(), b);
  PutLengthPrefixed(b + kDescription, kDescriptionMax, r.description);
  PutLengthPrefixed(b + kZoneNumber, kNumberTextMax, r.zoneNumber);
  PutLengthPrefixed(b + kNetNumber, kNumberTextMax, r.netNumber);
  PutLengthPrefixed(b + kNodelistPath, kPathMax, r.nodelistPath);
  PutLengthPrefixed(b + kTopFile, kPathMax, r.topFile);
  PutLengthPrefixed(b + kNewNodesFile, kPathMax, r.newNodesFile);
  PutLengthPrefixed(b + kDeletedNodesFile, kPathMax, r.deletedNodesFile);
  PutLengthPrefixed(b + kDownNodesFile, kPathMax, r.downNodesFile);
  PutLengthPrefixed(b + kChangedNodesFile, kPathMax, r.changedNodesFile);
  PutLengthPrefixed(b + kBottomFile, kPathMax, r.bottomFile);
  PutLengthPrefixed(b + kOutputFile, kPathMax, r.outputFile);
  PutLengthPrefixed(b + kMessageBase, kPathMax, r.messageBase);
  b[kMessageFormat] = r.messageFormat;
  b[kMessageType] = r.messageType;
  PutLengthPrefixed(b + kMessageFrom, kNameMax, r.messageFrom);
  PutLengthPrefixed(b + kMessageTo, kNameMax, r.messageTo);
  PutLengthPrefixed(b + kMessageSubject, kSubjectMax, r.messageSubject);
  PutLengthPrefixed(b + kOriginLine, kOriginLineMax, r.originLine);
  PutAddress(b + kOriginAddress, r.originAddress);
  PutAddress(b + kDestinationAddress, r.destinationAddress);
  b[kSendMessage] = r.sendMessage;
  std::copy(r.reserved.begin(), r.reserved.end(), b + kReserved);
}

}  // namespace tarvo
