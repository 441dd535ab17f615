#include "ledger/insight/pinyin_initials.h"

#include <cstddef>

#include "ledger/entries/gbk.h"

namespace ledger {
namespace {

#include "pinyin_initials.inc"

constexpr size_t kInitialsCount = sizeof kInitials - 1;

char letterOf(char32_t c) {
    if (c < 0x80) {
        char a = static_cast<char>(c);
        if (a >= 'A' && a <= 'Z') return static_cast<char>(a - 'A' + 'a');
        if ((a >= 'a' && a <= 'z') || (a >= '0' && a <= '9')) return a;
        return ' ';
    }
    if (c >= kInitialsFirst && c - kInitialsFirst < kInitialsCount) {
        char letter = kInitials[c - kInitialsFirst];
        if (letter >= 'a' && letter <= 'z') return letter;
    }
    return ' ';
}

}  // namespace

bool haveReadingInitials() { return kInitialsCount > 0; }

std::string readingInitials(std::string_view gbk) {
    // The GBK text becomes one code point per character (an invalid byte or pair one U+FFFD), so
    // the letters stand in the text's own character order.
    const std::string utf8 = gbkToUtf8(gbk);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + n > utf8.size()) n = utf8.size() - i;
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out += letterOf(c);
        i += n;
    }
    return out;
}

}  // namespace ledger
