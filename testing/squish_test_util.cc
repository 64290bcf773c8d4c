/*
 * Takes Squish bases apart and puts them together as raw bytes, so that tests can lay out a base
 * by hand and judge a finished one. A data file is handled as one byte vector, in which a frame's
 * offset is its position and 0 stands for no frame. Building goes through AppendFrame and the
 * encoders, while checking decodes the header and then follows frames through FrameAt. Opening,
 * posting and reading messages back go through the area classes instead.
 */
#include "testing/squish_test_util.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "msgarea/area_factory.h"
#include "testing/platform_test_util.h"

namespace tarvo {
namespace squish {

SquishBaseHeader DecodeHeader(const std::vector<uint8_t>& sqd) {
  if (sqd.size() < kSquishHeaderSize) return SquishBaseHeader();
  return DecodeBaseHeader(sqd.data());
}

std::vector<uint8_t> EncodeHeader(const SquishBaseHeader& h) {
  std::vector<uint8_t> out(kSquishHeaderSize, 0);
  EncodeBaseHeader(h, out.data());
  return out;
}

SquishFrameHeader FrameAt(const std::vector<uint8_t>& sqd, uint32_t offset) {
  // The sum is made in 64 bits because an offset near the top of the 32-bit range would wrap and
  // pass the test. Callers that must tell a default answer from a real frame check the bounds
  // themselves.
  if (uint64_t{offset} + 28 > sqd.size()) return SquishFrameHeader();
  return DecodeFrameHeader(sqd.data() + offset);
}

std::vector<SquishIndexEntry> ReadIndexFile(const std::string& path) {
  std::vector<uint8_t> raw = testing_support::ReadFileBytes(path);
  std::vector<SquishIndexEntry> out;
  // A torn record at the end is dropped: 30 bytes give two records and the last 6 go unseen.
  for (size_t i = 0; i + 12 <= raw.size(); i += 12) out.push_back(DecodeIndexEntry(raw.data() + i));
  return out;
}

void WriteIndexFile(const std::string& path, const std::vector<SquishIndexEntry>& entries) {
  std::vector<uint8_t> raw(entries.size() * 12);
  for (size_t i = 0; i < entries.size(); ++i) EncodeIndexEntry(entries[i], raw.data() + i * 12);
  testing_support::WriteFileBytes(path, raw);
}

uint32_t AppendFrame(std::vector<uint8_t>& sqd, const SquishFrameHeader& h,
                     const std::vector<uint8_t>& payload) {
  uint32_t offset = static_cast<uint32_t>(sqd.size());
  uint8_t raw[28];
  EncodeFrameHeader(h, raw);
  sqd.insert(sqd.end(), raw, raw + 28);
  sqd.insert(sqd.end(), payload.begin(), payload.end());
  // A frame may claim more room than its payload fills, and the rest is zeroed: 300 bytes in a
  // frame of 400 add 100 zeros. A frameLength below the payload's size cuts nothing, so the header
  // then disagrees with the bytes.
  if (h.frameLength > payload.size()) sqd.resize(sqd.size() + h.frameLength - payload.size(), 0);
  return offset;
}

std::vector<uint8_t> FrameBytes(uint32_t prev, uint32_t next, const std::vector<uint8_t>& payload) {
  SquishFrameHeader h;
  h.id = kSquishFrameId;
  h.nextFrame = next;
  h.prevFrame = prev;
  h.frameLength = static_cast<uint32_t>(payload.size());
  h.messageLength = h.frameLength;
  std::vector<uint8_t> frame;
  AppendFrame(frame, h, payload);
  return frame;
}

std::vector<uint8_t> MessageHeader(const std::string& from, const std::string& to,
                                   uint32_t attributes) {
  SquishXmsg x;
  x.attributes = attributes;
  x.from = from;
  x.to = to;
  std::vector<uint8_t> out(kSquishXmsgSize, 0);
  EncodeXmsg(x, out.data());
  return out;
}

std::unique_ptr<MessageArea> OpenBase(const std::string& basePath) {
  std::unique_ptr<MessageArea> area;
  OpenOrCreateArea(area, "S" + basePath);
  return area;
}

uint16_t Post(MessageArea& area, const std::string& to, const std::string& text,
              const std::string& from) {
  area.BeginMessage();
  area.MarkNotScanned(true);
  area.MarkLocal(true);
  area.PutSender(from);
  area.PutRecipient(to);
  area.PutSubject("Nodelist Changes");
  area.PutDateText("12/21/93");
  area.PutTimeText("10:17:42");
  area.AppendText(text);
  return area.SaveMessage();
}

std::vector<uint32_t> BuildBase(const std::string& base, const std::vector<HandMessage>& messages) {
  SquishBaseHeader h;
  // A default header holds the place so that frames land at their final offsets; the real one is
  // copied over it once the links and counts are known.
  std::vector<uint8_t> sqd = EncodeHeader(h);
  std::vector<SquishIndexEntry> index;
  std::vector<uint32_t> offsets;
  uint32_t prev = 0;
  for (const HandMessage& m : messages) {
    std::vector<uint8_t> payload = MessageHeader("Someone", m.to, 0);
    payload.insert(payload.end(), m.control.begin(), m.control.end());
    payload.insert(payload.end(), m.text.begin(), m.text.end());
    SquishFrameHeader f;
    f.id = kSquishFrameId;
    f.prevFrame = prev;
    f.frameLength = static_cast<uint32_t>(payload.size());
    f.messageLength = f.frameLength;
    f.controlLength = static_cast<uint32_t>(m.control.size());
    uint32_t at = AppendFrame(sqd, f, payload);
    // The forward link is known only once the next frame is placed, so the frame before is
    // decoded, linked and encoded again in place. With a 256-byte header and a first payload of
    // 300 bytes, the second frame is at 256 + 28 + 300 = 584.
    if (prev != 0) {
      SquishFrameHeader before = FrameAt(sqd, prev);
      before.nextFrame = at;
      EncodeFrameHeader(before, sqd.data() + prev);
    }
    if (h.firstFrame == 0) h.firstFrame = at;
    h.lastFrame = at;
    index.push_back({at, m.umsgid, SquishNameHash(m.to)});
    offsets.push_back(at);
    prev = at;
    // Set from the last message given, so the ids must be passed in growing order for a strict
    // CheckBase to accept the base.
    h.nextUmsgid = m.umsgid + 1;
  }
  h.messageCount = h.highestMessage = static_cast<int32_t>(messages.size());
  h.endOfData = static_cast<uint32_t>(sqd.size());
  std::vector<uint8_t> head = EncodeHeader(h);
  std::copy(head.begin(), head.end(), sqd.begin());
  testing_support::WriteFileBytes(base + ".sqd", sqd);
  WriteIndexFile(base + ".sqi", index);
  return offsets;
}

std::unique_ptr<SquishArea> OpenExisting(const std::string& base) {
  std::unique_ptr<SquishArea> area = SquishArea::New();
  area->AssignPath(base);
  if (area->OpenArea() != 0) return nullptr;
  return area;
}

// An empty answer also comes from a base without messages, so it does not by itself prove a broken
// chain.
std::vector<uint32_t> MessageChain(const std::vector<uint8_t>& sqd, size_t limit) {
  SquishBaseHeader h = DecodeHeader(sqd);
  std::vector<uint32_t> chain;
  std::set<uint32_t> seen;
  uint32_t prev = 0;
  for (uint32_t at = h.firstFrame; at != 0; at = FrameAt(sqd, at).nextFrame) {
    if (chain.size() >= limit || !seen.insert(at).second) return {};
    if (uint64_t{at} + 28 > sqd.size()) return {};
    SquishFrameHeader f = FrameAt(sqd, at);
    if (f.id != kSquishFrameId || f.frameType != 0 || f.prevFrame != prev) return {};
    chain.push_back(at);
    prev = at;
  }
  if (prev != h.lastFrame) return {};
  return chain;
}

namespace {

struct Walk {
  std::vector<uint32_t> frames;
  std::string problem;
};

// A frame of this type that lies wholly inside the file.
std::string FrameProblem(const std::vector<uint8_t>& sqd, uint32_t at, uint16_t type,
                         uint16_t headerLength) {
  std::ostringstream out;
  if (at < headerLength || uint64_t{at} + 28 > sqd.size()) {
    out << "frame " << at << " lies outside the file";
    return out.str();
  }
  SquishFrameHeader f = FrameAt(sqd, at);
  // The id is tested first because the other fields mean nothing without it. Only a message frame
  // (type 0) needs the 238 bytes of a message header; a free frame has no such minimum. The last
  // test wants the whole frame: one at 256 with a length of 300 needs a file of at least 584
  // bytes.
  if (f.id != kSquishFrameId) out << "frame " << at << " has no frame id";
  else if (f.frameType != type) out << "frame " << at << " has type " << f.frameType;
  else if (f.frameLength < f.messageLength) out << "frame " << at << " is shorter than its message";
  else if (type == 0 && f.messageLength < 238) out << "frame " << at << " has no room for its header";
  else if (uint64_t{at} + 28 + f.frameLength > sqd.size()) out << "frame " << at << " runs past the file";
  return out.str();
}

// Forward from first; the frame named last ends the walk.
Walk Follow(const std::vector<uint8_t>& sqd, uint32_t first, uint32_t last, uint16_t type,
            uint16_t headerLength, size_t limit) {
  Walk w;
  std::set<uint32_t> seen;
  for (uint32_t at = first; at != 0;) {
    if (w.frames.size() > limit || !seen.insert(at).second) {
      w.problem = "chain loops or runs on at " + std::to_string(at);
      return w;
    }
    w.problem = FrameProblem(sqd, at, type, headerLength);
    if (!w.problem.empty()) return w;
    w.frames.push_back(at);
    // Stopping here leaves the last frame's forward link unread, so a link to a frame that the
    // header does not yet name is tolerated. A chain that reaches 0 before last also ends without
    // a problem; LinksProblem catches that in the strict check.
    if (at == last) break;
    at = FrameAt(sqd, at).nextFrame;
  }
  return w;
}

// Back links, and no link past either end.
std::string LinksProblem(const std::vector<uint8_t>& sqd, const std::vector<uint32_t>& frames,
                         uint32_t last, const char* what) {
  // Starting from 0 demands that the first frame has no back link, and lets an empty list pass
  // only when last is 0 too.
  uint32_t prev = 0;
  for (uint32_t at : frames) {
    if (FrameAt(sqd, at).prevFrame != prev) return std::string(what) + ": back link of " + std::to_string(at);
    prev = at;
  }
  if (prev != last) return std::string(what) + ": does not end at its last frame";
  if (prev != 0 && FrameAt(sqd, prev).nextFrame != 0) return std::string(what) + ": link past its end";
  return {};
}

}  // namespace

std::string CheckBase(const std::string& base, bool strict) {
  std::vector<uint8_t> sqd = testing_support::ReadFileBytes(base + ".sqd");
  std::vector<SquishIndexEntry> records = ReadIndexFile(base + ".sqi");
  if (sqd.size() < 256) return "data file shorter than a header";
  SquishBaseHeader h = DecodeHeader(sqd);
  if (h.headerLength < 256 || h.headerLength > 356 || h.frameHeaderLength != 28) return "header lengths";
  if (h.messageCount < 0) return "negative count";

  // The entries a reader uses.
  size_t n = std::min<size_t>(static_cast<size_t>(h.messageCount), records.size());
  // Peels off entries at the end whose frame is named earlier. Offsets 256, 900, 900 with a count
  // of 3 leave n at 2, as when entries have moved down but the count is not yet lowered. A repeat
  // elsewhere, as in 256, 256, 900, stays and is refused below.
  while (n > 1) {
    bool repeat = false;
    for (size_t i = 0; i + 1 < n && !repeat; ++i) repeat = records[i].frameOffset == records[n - 1].frameOffset;
    if (!repeat) break;
    --n;
  }
  std::set<uint32_t> named;
  for (size_t i = 0; i < n; ++i) {
    std::string p = FrameProblem(sqd, records[i].frameOffset, 0, h.headerLength);
    if (!p.empty()) return "index entry " + std::to_string(i + 1) + ": " + p;
    if (!named.insert(records[i].frameOffset).second) return "two index entries name one frame";
    if (i > 0 && records[i].umsgid <= records[i - 1].umsgid) return "unique ids do not grow";
  }

  // A message frame takes at least 28 + 238 = 266 bytes, so a file of 2660 bytes has room for ten
  // at most; the record count and the 2 are slack.
  size_t limit = records.size() + sqd.size() / 266 + 2;
  Walk chain = Follow(sqd, h.firstFrame, h.lastFrame, 0, h.headerLength, limit);
  if (!chain.problem.empty()) return "message chain: " + chain.problem;
  Walk free = Follow(sqd, h.firstFree, h.lastFree, 1, h.headerLength, limit);
  if (!free.problem.empty()) return "free chain: " + free.problem;
  std::set<uint32_t> inChain(chain.frames.begin(), chain.frames.end());
  // Without strict the chain may hold frames that the index does not name, so a free frame is
  // looked up in both sets.
  for (uint32_t at : free.frames) {
    if (named.count(at) != 0 || inChain.count(at) != 0) return "free frame " + std::to_string(at) + " holds a message";
  }
  if (!strict) return {};

  if (records.size() != static_cast<size_t>(h.messageCount) || n != records.size()) {
    return "index holds " + std::to_string(records.size()) + " records for a count of " + std::to_string(h.messageCount);
  }
  if (h.highestMessage != h.messageCount) return "highest message is not the count";
  std::vector<uint32_t> order;
  for (const SquishIndexEntry& e : records) order.push_back(e.frameOffset);
  if (chain.frames != order) return "message chain differs from the index";
  std::string p = LinksProblem(sqd, chain.frames, h.lastFrame, "message chain");
  if (p.empty()) p = LinksProblem(sqd, free.frames, h.lastFree, "free chain");
  if (!p.empty()) return p;
  for (const SquishIndexEntry& e : records) {
    if (e.umsgid >= h.nextUmsgid) return "next unique id is not above every id";
  }
  // No two frames share bytes, and all lie before the end of data.
  std::map<uint32_t, uint32_t> spans;
  // The map sorts the frames of both chains by offset, so one pass comparing each start with the
  // end before it finds an overlap. A frame at 256 of length 300 ends at 584, and the next may
  // start there or later, since gaps are allowed.
  for (uint32_t at : chain.frames) spans[at] = at + 28 + FrameAt(sqd, at).frameLength;
  for (uint32_t at : free.frames) spans[at] = at + 28 + FrameAt(sqd, at).frameLength;
  uint32_t reach = h.headerLength;
  for (const auto& [at, end] : spans) {
    if (at < reach) return "frames overlap at " + std::to_string(at);
    reach = end;
  }
  if (reach > h.endOfData || h.endOfData > sqd.size()) return "frames past the end of data";
  return {};
}

std::vector<StoredMessage> ReadMessages(const std::string& base) {
  std::vector<StoredMessage> out;
  std::unique_ptr<SquishArea> area = OpenExisting(base);
  // A base that cannot be opened gives the same empty list as one without messages.
  if (!area) return out;
  area->GoToNumber(0);
  for (size_t guard = 0; area->PositionValid() && guard < 10000000; ++guard) {
    area->LoadHeader();
    area->RewindText();
    StoredMessage m;
    m.id = area->MessageNumber();
    m.to = area->RecipientName();
    while (true) {
      char c = area->ReadTextChar();
      // Tested after the read, so the character from the read that ends the text is not added.
      if (area->TextExhausted()) break;
      m.text += c;
    }
    out.push_back(m);
    area->GoToNext();
  }
  return out;
}

}  // namespace squish
}  // namespace tarvo
