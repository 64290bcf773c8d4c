#include "report/editions/edition.h"

#include "common/text.h"
#include "platform/dir.h"
#include "platform/errors.h"
#include "report/editions/nodelist_crc.h"

namespace tarvo {
namespace {

// Nodediffs are small: a short block is enough to pass their lines on.
constexpr size_t kNodediffBlockSize = 4096;

// An edition as the console names it: a text file under its name on disk;
// an archive's member and the edition a nodediff makes, which have none,
// under the name made for them in the report.
std::string Shown(const EditionSource& edition) {
  if (edition.base != nullptr || edition.archived) return FileNamePart(edition.name);
  return FileNamePart(platform::ResolveCase(edition.name));
}

bool IsDataError(uint16_t rc) {
  return rc == platform::kErrInvalidData || rc == platform::kErrInvalidFormat;
}

}  // namespace

EditionSource PlainEdition(const std::string& path) {
  EditionSource edition;
  edition.name = path;
  edition.file = path;
  return edition;
}

std::string EditionDetail(const EditionSource& edition) {
  if (edition.base != nullptr) return ", " + Shown(*edition.base) + " + nodediff";
  if (!edition.archived) return "";
  // A member under a name of its own (not the edition's) is shown by it; a
  // packed single file has none ("data").
  const std::string member = FileNamePart(edition.member);
  if (member.find('.') != std::string::npos &&
      UpperText(member) != UpperText(FileNamePart(edition.name))) {
    return ", " + member;
  }
  return ", " + Shown(edition);
}

uint16_t OpenText(const std::string& file, bool archived, const std::string& member,
                  TextFileReader* reader, ArchiveSource** archive) {
  *archive = nullptr;
  if (!archived) return reader->Open(file);
  auto source = std::make_unique<ArchiveSource>();
  const uint16_t rc = source->Open(file, member);
  if (rc != 0) return rc;
  *archive = source.get();
  reader->Open(std::move(source));
  return 0;
}

uint16_t EditionReader::OpenLevel(const EditionSource& edition,
                                  std::unique_ptr<LineSource>* lines,
                                  const EditionSource** failed, Use use) {
  if (edition.base == nullptr) {
    auto text = std::make_unique<TextFileReader>();
    const uint16_t rc =
        OpenText(edition.file, edition.archived, edition.member, text.get(), &bottomArchive_);
    if (rc != 0) {
      *failed = &edition;
      return rc;
    }
    if (use == Use::kCheck) text->SumWhole();
    bottom_ = text.get();
    bottomEdition_ = &edition;
    *lines = std::move(text);
    return 0;
  }
  std::unique_ptr<LineSource> base;
  uint16_t rc = OpenLevel(*edition.base, &base, failed, use);
  if (rc != 0) return rc;
  auto diff = std::make_unique<TextFileReader>(kNodediffBlockSize);
  ArchiveSource* diffArchive = nullptr;
  rc = OpenText(edition.file, edition.archived, edition.member, diff.get(), &diffArchive);
  if (rc != 0) {
    *failed = &edition;
    return rc;
  }
  auto applier =
      std::make_unique<NodediffApplier>(std::move(base), std::move(diff), use == Use::kCheck);
  levels_.push_back({applier.get(), &edition, diffArchive});
  *lines = std::move(applier);
  return 0;
}

uint16_t EditionReader::Open(const EditionSource& edition, const EditionSource** failed,
                             Use use) {
  Close();
  *failed = nullptr;
  const uint16_t rc = OpenLevel(edition, &top_, failed, use);
  if (rc != 0) {
    Close();
    return rc;
  }
  if (levels_.empty()) text_ = bottom_;
  return 0;
}

void EditionReader::TextFailed(uint16_t rc, const ArchiveSource* archive,
                               const EditionSource& edition, EditionCheck* check) const {
  if (archive != nullptr && archive->tooLarge()) {
    check->unusable = &edition;
    check->reason = "nodelist in the archive too large";
  } else if (archive != nullptr && IsDataError(rc)) {
    check->unusable = &edition;
    check->reason = "damaged archive";
  } else {
    check->error = rc;
    check->file = edition.file;
  }
}

bool EditionReader::NodediffFailed(EditionCheck* check) const {
  for (const Level& level : levels_) {
    const EditionSource& edition = *level.edition;
    switch (level.applier->fault()) {
      case NodediffFault::kNone:
      case NodediffFault::kBaseFailed:  // the level below has the cause
        continue;
      case NodediffFault::kDiffFailed:
        TextFailed(level.applier->error(), level.diffArchive, edition, check);
        return true;
      case NodediffFault::kDamaged:
        check->reason = "damaged nodediff";
        break;
      case NodediffFault::kPastEnd:
        check->reason = "nodediff runs past the end of " + Shown(*edition.base);
        break;
      case NodediffFault::kWrongCrc:
        check->reason = "nodediff result fails its CRC";
        check->wrongCrc = StatedNodelistCrc(level.applier->resultFirstLine(), &check->statedCrc);
        check->summedCrc = level.applier->resultCrc();
        break;
    }
    check->unusable = &edition;
    return true;
  }
  return false;
}

EditionCheck EditionReader::Explain(uint16_t rc) const {
  EditionCheck check;
  if (levels_.empty() || levels_.front().applier->fault() == NodediffFault::kBaseFailed) {
    TextFailed(rc, bottomArchive_, *bottomEdition_, &check);
  } else if (!NodediffFailed(&check)) {
    check.error = rc;
    check.file = levels_.back().edition->file;
  }
  return check;
}

EditionCheck EditionReader::CheckWhole() {
  EditionCheck check;
  // From the last nodediff down: each reads what the one above left of its
  // result, then the text under the first is read to its end. A fault
  // below shows in every nodediff above it, so the lowest one is the cause.
  for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) level->applier->Finish();
  // A text file alone whose first line names no CRC has nothing to prove
  // by the rest: it is read as far as the net, as it always was.
  uint16_t named = 0;
  const TextSum* sum = bottom_->sum();
  if (levels_.empty() && bottomArchive_ == nullptr && sum != nullptr && !sum->NamesCrc(&named)) {
    return check;
  }
  const bool bottomFailed =
      !levels_.empty() && levels_.front().applier->fault() == NodediffFault::kBaseFailed;
  const uint16_t bottomRc = bottomFailed ? levels_.front().applier->error() : bottom_->ReadRest();
  if (bottomRc != 0) {
    TextFailed(bottomRc, bottomArchive_, *bottomEdition_, &check);
    return check;
  }
  // The text itself, when its first line names the sum of the rest.
  if (sum != nullptr && sum->NamesCrc(&check.statedCrc) && check.statedCrc != sum->crc()) {
    check.unusable = bottomEdition_;
    check.wrongCrc = true;
    check.summedCrc = sum->crc();
    check.reason = "fails its CRC";
    return check;
  }
  NodediffFailed(&check);
  return check;
}

uint16_t EditionReader::Close() {
  const uint16_t rc = text_ != nullptr ? text_->Close() : 0;
  top_.reset();
  text_ = nullptr;
  bottom_ = nullptr;
  bottomEdition_ = nullptr;
  bottomArchive_ = nullptr;
  levels_.clear();
  return rc;
}

}  // namespace tarvo
