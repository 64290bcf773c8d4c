// Changing stored messages: the header rewritten in place, and deletion.
#include "msgarea/jam/jam_area.h"
#include "platform/errors.h"

namespace tarvo {

using jam_internal::SeekTo;
using jam_internal::SizeOf;
using jam_internal::WriteAll;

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
  uint32_t size = 0;
  if (code == 0) code = SizeOf(s.headerFile, &size);
  // Only over a header that is there: never at an offset a damaged or
  // deleted record names.
  if (code == 0 && (!found || rec.Gone() || rec.hdrOffset < kJamBaseHeaderSize ||
                    size < kJamMsgHeaderSize || rec.hdrOffset > size - kJamMsgHeaderSize)) {
    code = kJamErrInvalidData;
  }
  if (code == 0) {
    EncodeMsgHeader(s.header, headerBuf_.get());
    code = SeekTo(s.headerFile, rec.hdrOffset);
  }
  if (code == 0) code = WriteAll(s.headerFile, headerBuf_.get(), kJamMsgHeaderSize);
  if (code != 0) status_ = code;
  UnlockArea();
}

void JamArea::DeleteCurrent() {
  JamState& s = *state_;
  if (!PositionValid() || TestDeleted()) return;
  status_ = 0;
  if (!LockArea()) {
    status_ = platform::kErrAccessDenied;
    return;
  }
  // The window is read again under the lock: records another program
  // changed meanwhile must not be written back as we last saw them, and a
  // message deleted meanwhile is not counted off twice.
  s.cacheCount = 0;
  int32_t slot = -1;
  uint16_t code = IndexLookup(&slot);
  JamIndexRecord rec;
  if (code == 0 && slot >= 0) {
    DecodeIndexRecord(indexCache_.get() + slot * kJamIndexRecordSize, &rec);
    if (!rec.Gone()) {
      uint32_t before = s.header.attribute;
      s.header.attribute |= kJamDeleted;
      RewriteHeader();
      if (status_ == 0) {
        if (s.baseHeader.activeMsgs > 0) --s.baseHeader.activeMsgs;
        ++s.baseHeader.modCounter;
        EncodeIndexRecord(JamIndexRecord{kJamNoCrc, kJamGoneOffset},
                          indexCache_.get() + slot * kJamIndexRecordSize);
        status_ = WriteIndexCache();
      } else {
        s.header.attribute = before;
      }
    }
  }
  UnlockArea();
}

}  // namespace tarvo
