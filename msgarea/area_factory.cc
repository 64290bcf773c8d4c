#include "msgarea/area_factory.h"

#include "common/text.h"
#include "msgarea/jam/jam_area.h"
#include "msgarea/msgdir/msgdir_area.h"
#include "msgarea/squish/squish_area.h"
#include "platform/dir.h"

namespace tarvo {

namespace {

// An unopened object for type letter 'J', 'S' or 'F'; nullptr otherwise.
std::unique_ptr<MessageArea> ConstructArea(char upperLetter) {
  switch (upperLetter) {
    case 'J':
      return JamArea::New();
    case 'S':
      return SquishArea::New();
    case 'F':
      return MsgDirArea::New();
    default:
      return nullptr;
  }
}

}  // namespace

bool MakeArea(std::unique_ptr<MessageArea>& area, const std::string& areaSpecifier) {
  area.reset();
  if (areaSpecifier.empty()) return false;
  char letter = areaSpecifier[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  area = ConstructArea(letter);
  if (!area) return false;
  area->AssignPath(areaSpecifier.substr(1, kMaxAreaPath));
  return true;
}

std::string AreaSpecifierProblem(const std::string& areaSpecifier) {
  if (areaSpecifier.empty()) return "has no type letter";
  const std::string path = areaSpecifier.substr(1, kMaxAreaPath);
  switch (areaSpecifier[0]) {
    case 'J': case 'j': case 'S': case 's': {
      if (const char* problem = BasePathProblem(path)) return problem;
      // A Squish base name ends at its first dot: ".X" would leave none.
      const bool squish = areaSpecifier[0] == 'S' || areaSpecifier[0] == 's';
      if (squish && FileNamePart(path)[0] == '.') {
        return "starts with a dot: a Squish base name ends at its first dot, so none is left";
      }
      return "";
    }
    case 'F': case 'f':
      if (path.empty()) return "is empty: it names no directory";
      // The messages need a directory of their own ("/", "/tmp/.."); a ".."
      // below the root is the user's to write.
      if (platform::FullPath(path) == "/") return "names the root directory";
      return "";
    default:
      return "has an unknown type letter";
  }
}

bool OpenOrCreateArea(std::unique_ptr<MessageArea>& area, const std::string& areaSpecifier,
                      std::string* problem) {
  area.reset();
  // A base without a name of its own would put its files beside it
  // (".jhr", "/.sqd"): refused before anything is made.
  const std::string why = AreaSpecifierProblem(areaSpecifier);
  if (problem != nullptr) *problem = why;
  if (!why.empty()) return false;
  if (!MakeArea(area, areaSpecifier)) return false;
  // A creation that fails, its last flush included, fails the open: a base
  // that a power cut could take away is not posted into.
  if (!area->AreaExists() && area->CreateArea(200, 10) != 0) {
    DisposeArea(area);
    return false;
  }
  if (area->OpenArea() != 0) {
    DisposeArea(area);
    return false;
  }
  return true;
}

void DisposeArea(std::unique_ptr<MessageArea>& area) { area.reset(); }

}  // namespace tarvo
