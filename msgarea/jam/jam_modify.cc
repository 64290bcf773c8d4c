// Changing stored messages: the header rewritten in place, and deletion.
#include <algorithm>

#include "msgarea/area_lock.h"
#include "msgarea/jam/jam_area.h"
#include "msgarea/jam/jam_codec.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace tarvo {


// The header an index record names, as it is on disk. Only a header that
// is there whole, with its signature, is ever written over: never at an
// offset a damaged or deleted record names.
uint16_t JamArea::ReadStoredHeader(const JamIndexRecord& rec, JamMsgHeader* stored) {
  JamState& s = *state_;
  uint32_t size = 0;
  uint16_t code = BoundFileSize(s.headerFile, &size);
  if (code == 0 && (rec.Gone() || rec.hdrOffset < kJamBaseHeaderSize ||
                    size < kJamMsgHeaderSize || rec.hdrOffset > size - kJamMsgHeaderSize)) {
    code = kJamErrInvalidData;
  }
  uint8_t buf[kJamMsgHeaderSize];
  if (code == 0) code = ReadBlockAt(s.headerFile, rec.hdrOffset, buf, kJamMsgHeaderSize);
  if (code != 0) return code;
  DecodeMsgHeader(buf, stored);
  if (!std::equal(stored->signature.begin(), stored->signature.end(), kJamSignature)) {
    return kJamErrInvalidData;
  }
  return 0;
}

// The 76 bytes of `header` over the header at offset, made durable; the
// subfields behind it stay as they are.
uint16_t JamArea::WriteHeaderAt(uint32_t offset, const JamMsgHeader& header) {
  JamState& s = *state_;
  uint8_t buf[kJamMsgHeaderSize];
  EncodeMsgHeader(header, buf);
  uint16_t code = WriteBlockAt(s.headerFile, offset, buf, kJamMsgHeaderSize);
  if (code == 0) code = FlushBoundFile(s.headerFile);
  return code;
}

void JamArea::RewriteHeader() {
  JamState& s = *state_;
  if (!PositionValid()) return;
  status_ = 0;
  const AreaLock lock(*this);
  if (!lock.held()) {
    status_ = platform::kErrAccessDenied;
    return;
  }
  JamIndexRecord rec;
  bool found = false;
  uint16_t code = CurrentRecord(&rec, &found);
  // Only the header loaded for this message: after a failed LoadHeader, or
  // with `current` moved since, it would land on another message.
  if (code == 0 && (!found || s.header.msgNum != static_cast<uint32_t>(s.current))) {
    code = kJamErrInvalidData;
  }
  JamMsgHeader stored;
  if (code == 0) code = ReadStoredHeader(rec, &stored);
  bool written = false;
  if (code == 0) {
    written = true;
    EncodeJamHeaderFields(message(), &s.header);
    code = WriteHeaderAt(rec.hdrOffset, s.header);
  }
  // A rewrite that answers an error leaves the old header.
  if (code != 0 && written) WriteHeaderAt(rec.hdrOffset, stored);
  if (code != 0) status_ = code;
}

// The message is counted off first, then marked deleted in its header, and
// leaves the index last: a header that no record names is never live, so a
// tool rebuilding the index from the headers cannot bring the message
// back. A stop between any two of these leaves a count below the live
// index records, which the next change's CheckCounters sets right; a
// failure puts back what was written, in reverse.
void JamArea::DeleteCurrent() {
  JamState& s = *state_;
  if (!PositionValid() || TestDeleted()) return;
  status_ = 0;
  const AreaLock lock(*this);
  if (!lock.held()) {
    status_ = platform::kErrAccessDenied;
    return;
  }
  uint16_t code = CheckCounters();
  // The window is read again under the lock: records another program
  // changed meanwhile must not be written back as we last saw them, and a
  // message deleted meanwhile is not counted off twice.
  s.cacheCount = 0;
  int32_t slot = -1;
  if (code == 0) code = IndexLookup(&slot);
  JamIndexRecord rec;
  if (code == 0 && slot >= 0) {
    uint8_t* const record = indexCache_.get() + slot * kJamIndexRecordSize;
    DecodeIndexRecord(record, &rec);
    if (!rec.Gone()) {
      // The header as it is on disk gets the mark, not the loaded copy,
      // which may be another message's or empty after a failed load.
      JamMsgHeader stored;
      code = ReadStoredHeader(rec, &stored);
      int step = 0;
      const uint32_t activeBefore = s.baseHeader.activeMsgs;
      const uint32_t modBefore = s.baseHeader.modCounter;
      if (code == 0) {
        step = 1;
        if (s.baseHeader.activeMsgs > 0) --s.baseHeader.activeMsgs;
        ++s.baseHeader.modCounter;
        code = WriteBaseHeader();
      }
      if (code == 0) {
        step = 2;
        JamMsgHeader marked = stored;
        marked.attribute |= kJamDeleted;
        code = WriteHeaderAt(rec.hdrOffset, marked);
      }
      if (code == 0) {
        step = 3;
        EncodeIndexRecord(JamIndexRecord{kJamNoCrc, kJamGoneOffset}, record);
        code = WriteIndexRecord(slot);
      }
      if (code == 0) {
        message().attributes.Set(Attribute::kDeleted, true);
      } else {
        // Back to where it was, stopping at the first step that fails.
        uint16_t undo = 0;
        if (step >= 3) {
          EncodeIndexRecord(rec, record);
          undo = WriteIndexRecord(slot);
        }
        if (step >= 2 && undo == 0) undo = WriteHeaderAt(rec.hdrOffset, stored);
        if (step >= 1 && undo == 0) {
          s.baseHeader.activeMsgs = activeBefore;
          s.baseHeader.modCounter = modBefore;
          WriteBaseHeader();
        }
      }
    }
  }
  status_ = code;
  if (code == 0) {
    RememberCounts();
  } else {
    s.countsKnown = false;
  }
}

}  // namespace tarvo
