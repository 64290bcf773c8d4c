#include "msgarea/jam/jam_records.h"

#include <algorithm>

#include "common/encoding.h"

namespace tarvo {

void DecodeBaseHeader(const uint8_t* p, JamBaseHeader* h) {
  std::copy(p, p + 4, h->signature.begin());
  h->dateCreated = GetU32(p + 4);
  h->modCounter = GetU32(p + 8);
  h->activeMsgs = GetU32(p + 12);
  h->passwordCrc = GetU32(p + 16);
  h->baseMsgNum = GetU32(p + 20);
  std::copy(p + 24, p + kJamBaseHeaderSize, h->reserved.begin());
}

void EncodeBaseHeader(const JamBaseHeader& h, uint8_t* p) {
  std::copy(h.signature.begin(), h.signature.end(), p);
  PutU32(p + 4, h.dateCreated);
  PutU32(p + 8, h.modCounter);
  PutU32(p + 12, h.activeMsgs);
  PutU32(p + 16, h.passwordCrc);
  PutU32(p + 20, h.baseMsgNum);
  std::copy(h.reserved.begin(), h.reserved.end(), p + 24);
}

void DecodeMsgHeader(const uint8_t* p, JamMsgHeader* h) {
  std::copy(p, p + 4, h->signature.begin());
  h->revision = GetU16(p + 4);
  h->reserved = GetU16(p + 6);
  h->subfieldLen = GetU32(p + 8);
  h->timesRead = GetU32(p + 12);
  h->msgIdCrc = GetU32(p + 16);
  h->replyCrc = GetU32(p + 20);
  h->replyTo = GetU32(p + 24);
  h->reply1st = GetU32(p + 28);
  h->replyNext = GetU32(p + 32);
  h->dateWritten = GetU32(p + 36);
  h->dateReceived = GetU32(p + 40);
  h->dateProcessed = GetU32(p + 44);
  h->msgNum = GetU32(p + 48);
  h->attribute = GetU32(p + 52);
  h->attribute2 = GetU32(p + 56);
  h->textOffset = GetU32(p + 60);
  h->textLen = GetU32(p + 64);
  h->passwordCrc = GetU32(p + 68);
  h->cost = GetU32(p + 72);
}

void EncodeMsgHeader(const JamMsgHeader& h, uint8_t* p) {
  std::copy(h.signature.begin(), h.signature.end(), p);
  PutU16(p + 4, h.revision);
  PutU16(p + 6, h.reserved);
  PutU32(p + 8, h.subfieldLen);
  PutU32(p + 12, h.timesRead);
  PutU32(p + 16, h.msgIdCrc);
  PutU32(p + 20, h.replyCrc);
  PutU32(p + 24, h.replyTo);
  PutU32(p + 28, h.reply1st);
  PutU32(p + 32, h.replyNext);
  PutU32(p + 36, h.dateWritten);
  PutU32(p + 40, h.dateReceived);
  PutU32(p + 44, h.dateProcessed);
  PutU32(p + 48, h.msgNum);
  PutU32(p + 52, h.attribute);
  PutU32(p + 56, h.attribute2);
  PutU32(p + 60, h.textOffset);
  PutU32(p + 64, h.textLen);
  PutU32(p + 68, h.passwordCrc);
  PutU32(p + 72, h.cost);
}

void DecodeSubfieldHead(const uint8_t* p, JamSubfieldHead* s) {
  s->id = GetU16(p);
  s->highId = GetU16(p + 2);
  s->dataLen = GetU32(p + 4);
}

void EncodeSubfieldHead(const JamSubfieldHead& s, uint8_t* p) {
  PutU16(p, s.id);
  PutU16(p + 2, s.highId);
  PutU32(p + 4, s.dataLen);
}

void DecodeIndexRecord(const uint8_t* p, JamIndexRecord* r) {
  r->userCrc = GetU32(p);
  r->hdrOffset = GetU32(p + 4);
}

void EncodeIndexRecord(const JamIndexRecord& r, uint8_t* p) {
  PutU32(p, r.userCrc);
  PutU32(p + 4, r.hdrOffset);
}

void DecodeLastRead(const uint8_t* p, JamLastRead* r) {
  r->userCrc = GetU32(p);
  r->userId = GetU32(p + 4);
  r->lastReadMsg = GetU32(p + 8);
  r->highReadMsg = GetU32(p + 12);
}

void EncodeLastRead(const JamLastRead& r, uint8_t* p) {
  PutU32(p, r.userCrc);
  PutU32(p + 4, r.userId);
  PutU32(p + 8, r.lastReadMsg);
  PutU32(p + 12, r.highReadMsg);
}

}  // namespace tarvo
