// Where the lines of a nodelist edition come from: a text file, a member of
// an archive, or a nodediff applied to another edition (itself any of the
// three), and reading them from there.
#ifndef TARVO_REPORT_EDITIONS_EDITION_H_
#define TARVO_REPORT_EDITIONS_EDITION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/editions/archive_source.h"
#include "report/editions/nodediff.h"
#include "report/text_file.h"

namespace tarvo {

struct EditionSource {
  std::string name;       // as the report names it: nodelistPath + "." + extension
  std::string file;       // what is read: the edition, its archive, or the nodediff
  bool archived = false;  // file is an archive ...
  std::string member;     // ... and this the member read from it
  // The edition's first line as it was probed (the member's for an
  // archive); empty when the edition was not probed.
  std::string firstLine;
  std::shared_ptr<const EditionSource> base;  // a nodediff's: the edition it changes
};

// An edition that is the text file at path.
EditionSource PlainEdition(const std::string& path);

// What the progress line adds after "(New Nodelist" for an edition not read
// from a text file of its own: ", NODELIST.351" for an archive member,
// ", TQWNET.023 + nodediff" for a nodediff's result; else nothing.
std::string EditionDetail(const EditionSource& edition);

// Opens file as a text, or the member of it when archived. *archive is the
// archive's source (owned by reader) or null.
uint16_t OpenText(const std::string& file, bool archived, const std::string& member,
                  TextFileReader* reader, ArchiveSource** archive);

// The outcome of reading an edition whole.
struct EditionCheck {
  uint16_t error = 0;   // a file could not be read (the run ends with it) ...
  std::string file;     // ... and this is the file
  const EditionSource* unusable = nullptr;  // or this edition, or one it is made from, is unusable ...
  std::string reason;   // ... for this reason, as the console says it
  // ... because its text is not what its first line's CRC says.
  bool wrongCrc = false;
  uint16_t statedCrc = 0;
  uint16_t summedCrc = 0;
};

class EditionReader {
 public:
  EditionReader() = default;
  EditionReader(const EditionReader&) = delete;
  EditionReader& operator=(const EditionReader&) = delete;

  enum class Use {
    kLines,  // the lines are all that is wanted
    kCheck,  // CheckWhole comes: every text and nodediff result is summed as it goes
  };
  // Opens every file the edition is read from. Answers 0, or the error of the
  // first open that failed, *failed being the edition whose file that is.
  uint16_t Open(const EditionSource& edition, const EditionSource** failed,
                Use use = Use::kLines);
  // The edition's text when it is read as it is (no nodediff): the reader's
  // fast path. Else null.
  TextFileReader* text() { return text_; }
  // The nodediff that makes the edition, else null.
  NodediffApplier* nodediff() { return levels_.empty() ? nullptr : levels_.back().applier; }
  // Reads everything the edition is made of to its end: every archive
  // member whole (its own checksum), the text under the nodediffs and every
  // nodediff's result against the CRC its first line names. Called on a
  // reader opened for kCheck, after any part of its lines was read.
  EditionCheck CheckWhole();
  // What a failure of reading the edition's lines (rc) comes from: a file
  // that could not be read, or a part of the edition that is unusable.
  EditionCheck Explain(uint16_t rc) const;
  uint16_t Close();

 private:
  struct Level {
    NodediffApplier* applier;
    const EditionSource* edition;
    ArchiveSource* diffArchive;  // the nodediff's archive, or null
  };
  uint16_t OpenLevel(const EditionSource& edition, std::unique_ptr<LineSource>* lines,
                     const EditionSource** failed, Use use);
  // Why reading a text failed, into *check.
  void TextFailed(uint16_t rc, const ArchiveSource* archive, const EditionSource& edition,
                  EditionCheck* check) const;
  // The first fault of a nodediff, from the first applied on, into *check;
  // false when there is none.
  bool NodediffFailed(EditionCheck* check) const;

  std::unique_ptr<LineSource> top_;
  TextFileReader* text_ = nullptr;
  TextFileReader* bottom_ = nullptr;  // the text the first nodediff changes, or text_
  const EditionSource* bottomEdition_ = nullptr;
  ArchiveSource* bottomArchive_ = nullptr;
  std::vector<Level> levels_;  // from the first nodediff applied to the last
};

}  // namespace tarvo

#endif  // TARVO_REPORT_EDITIONS_EDITION_H_
