#pragma once

// The first letters of a text's Mandarin readings, so that an item can be found by typing them:
// "mc" finds 买菜. The readings are built into the program from the Unicode reading table when
// the build machine had it; without them only a text's own letters and digits count.

#include <string>
#include <string_view>

namespace ledger {

// Whether the program was built with the reading table.
bool haveReadingInitials();

// One byte per character of the GBK text `gbk`: for a Chinese character the first letter of its
// usual reading ('a' to 'z'), for an ASCII letter or digit itself in lower case, and a space for
// any other character (or a Chinese one without a known reading), which no typed initial matches.
std::string readingInitials(std::string_view gbk);

}  // namespace ledger
