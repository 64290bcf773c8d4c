// Reading the grid back in the toolkit's tests.
#ifndef TARVO_TESTING_TUI_TEST_UTIL_H_
#define TARVO_TESTING_TUI_TEST_UTIL_H_

#include <cstdint>
#include <map>
#include <string>

#include "platform/screen.h"

namespace tarvo {

// Columns from..to of a row as UTF-8, frame characters as their glyphs.
std::string RowText(const platform::Screen& screen, int row, int from = 1,
                    int to = platform::kScreenColumns);
// Columns from..to of a row, each attribute as its letter in legend, '?'
// for one not in it.
std::string RowAttrs(const platform::Screen& screen, int row, int from, int to,
                     const std::map<uint8_t, char>& legend);
// Every cell gets a character and attribute of its own, so that a restore
// that puts back the wrong cell shows.
void FillDistinct(platform::Screen& screen);

}  // namespace tarvo

#endif  // TARVO_TESTING_TUI_TEST_UTIL_H_
