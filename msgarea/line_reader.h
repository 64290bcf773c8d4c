// The word-wrapping line reader shared by every area type: ReadTextLine of
// JAM, Squish and *.MSG is this walk over the area's own text. Where the
// formats' readers really differ, LineRules says so (docs/message_text.md).
#ifndef TARVO_MSGAREA_LINE_READER_H_
#define TARVO_MSGAREA_LINE_READER_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "common/text.h"
#include "msgarea/message_area.h"  // kCr, kSoftCr

namespace tarvo {

// The loaded message's text from the area's read position on. AtEnd is
// asked before every character (nothing is left to read); Next takes the
// next one. The walk is a template over its source, so that reading a
// character costs no more than the area's own ReadTextChar.
template <class T>
concept TextSource = requires(T& source, int32_t position) {
  { source.AtEnd() } -> std::same_as<bool>;
  { source.Next() } -> std::same_as<char>;
  { source.Position() } -> std::same_as<int32_t>;
  source.SetPosition(position);
};

// The text as the area's own ReadTextChar, TextExhausted and text position
// give it. The calls name the area type, so they need no virtual dispatch.
template <class Area>
class AreaTextSource {
 public:
  explicit AreaTextSource(Area& area) : area_(area) {}
  bool AtEnd() { return area_.Area::TextExhausted(); }
  char Next() { return area_.Area::ReadTextChar(); }
  int32_t Position() { return area_.Area::TextPosition(); }
  void SetPosition(int32_t position) { area_.Area::SetTextPosition(position); }

 protected:
  Area& area_;
};

// Characters held in a string, the first of them at position start.
class StringTextSource {
 public:
  StringTextSource(std::string text, int32_t start) : text_(std::move(text)), start_(start) {}
  bool AtEnd() { return next_ >= text_.size(); }
  char Next() { return text_[next_++]; }
  int32_t Position() { return start_ + static_cast<int32_t>(next_); }
  void SetPosition(int32_t position) { next_ = static_cast<size_t>(position - start_); }

 private:
  std::string text_;
  int32_t start_;
  size_t next_ = 0;
};

struct LineRules {
  size_t maxLength = 0;
  // Squish: 8Dh ends the line as CR does, and the next line starts fresh.
  // JAM and *.MSG: the line after an 8Dh continues it.
  bool softEndClosesLine = false;
  // JAM: a line ended by CR, 8Dh or the end of the text keeps its trailing
  // blanks; only a wrapped line loses them.
  bool keepBlanksOfEndedLine = false;
  // *.MSG: a CR or 8Dh (and NUL or LF before it) right after a full line
  // still belongs to it, instead of wrapping the line.
  bool fullLineTakesItsEnd = false;
  // *.MSG: a continued line stays a continuation after its leading blank
  // is dropped, so a word too long for it is offered again as a fresh line.
  bool continuationOutlastsBlank = false;
};

// The next line of at most rules.maxLength characters. lineOpen says on
// entry whether the line before was left open (wrapped or cut), and on
// return whether this one is.
template <TextSource Source>
std::string ReadWrappedLine(Source& source, const LineRules& rules, bool& lineOpen) {
  bool wasOpen = lineOpen;
  lineOpen = true;
  const int32_t startPos = source.Position();
  std::string line;
  bool blankDropped = false;
  size_t blankLength = 0;  // the line up to and with its last blank; 0: none
  int32_t afterBlank = 0;
  enum class End { kHard, kText, kFull } end = End::kText;
  for (;;) {
    if (source.AtEnd()) {
      end = End::kText;
      break;
    }
    const bool full = line.size() >= rules.maxLength;
    if (full && !rules.fullLineTakesItsEnd) {
      end = End::kFull;
      break;
    }
    const int32_t before = full ? source.Position() : 0;
    const char c = source.Next();
    if (c == '\0' || c == '\n') continue;  // no meaning in a text
    if (c == kCr || c == kSoftCr) {
      lineOpen = c == kSoftCr && !rules.softEndClosesLine;
      end = End::kHard;
      break;
    }
    if (full) {
      source.SetPosition(before);  // this character starts the next line
      end = End::kFull;
      break;
    }
    if (c == ' ' && wasOpen && line.empty() && !blankDropped) {
      // The blank that separated a wrapped line from this one.
      blankDropped = true;
      if (!rules.continuationOutlastsBlank) wasOpen = false;
      continue;
    }
    line.push_back(c);
    if (c == ' ') {
      blankLength = line.size();
      afterBlank = source.Position();
    }
  }
  if (end == End::kFull) {
    if (blankLength > 0) {
      // Wrapped after its last blank: the next line starts behind it.
      line.resize(blankLength);
      source.SetPosition(afterBlank);
    } else if (wasOpen) {
      // A word too long for what is left of an open line: the next call
      // reads it again as a fresh line.
      line.clear();
      source.SetPosition(startPos);
      lineOpen = false;
    }
    // Otherwise the word is cut at the full length.
  } else if (rules.keepBlanksOfEndedLine) {
    return line;
  }
  return StripTrailing(line, ' ');
}

}  // namespace tarvo

#endif  // TARVO_MSGAREA_LINE_READER_H_
