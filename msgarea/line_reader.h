// The word-wrapping line reader shared by every area type: ReadTextLine of
// JAM, Squish and *.MSG is this walk over the area's own text. Where the
// formats' readers really differ, LineRules says so (docs/message_text.md).
#ifndef TARVO_MSGAREA_LINE_READER_H_
#define TARVO_MSGAREA_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvo {

// The loaded message's text from the area's read position on.
class TextSource {
 public:
  // Nothing is left to read. Asked before every character.
  virtual bool AtEnd() = 0;
  // Takes the next character; only called when AtEnd answered false.
  virtual char Next() = 0;
  virtual int32_t Position() = 0;
  virtual void SetPosition(int32_t position) = 0;

 protected:
  ~TextSource() = default;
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
