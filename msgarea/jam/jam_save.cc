// Storing the message built since BeginMessage: text, header with
// subfields (marked deleted, naming no text), index record, the header made
// live with its text, and the base header, in that order, each durable
// before the next, under the area lock.
#include <algorithm>
#include <limits>

#include "msgarea/area_lock.h"
#include "msgarea/jam/jam_area.h"
#include "msgarea/jam/jam_codec.h"
#include "msgarea/jam/jam_dates.h"
#include "msgarea/jam/name_crc.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {
namespace {

// The header as the index no longer names it: deleted, and with a text
// length of 0, the form JAM gives an old copy of a header. Its subfield
// length stays, so a walk through .JHR still steps over it.
JamMsgHeader DeadCopy(const JamMsgHeader& header) {
  JamMsgHeader dead = header;
  dead.attribute |= kJamDeleted;
  dead.textLen = 0;
  return dead;
}

// The fields every stored header gets: the message's own (jam_codec), the
// signature, the message's kind, the revision and both dates.
void StampHeader(JamState& s, const Message& m) {
  JamMsgHeader& h = s.header;
  EncodeJamHeaderFields(m, &h);
  std::copy(kJamSignature, kJamSignature + 4, h.signature.begin());
  switch (s.messageKind) {
    case kKindLocal: h.attribute |= kJamTypeLocal; break;
    case kKindEchomail: h.attribute |= kJamTypeEcho; break;
    case kKindNetmail: h.attribute |= kJamTypeNet; break;
    default: break;
  }
  h.revision = 1;
  h.dateProcessed = static_cast<uint32_t>(PackedToSeconds(PackedNow()));
  h.dateWritten = JamDateWritten(m);
}

}  // namespace

uint16_t JamArea::SaveMessage() {
  JamState& s = *state_;
  JamMsgHeader& h = s.header;
  if (lineOpen) {
    AppendChar(kCr);
    AppendChar('\n');
  }
  StampHeader(s, message());
  // The kind's bit is part of the stored word now: a rewrite keeps it.
  DecodeAttributes(Attributes(), h.attribute, &message());

  // A text that could not be kept whole is not stored at all.
  if (s.spillError != 0) {
    uint16_t code = s.spillError;
    DiscardSpillFile();
    return code;
  }
  const AreaLock lock(*this);
  if (!lock.held()) {
    DiscardSpillFile();
    return lock.code();  // 33: another program holds the base
  }

  int64_t number = 0;
  uint16_t code = NumberNewMessage(&number);
  // What an index record names must be there, whole and durable, before
  // the record is written: text, then header, then the record, then the
  // base header that counts the message.
  if (code == 0) code = StoreText();
  if (code == 0) code = FlushBoundFile(s.textFile);

  const uint32_t controlLen = h.subfieldLen;
  uint32_t headerPos = 0;
  if (code == 0) code = BoundFileSize(s.headerFile, &headerPos);
  if (code == 0) code = WritePendingHeader(headerPos);
  if (code == 0) code = IndexSavedMessage(number, headerPos);

  if (code == 0) {
    RememberCounts();
  } else {
    s.countsKnown = false;
    h.subfieldLen = controlLen;  // a second try adds the subfields again
  }
  DiscardSpillFile();  // on the paths that never reached the copy
  return code;
}

// Number and positions come from the files as they are under the lock.
uint16_t JamArea::NumberNewMessage(int64_t* number) {
  JamState& s = *state_;
  JamMsgHeader& h = s.header;
  uint16_t code = CheckCounters();
  uint32_t textSize = 0;
  if (code == 0) code = BoundFileSize(s.textFile, &textSize);
  *number = Highest() + 1;
  // A damaged base number can leave no reachable number free: a message
  // stored past the last one could never be read, and its index record
  // would land far from where its number belongs.
  if (code == 0 && *number > std::numeric_limits<int32_t>::max() - 1) {
    code = platform::kErrWriteFault;
  }
  h.textOffset = textSize;
  h.msgNum = static_cast<uint32_t>(*number);
  h.textLen = static_cast<uint32_t>(s.textPos);
  return code;
}

// The header with its subfields at headerPos, durable, but not yet live.
uint16_t JamArea::WritePendingHeader(uint32_t headerPos) {
  JamState& s = *state_;
  JamMsgHeader& h = s.header;
  AppendJamHeaderSubfields(message(), &h, headerBuf_.get());
  // The header goes in marked deleted and comes alive only once its
  // index record is there: a save cut short between the two leaves no
  // live header that a tool rebuilding the index from the headers would
  // bring back. Until then it names no text either, as a dead copy of a
  // header does, so tools that count the waste or pack the base do not
  // take the text for a message's.
  JamMsgHeader pending = DeadCopy(h);
  EncodeMsgHeader(pending, headerBuf_.get());
  uint16_t code = WriteBlockAt(s.headerFile, headerPos, headerBuf_.get(),
                               static_cast<uint32_t>(kJamMsgHeaderSize) + h.subfieldLen);
  EncodeMsgHeader(h, headerBuf_.get());
  if (code == 0) code = FlushBoundFile(s.headerFile);
  return code;
}

