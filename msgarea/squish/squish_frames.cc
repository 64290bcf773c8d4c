// Frame headers, message headers and text at their offsets in the data file.
// Offsets come from other programs' frames and index entries, so a frame is
// checked against the file before anything is read into or written from it.
#include "common/encoding.h"
#include "msgarea/squish/squish_area.h"
#include "platform/errors.h"

namespace tarvo {

namespace {

// The file position of a part of a frame: a damaged offset can put it past
// what a file position holds.
uint16_t PartPosition(uint64_t position, uint32_t* at) {
  if (position > UINT32_MAX) return squish::kDamaged;
  *at = static_cast<uint32_t>(position);
  return 0;
}

}  // namespace

uint32_t SquishArea::DataFileSize() {
  uint32_t size = 0;
  BoundFileSize(dataFile_, &size);  // 0 when it cannot be had
  return size;
}

void SquishArea::LoadFrameHeader(uint32_t offset) { ReadFrameHeaderAt(frameHeader_, offset); }

void SquishArea::ReadFrameHeaderAt(SquishFrameHeader& buffer, uint32_t offset) {
  uint8_t raw[kSquishFrameHeaderSize];
  uint16_t code = ReadBlockAt(dataFile_, offset, raw, kSquishFrameHeaderSize);
  if (code != 0) {
    status_ = code;
    return;
  }
  buffer = DecodeFrameHeader(raw);
}

void SquishArea::StoreFrameHeader(uint32_t offset) { WriteFrameHeaderAt(frameHeader_, offset); }

void SquishArea::WriteFrameHeaderAt(const SquishFrameHeader& buffer, uint32_t offset) {
  uint16_t code = WriteFrameChecked(buffer, offset);
  if (code != 0) status_ = code;
}

uint16_t SquishArea::WriteFrameChecked(const SquishFrameHeader& header, uint32_t offset) {
  uint8_t raw[kSquishFrameHeaderSize];
  EncodeFrameHeader(header, raw);
  return WriteBlockAt(dataFile_, offset, raw, kSquishFrameHeaderSize);
}

uint16_t SquishArea::ReadSoundFrame(uint32_t offset, uint16_t type, SquishFrameHeader& header) {
  uint16_t code = 0;
  uint64_t size = DataFileSize();
  if (!dataOpen_) {
    code = platform::kErrInvalidHandle;
  } else if (offset < headerLength || frameHeaderLength < kSquishFrameHeaderSize ||
             uint64_t{offset} + frameHeaderLength > size) {
    code = squish::kDamaged;
  } else {
    uint8_t raw[kSquishFrameHeaderSize];
    code = ReadBlockAt(dataFile_, offset, raw, kSquishFrameHeaderSize);
    if (code == 0) {
      SquishFrameHeader h = DecodeFrameHeader(raw);
      if (SoundFrame(h, offset, type, size)) {
        header = h;
      } else {
        code = squish::kDamaged;
      }
    }
  }
  if (code != 0) status_ = code;
  return code;
}

bool SquishArea::SoundFrame(const SquishFrameHeader& h, uint32_t offset, uint16_t type,
                            uint64_t size) const {
  auto linkInFile = [&](uint32_t link) {
    return link == 0 || (link >= headerLength && uint64_t{link} + frameHeaderLength <= size);
  };
  return h.id == kSquishFrameId && h.frameLength >= h.messageLength && linkInFile(h.nextFrame) &&
         linkInFile(h.prevFrame) && uint64_t{offset} + frameHeaderLength + h.frameLength <= size &&
         h.nextFrame != offset && h.prevFrame != offset &&
         (type != kSquishFrameMessage || h.messageLength >= kSquishXmsgSize) &&
         (type == kAnyFrame || h.frameType == type);
}

// A save links the old last frame to its new one before the header counts
// it; cut short, the link may name a frame that never reached the disk, past
// the end of data and even past the end of the file. Nobody follows the last
// frame's forward link, so it is cleared, and only when the frame holds up
// without it.
bool SquishArea::MendLastLink(uint32_t offset) {
  const uint64_t size = DataFileSize();
  if (!dataOpen_ || offset < headerLength || uint64_t{offset} + frameHeaderLength > size) {
    return false;
  }
  uint8_t raw[kSquishFrameHeaderSize];
  if (ReadBlockAt(dataFile_, offset, raw, kSquishFrameHeaderSize) != 0) return false;
  SquishFrameHeader h = DecodeFrameHeader(raw);
  if (h.nextFrame < HeaderU32(kBhEndOfData)) return false;
  h.nextFrame = 0;
  if (!SoundFrame(h, offset, kSquishFrameMessage, size)) return false;
  return WriteFrameChecked(h, offset) == 0;
}

void SquishArea::UnlinkFrame(const SquishFrameHeader& header) {
  SquishFrameHeader neighbour;
  if (header.prevFrame != 0) {
    if (ReadSoundFrame(header.prevFrame, kAnyFrame, neighbour) == 0) {
      neighbour.nextFrame = header.nextFrame;
      WriteFrameHeaderAt(neighbour, header.prevFrame);
    }
  }
  if (header.nextFrame != 0) {
    if (ReadSoundFrame(header.nextFrame, kAnyFrame, neighbour) == 0) {
      neighbour.prevFrame = header.prevFrame;
      WriteFrameHeaderAt(neighbour, header.nextFrame);
    }
  }
}

void SquishArea::SetNextFrame(SquishFrameHeader& header, uint32_t offset, uint32_t next) {
  if (offset == 0) return;
  SquishFrameHeader other;
  if (ReadSoundFrame(offset, kAnyFrame, other) != 0) return;
  other.nextFrame = next;
  WriteFrameHeaderAt(other, offset);
  header.prevFrame = offset;
}

uint32_t SquishArea::NextFrame() { return frameHeader_.nextFrame; }

void SquishArea::ReadXmsgAt(uint32_t offset) {
  uint32_t at = 0;
  uint16_t code = PartPosition(uint64_t{offset} + frameHeaderLength, &at);
  if (code == 0) code = ReadBlockAt(dataFile_, at, xmsg_.data(), kSquishXmsgSize);
  if (code != 0) status_ = code;
}

void SquishArea::WriteXmsgAt(uint32_t offset) {
  uint16_t code = WriteXmsgCode(offset);
  if (code != 0) status_ = code;
}

uint16_t SquishArea::WriteXmsgCode(uint32_t offset) {
  uint32_t at = 0;
  uint16_t code = PartPosition(uint64_t{offset} + frameHeaderLength, &at);
  if (code == 0) code = WriteBlockAt(dataFile_, at, xmsg_.data(), kSquishXmsgSize);
  return code;
}

void SquishArea::WriteTextAt(uint32_t offset) {
  uint16_t code = WriteTextCode(offset);
  if (code != 0) status_ = code;
}

uint16_t SquishArea::WriteTextCode(uint32_t offset) {
  if (textPos_ == 0) return 0;
  uint32_t at = 0;
  uint16_t code = PartPosition(uint64_t{offset} + frameHeaderLength + kSquishXmsgSize, &at);
  if (code == 0) code = WriteBlockAt(dataFile_, at, textBuf_.data(), textPos_);
  return code;
}

uint16_t SquishArea::ReadTextCode(uint32_t offset, uint32_t count, uint32_t& got) {
  got = 0;
  uint32_t at = 0;
  uint16_t code = PartPosition(uint64_t{offset} + frameHeaderLength + kSquishXmsgSize, &at);
  if (code == 0) code = SeekFile(dataFile_, at);
  if (code == 0) code = ReadBlockRetry(dataFile_, textBuf_.data(), count, got);
  return code;
}

}  // namespace tarvo
