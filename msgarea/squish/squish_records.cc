#include "msgarea/squish/squish_records.h"

#include "common/encoding.h"

namespace tarvo {

void EncodeBaseHeader(const SquishBaseHeader& h, uint8_t* out) {
  PutU16(out + kBhHeaderLength, h.headerLength);
  PutS32(out + kBhMessageCount, h.messageCount);
  PutS32(out + kBhHighestMessage, h.highestMessage);
  PutS32(out + kBhSkipCount, h.skipCount);
  PutU32(out + kBhHighWater, h.highWater);
  PutS32(out + kBhNextUmsgid, h.nextUmsgid);
  PutFixed(out + kBhBaseName, kBhBaseNameSize, h.baseName);
  PutU32(out + kBhFirstFrame, h.firstFrame);
  PutU32(out + kBhLastFrame, h.lastFrame);
  PutU32(out + kBhFirstFree, h.firstFree);
  PutU32(out + kBhLastFree, h.lastFree);
  PutU32(out + kBhEndOfData, h.endOfData);
  PutS32(out + kBhMaxMessages, h.maxMessages);
  PutU16(out + kBhKeepDays, h.keepDays);
  PutU16(out + kBhFrameHeaderLength, h.frameHeaderLength);
}

SquishBaseHeader DecodeBaseHeader(const uint8_t* in) {
  SquishBaseHeader h;
  h.headerLength = GetU16(in + kBhHeaderLength);
  h.messageCount = GetS32(in + kBhMessageCount);
  h.highestMessage = GetS32(in + kBhHighestMessage);
  h.skipCount = GetS32(in + kBhSkipCount);
  h.highWater = GetU32(in + kBhHighWater);
  h.nextUmsgid = GetS32(in + kBhNextUmsgid);
  h.baseName = GetFixed(in + kBhBaseName, kBhBaseNameSize);
  h.firstFrame = GetU32(in + kBhFirstFrame);
  h.lastFrame = GetU32(in + kBhLastFrame);
  h.firstFree = GetU32(in + kBhFirstFree);
  h.lastFree = GetU32(in + kBhLastFree);
  h.endOfData = GetU32(in + kBhEndOfData);
  h.maxMessages = GetS32(in + kBhMaxMessages);
  h.keepDays = GetU16(in + kBhKeepDays);
  h.frameHeaderLength = GetU16(in + kBhFrameHeaderLength);
  return h;
}

void EncodeFrameHeader(const SquishFrameHeader& h, uint8_t* out) {
  PutU32(out + 0, h.id);
  PutU32(out + 4, h.nextFrame);
  PutU32(out + 8, h.prevFrame);
  PutU32(out + 12, h.frameLength);
  PutU32(out + 16, h.messageLength);
  PutU32(out + 20, h.controlLength);
  PutU16(out + 24, h.frameType);
  PutU16(out + 26, h.reserved);
}

SquishFrameHeader DecodeFrameHeader(const uint8_t* in) {
  SquishFrameHeader h;
  h.id = GetU32(in + 0);
  h.nextFrame = GetU32(in + 4);
  h.prevFrame = GetU32(in + 8);
  h.frameLength = GetU32(in + 12);
  h.messageLength = GetU32(in + 16);
  h.controlLength = GetU32(in + 20);
  h.frameType = GetU16(in + 24);
  h.reserved = GetU16(in + 26);
  return h;
}

void EncodeSquishAddress(const FidoAddress& a, uint8_t* out) {
  PutS16(out + 0, a.zone);
  PutS16(out + 2, a.net);
  PutS16(out + 4, a.node);
  PutS16(out + 6, a.point);
}

FidoAddress DecodeSquishAddress(const uint8_t* in) {
  FidoAddress a;
  a.zone = GetS16(in + 0);
  a.net = GetS16(in + 2);
  a.node = GetS16(in + 4);
  a.point = GetS16(in + 6);
  return a;
}

void EncodeXmsg(const SquishXmsg& x, uint8_t* out) {
  PutU32(out + kXmAttributes, x.attributes);
  PutFixed(out + kXmFrom, kXmNameSize, x.from);
  PutFixed(out + kXmTo, kXmNameSize, x.to);
  PutFixed(out + kXmSubject, kXmSubjectSize, x.subject);
  EncodeSquishAddress(x.origAddress, out + kXmOrigAddress);
  EncodeSquishAddress(x.destAddress, out + kXmDestAddress);
  PutSquishDate(out + kXmDateWritten, x.dateWritten);
  PutSquishDate(out + kXmDateArrived, x.dateArrived);
  PutS16(out + kXmUtcOffset, x.utcOffset);
  PutS32(out + kXmReplyTo, x.replyTo);
  for (size_t i = 0; i < x.replies.size(); ++i) PutS32(out + kXmFirstReply + 4 * i, x.replies[i]);
  PutU32(out + kXmUmsgid, x.umsgid);
  PutFixed(out + kXmDateText, kXmDateTextSize, x.dateText);
}

SquishXmsg DecodeXmsg(const uint8_t* in) {
  SquishXmsg x;
  x.attributes = GetU32(in + kXmAttributes);
  x.from = GetFixed(in + kXmFrom, kXmNameSize);
  x.to = GetFixed(in + kXmTo, kXmNameSize);
  x.subject = GetFixed(in + kXmSubject, kXmSubjectSize);
  x.origAddress = DecodeSquishAddress(in + kXmOrigAddress);
  x.destAddress = DecodeSquishAddress(in + kXmDestAddress);
  x.dateWritten = GetSquishDate(in + kXmDateWritten);
  x.dateArrived = GetSquishDate(in + kXmDateArrived);
  x.utcOffset = GetS16(in + kXmUtcOffset);
  x.replyTo = GetS32(in + kXmReplyTo);
  for (size_t i = 0; i < x.replies.size(); ++i) x.replies[i] = GetS32(in + kXmFirstReply + 4 * i);
  x.umsgid = GetU32(in + kXmUmsgid);
  x.dateText = GetFixed(in + kXmDateText, kXmDateTextSize);
  return x;
}

void EncodeIndexEntry(const SquishIndexEntry& e, uint8_t* out) {
  PutU32(out + 0, e.frameOffset);
  PutS32(out + 4, e.umsgid);
  PutU32(out + 8, e.hash);
}

SquishIndexEntry DecodeIndexEntry(const uint8_t* in) {
  SquishIndexEntry e;
  e.frameOffset = GetU32(in + 0);
  e.umsgid = GetS32(in + 4);
  e.hash = GetU32(in + 8);
  return e;
}

}  // namespace tarvo
