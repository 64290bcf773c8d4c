/*
 * Converts a configuration record between its fixed on-disk layout and a ConfigRecord. Decoding
 * and encoding share one table of offsets and mirror each other field by field. Decoding also
 * keeps the raw bytes as an image, which encoding lays down first and then writes the fields over.
 */
#include "report/config_record.h"

#include <algorithm>

#include "common/encoding.h"

namespace tarvo {
namespace {

// Field offsets and capacities of the on-disk record.
constexpr size_t kDescription = 0;
// A text field takes its capacity plus one byte for the length: the description has 78 characters,
// so the next field starts at 0 + 1 + 78 = 79. Moving or resizing a field shifts every offset
// after it.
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
// 1026 + 50 = 1076 bytes. This checks only where the last field ends, not the offsets before it.
static_assert(kReserved + 50 == kConfigRecordSize);

// Four numbers of two bytes each, in the order zone, net, node, point. An address thus fills 8
// bytes, as from 1009 to 1017.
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

// The caller must supply kConfigRecordSize readable bytes at b, as no length is passed or checked.
void DecodeConfigRecord(const uint8_t* b, ConfigRecord* r) {
  std::copy(b, b + kConfigRecordSize, r->image.begin());
  r->description = GetLengthPrefixed(b + kDescription, 78);
  r->zoneNumber = GetLengthPrefixed(b + kZoneNumber, 5);
  r->netNumber = GetLengthPrefixed(b + kNetNumber, 5);
  r->nodelistPath = GetLengthPrefixed(b + kNodelistPath, 79);
  r->topFile = GetLengthPrefixed(b + kTopFile, 79);
  r->newNodesFile = GetLengthPrefixed(b + kNewNodesFile, 79);
  r->deletedNodesFile = GetLengthPrefixed(b + kDeletedNodesFile, 79);
  r->downNodesFile = GetLengthPrefixed(b + kDownNodesFile, 79);
  r->changedNodesFile = GetLengthPrefixed(b + kChangedNodesFile, 79);
  r->bottomFile = GetLengthPrefixed(b + kBottomFile, 79);
  r->outputFile = GetLengthPrefixed(b + kOutputFile, 79);
  r->messageBase = GetLengthPrefixed(b + kMessageBase, 79);
  // The single-byte fields are taken as they are; a value out of range is not rejected here.
  r->messageFormat = b[kMessageFormat];
  r->messageType = b[kMessageType];
  r->messageFrom = GetLengthPrefixed(b + kMessageFrom, 36);
  r->messageTo = GetLengthPrefixed(b + kMessageTo, 36);
  r->messageSubject = GetLengthPrefixed(b + kMessageSubject, 70);
  r->originLine = GetLengthPrefixed(b + kOriginLine, 50);
  r->originAddress = GetAddress(b + kOriginAddress);
  r->destinationAddress = GetAddress(b + kDestinationAddress);
  r->sendMessage = b[kSendMessage];
  std::copy(b + kReserved, b + kReserved + 50, r->reserved.begin());
}

// Writes a full record, so b needs room for kConfigRecordSize bytes.
void EncodeConfigRecord(const ConfigRecord& r, uint8_t* b) {
  // The image has to go first: copied later, it would put the old values back over the fields.
  // Bytes that the writes below leave untouched keep what the image holds.
  std::copy(r.image.begin(), r.image.end(), b);
  // Each capacity here must equal the one used for the same field in DecodeConfigRecord, and agree
  // with the gap to the next offset.
  PutLengthPrefixed(b + kDescription, 78, r.description);
  PutLengthPrefixed(b + kZoneNumber, 5, r.zoneNumber);
  PutLengthPrefixed(b + kNetNumber, 5, r.netNumber);
  PutLengthPrefixed(b + kNodelistPath, 79, r.nodelistPath);
  PutLengthPrefixed(b + kTopFile, 79, r.topFile);
  PutLengthPrefixed(b + kNewNodesFile, 79, r.newNodesFile);
  PutLengthPrefixed(b + kDeletedNodesFile, 79, r.deletedNodesFile);
  PutLengthPrefixed(b + kDownNodesFile, 79, r.downNodesFile);
  PutLengthPrefixed(b + kChangedNodesFile, 79, r.changedNodesFile);
  PutLengthPrefixed(b + kBottomFile, 79, r.bottomFile);
  PutLengthPrefixed(b + kOutputFile, 79, r.outputFile);
  PutLengthPrefixed(b + kMessageBase, 79, r.messageBase);
  b[kMessageFormat] = r.messageFormat;
  b[kMessageType] = r.messageType;
  PutLengthPrefixed(b + kMessageFrom, 36, r.messageFrom);
  PutLengthPrefixed(b + kMessageTo, 36, r.messageTo);
  PutLengthPrefixed(b + kMessageSubject, 70, r.messageSubject);
  PutLengthPrefixed(b + kOriginLine, 50, r.originLine);
  PutAddress(b + kOriginAddress, r.originAddress);
  PutAddress(b + kDestinationAddress, r.destinationAddress);
  b[kSendMessage] = r.sendMessage;
  // The reserved member wins over the same bytes of the image, so a change made only in the
  // image's last 50 bytes is lost.
  std::copy(r.reserved.begin(), r.reserved.end(), b + kReserved);
}

}  // namespace tarvo
