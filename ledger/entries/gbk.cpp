#include "ledger/entries/gbk.h"

#include "ledger/entries/charset.h"

namespace ledger {
namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";  // U+FFFD

bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Bytes of the UTF-8 sequence that starts with `lead`; 1 for a byte that cannot start one.
size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() * 3 / 2 + 1);
    while (!gbk.empty()) {
        if (decodeText(Charset::Gbk, gbk, out) == Converted::All) break;
        // An invalid or incomplete character: a lead byte with a byte of the trail range after
        // it is taken as one unmapped pair, anything else as one bad byte.
        const auto b = static_cast<unsigned char>(gbk[0]);
        size_t skip = 1;
        if (b >= 0x81 && b <= 0xFE && gbk.size() >= 2 &&
            isTrailByte(static_cast<unsigned char>(gbk[1]))) {
            skip = 2;
        }
        out += kReplacement;
        gbk.remove_prefix(skip);
    }
    return out;
}

std::optional<std::string> utf8ToGbk(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    if (encodeGbk(utf8, out) != Converted::All) return std::nullopt;
    return out;
}

std::optional<int> gbkLength(std::string_view utf8) {
    std::optional<std::string> gbk = utf8ToGbk(utf8);
    if (!gbk) return std::nullopt;
    return static_cast<int>(gbk->size());
}

std::string cutToGbkLength(std::string_view utf8, int maxBytes) {
    size_t budget = maxBytes > 0 ? static_cast<size_t>(maxBytes) : 0;
    size_t used = 0;
    size_t end = 0;
    while (end < utf8.size()) {
        size_t n = utf8SequenceLength(static_cast<unsigned char>(utf8[end]));
        if (end + n > utf8.size()) break;
        std::optional<std::string> gbk = utf8ToGbk(utf8.substr(end, n));
        if (!gbk || used + gbk->size() > budget) break;
        used += gbk->size();
        end += n;
    }
    return std::string(utf8.substr(0, end));
}

}  // namespace ledger
