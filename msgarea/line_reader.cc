#include "msgarea/line_reader.h"

#include "common/text.h"
#include "msgarea/message_area.h"

namespace tarvo {

namespace {

enum class LineEnd { kHard, kText, kFull };

}  // namespace

std::string ReadWrappedLine(TextSource& source, const LineRules& rules, bool& lineOpen) {
  bool wasOpen = lineOpen;
  lineOpen = true;
  const int32_t startPos = source.Position();
  std::string line;
  bool blankDropped = false;
  size_t blankLength = 0;  // the line up to and with its last blank; 0: none
  int32_t afterBlank = 0;
  LineEnd end = LineEnd::kText;
  for (;;) {
    if (source.AtEnd()) {
      end = LineEnd::kText;
      break;
    }
    const bool full = line.size() >= rules.maxLength;
    if (full && !rules.fullLineTakesItsEnd) {
      end = LineEnd::kFull;
      break;
    }
    const int32_t before = source.Position();
    const char c = source.Next();
    if (c == '\0' || c == '\n') continue;  // no meaning in a text
    if (c == kCr || c == kSoftCr) {
      lineOpen = c == kSoftCr && !rules.softEndClosesLine;
      end = LineEnd::kHard;
      break;
    }
    if (full) {
      source.SetPosition(before);  // this character starts the next line
      end = LineEnd::kFull;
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
  if (end == LineEnd::kFull) {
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
