// Changing stored messages: the header rewritten in place, and deletion.
#include "msgarea/jam/jam_area.h"
#include "platform/errors.h"

namespace tarvo {

using jam_internal::SeekTo;
using jam_internal::SizeOf;
using jam_internal::WriteAll;

// Only over a header that is there: never at an offset a damaged or
// deleted record names.
uint16_t JamArea::CheckHeaderSpot(const JamIndexRecord& rec) {
  uint32_t size = 0;
  uint16_t code = SizeOf(state_->headerFile, &size);
  if (code == 0 && (rec.Gone() || rec.hdrOffset < kJamBaseHeaderSize ||
                    size < kJamMsgHeaderSize || rec.hdrOffset > size - kJamMsgHeaderSize)) {
    code = kJamErrInvalidData;
  }
  return code;
}

// The 76 bytes of `header` over the header at offset, made durable; the
// subfields behind it stay as they are.
uint16_t JamArea::WriteHeaderAt(uint32_t offset, const JamMsgHeader& header) {
  JamState& s = *state_;
  uint8_t buf[kJamMsgHeaderSize];
  EncodeMsgHeader(header, buf);
  uint16_t code = SeekTo(s.headerFile, offset);
  if (code == 0) code = WriteAll(s.headerFile, buf, kJamMsgHeaderSize);
  if (code == 0) code = jam_internal::Flush(s.headerFile);
  return code;
}

void JamArea::RewriteHeader() {
  JamState& s = *state_;
  if (!PositionValid()) return;
  status_ = 0;
  if (!LockArea()) {
    status_ = platform::kErrAccessDenied;
    return;
  }
  JamIndexRecord rec;
  bool found = false;
  uint16_t code = CurrentRecord(&rec, &found);
  if (code == 0 && !found) code = kJamErrInvalidData;
  if (code == 0) code = CheckHeaderSpot(rec);
  if (code == 0) code = WriteHeaderAt(rec.hdrOffset, s.header);
  if (code != 0) status_ = code;
  UnlockArea();
}

// The message leaves the index first, is then marked in its header and is
// counted off last. A stop between any two of these leaves fewer live
// index records than the count says, which the next change's CheckCounters
// sets right; a failure puts back what was written, in reverse.
void JamArea::DeleteCurrent() {
  JamState& s = *state_;
  if (!PositionValid() || TestDeleted()) return;
  status_ = 0;
  if (!LockArea()) {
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
      code = CheckHeaderSpot(rec);
      const JamMsgHeader before = s.header;
      int step = 0;
      const uint32_t activeBefore = s.baseHeader.activeMsgs;
      if (code == 0) {
        step = 1;
        EncodeIndexRecord(JamIndexRecord{kJamNoCrc, kJamGoneOffset}, record);
        code = WriteIndexRecord(slot);
      }
      if (code == 0) {
        step = 2;
        s.header.attribute |= kJamDeleted;
        code = WriteHeaderAt(rec.hdrOffset, s.header);
      }
      if (code == 0) {
        step = 3;
        if (s.baseHeader.activeMsgs > 0) --s.baseHeader.activeMsgs;
        ++s.baseHeader.modCounter;
        code = WriteBaseHeader();
      }
      if (code != 0) {
        // Back to where it was, stopping at the first step that fails.
        s.header = before;
        uint16_t undo = 0;
        if (step >= 3) {
          s.baseHeader.activeMsgs = activeBefore;
          --s.baseHeader.modCounter;
          undo = WriteBaseHeader();
        }
        if (step >= 2 && undo == 0) undo = WriteHeaderAt(rec.hdrOffset, s.header);
        if (step >= 1 && undo == 0) {
          EncodeIndexRecord(rec, record);
          WriteIndexRecord(slot);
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
  UnlockArea();
}

}  // namespace tarvo
