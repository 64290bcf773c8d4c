// The word-wrapping line reader shared by every area type: ReadTextLine of
// JAM, Squish and *.MSG is this walk over the area's own text. Where the
// formats' readers really differ, LineRules says so (docs/message_text.md).
#ifndef TARVO_MSGAREA_LINE_READER_H_
#define TARVO_MSGAREA_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "msgarea/message_area.h"

namespace tarvo {

// The loaded message's text from the area's read position on.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Nothing is left to read. Asked before every character.
  virtual bool AtEnd() = 0;
  // Takes the next character; only called when AtEnd answered false.
  virtual char Next() = 0;
  virtual int32_t Position() = 0;
  virtual void SetPosition(int32_t position) = 0;
};

// The text as the area's own ReadTextChar, TextExhausted and text position
// give it.
class AreaTextSource : public TextSource {
 public:
  explicit AreaTextSource(MessageArea& area) : area_(area) {}
  bool AtEnd() override { return area_.TextExhausted(); }
  char Next() override { return area_.ReadTextChar(); }
  int32_t Position() override { return area_.TextPosition(); }
  void SetPosition(int32_t position) override { area_.SetTextPosition(position); }

 private:
  MessageArea& area_;
};

// Characters held in a string, the first of them at position start.
class StringTextSource : public TextSource {
 public:
  StringTextSource(std::string text, int32_t start) : text_(std::move(text)), start_(start) {}
  bool AtEnd() override { return next_ >= text_.size(); }
  char Next() override { return text_[next_++]; }
  int32_t Position() override { return start_ + static_cast<int32_t>(next_); }
  void SetPosition(int32_t position) override { next_ = static_cast<size_t>(position - start_); }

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
std::string ReadWrappedLine(TextSource& source, const LineRules& rules, bool& lineOpen);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_LINE_READER_H_
