// The two searches the text reader runs over its blocks: the end of a line,
// and the next line that starts with a keyword. Both stop at a Ctrl-Z as
// well, so the reader needs no pass of its own to find where a text ends.
// They look at many bytes at a time (SSE2 or AVX2 on x86-64, whichever the
// processor has; byte by byte elsewhere). And the one pass over a line of
// the net that finds where its fields end.
#ifndef TARVO_REPORT_LINE_SEARCH_H_
#define TARVO_REPORT_LINE_SEARCH_H_

#include <cstddef>
#include <vector>

namespace tarvo {

// A buffer searched here must be readable one byte before the first byte
// searched and this many bytes after the last one (their contents do not
// matter).
constexpr size_t kSearchSlack = 128;

constexpr char kCtrlZ = 0x1A;

// The first CR, LF or Ctrl-Z in [from, to) of text, or to.
size_t FindLineEnd(const char* text, size_t from, size_t to);

// The first place in [from, to) of text where a Ctrl-Z stands, or where a
// line may start with a keyword whose first byte is firstA or firstB: that
// byte stands there and the byte before is a line end (at from,
// text[from - 1] counts). The byte before may also be one of the other
// control bytes 08h-0Fh, and only the first byte is looked at: the caller
// checks what it is given and searches on from the next place. Answers to
// when there is none.
size_t FindLineStart(const char* text, size_t from, size_t to, char firstA, char firstB);

// Where a nodelist line splits into its fields: the places of its first
// kFieldCommas commas in at[0 .. *count) (the field after the last of them
// takes the rest of the line, commas included). Answers whether a
// semicolon stands anywhere in the line, which makes it a comment. Reads
// text[0, length) alone: the line needs no slack.
constexpr size_t kFieldCommas = 7;
bool FindFieldCommas(const char* text, size_t length, size_t* at, size_t* count);

// Each way the searches can run here (byte by byte always; SSE2 and AVX2
// where they are built and the processor has them), for the tests that
// hold them all to the same answers.
struct LineSearchKind {
  const char* name;
  size_t (*lineEnd)(const char* text, size_t from, size_t to);
  size_t (*lineStart)(const char* text, size_t from, size_t to, char firstA, char firstB);
  bool (*fieldCommas)(const char* text, size_t length, size_t* at, size_t* count);
};
std::vector<LineSearchKind> LineSearchKinds();

}  // namespace tarvo

#endif  // TARVO_REPORT_LINE_SEARCH_H_
