#include "common/version.h"

namespace tarvo {

std::string VersionText(const std::string& program) {
  return program + " " + kVersion + "\n" +
         "Copyright (C) " + kCopyrightYears + " " + kCopyrightHolder + ".\n"
         "Licence MIT: the MIT licence <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace tarvo