// The index record that names the pending header, the header made live,
// and the base header that counts it; a failure on the way is undone.
uint16_t JamArea::IndexSavedMessage(int64_t number, uint32_t headerPos) {
  JamState& s = *state_;
  JamMsgHeader& h = s.header;
  // The record of number n sits at record n - base even when a damaged
  // .JDX ends in a partial record.
  const uint32_t at =
      static_cast<uint32_t>(static_cast<uint64_t>(number - BaseNumber()) * kJamIndexRecordSize);
  uint8_t rec[kJamIndexRecordSize];
  EncodeIndexRecord(JamIndexRecord{NameCrc(message().recipient), headerPos}, rec);
  uint16_t code = WriteBlockAt(s.indexFile, at, rec, kJamIndexRecordSize);
  if (code == 0) code = FlushBoundFile(s.indexFile);
  bool headerLive = false;
  if (code == 0) {
    headerLive = true;
    code = WriteHeaderAt(headerPos, h);
  }
  bool countsTouched = false;
  if (code == 0) {
    ++s.baseHeader.activeMsgs;
    ++s.baseHeader.modCounter;
    countsTouched = true;
    code = WriteBaseHeader();
  }
  // The header marked dead again (DeadCopy) keeps the subfield length it
  // was written with: a walk through .JHR steps over it to the next one.
  if (code != 0) UndoSave(at, countsTouched, headerLive ? &headerPos : nullptr);
  return code;
}

// A save that answers an error must not leave its message in the base:
// the base header gets its old counters back, the header its deleted mark
// and no text
// (when it was made live), then the index its old length, the reverse of
// the order they were written in. Should one of these fail too, what is
// left is either the whole message or a count that the next change's
// CheckCounters sets right, never a live header that no record names.
void JamArea::UndoSave(uint32_t indexSize, bool countsTouched, const uint32_t* liveHeaderAt) {
  JamState& s = *state_;
  if (countsTouched) {
    --s.baseHeader.activeMsgs;
    --s.baseHeader.modCounter;
    if (WriteBaseHeader() != 0) return;
  }
  if (liveHeaderAt != nullptr) {
    if (WriteHeaderAt(*liveHeaderAt, DeadCopy(s.header)) != 0) return;
  }
  if (platform::TruncateFile(s.indexFile.handle(), indexSize) == 0) {
    FlushBoundFile(s.indexFile);
  }
}

// Appends the text at the end of .JDT (h.textOffset), through the spill
// file when it overflowed the buffer. Leaves the last block written in
// textBuffer as the reading window.
uint16_t JamArea::StoreText() {
  JamState& s = *state_;
  uint32_t offset = s.header.textOffset;
  uint16_t code = 0;
  if (s.bufStart > 0) {
    uint32_t rest = static_cast<uint32_t>(s.textPos - s.bufStart);
    code = WriteBlockRetry(s.spillFile, textBuffer_.get(), rest);
    if (code == 0) code = SeekFile(s.spillFile, 0);
    if (code == 0) code = SeekFile(s.textFile, offset);
    uint32_t copied = 0;
    s.bufCount = 0;
    while (code == 0) {
      uint32_t got = 0;
      code = ReadBlockRetry(s.spillFile, textBuffer_.get(), kJamTextBufSize, got);
      if (code != 0) break;
      if (got == 0) break;
      code = WriteBlockRetry(s.textFile, textBuffer_.get(), got);
      s.bufStart = static_cast<int32_t>(offset + copied);
      s.bufCount = static_cast<uint16_t>(got);
      copied += got;
    }
    // The spill file must hold exactly the counted text.
    if (code == 0 && copied != static_cast<uint32_t>(s.textPos)) code = platform::kErrReadPastEnd;
    if (code != 0) s.bufCount = 0;
    DiscardSpillFile();
    return code;
  }
  code = WriteBlockAt(s.textFile, offset, textBuffer_.get(), static_cast<uint32_t>(s.textPos));
  s.bufStart = static_cast<int32_t>(offset);
  s.bufCount = code == 0 ? static_cast<uint16_t>(s.textPos) : 0;
  return code;
}

}  // namespace tarvo
