#include "exchange/text_encoding.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "ledger/entries/charset.h"
#include "ledger/entries/gbk.h"

namespace exchange {

namespace {

// The length of the UTF-8 character starting at s[i], 0 when it is not well formed.
size_t utf8CharLength(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

// How many bytes the UTF-8 character led by `lead` takes; 0 for a byte no character starts with.
size_t utf8LeadLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether s[i..] is the start of a character that the end of `s` cuts off: a lead byte and
// fewer continuation bytes than it asks for. Whether it is well formed is known once it is whole.
bool cutAtEnd(std::string_view s, size_t i) {
    const size_t need = utf8LeadLength(static_cast<unsigned char>(s[i]));
    if (need < 2 || s.size() - i >= need) return false;
    for (size_t k = i + 1; k < s.size(); ++k) {
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return false;
    }
    return true;
}

}  // namespace

bool Utf8Check::feed(std::string_view piece) {
    size_t i = 0;
    if (!pending_.empty()) {
        const size_t need = utf8LeadLength(static_cast<unsigned char>(pending_[0]));
        while (pending_.size() < need && i < piece.size()) pending_ += piece[i++];
        if (pending_.size() < need) return cutAtEnd(pending_, 0);
        if (utf8CharLength(pending_, 0) != need) return false;
        pending_.clear();
    }
    while (i < piece.size()) {
        if (static_cast<unsigned char>(piece[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t n = utf8CharLength(piece, i);
        if (n == 0) {
            if (!cutAtEnd(piece, i)) return false;
            pending_.assign(piece.substr(i));
            return true;
        }
        i += n;
    }
    return true;
}

bool Gb18030Decoder::feed(std::string_view piece, std::string& out) {
    out.clear();
    std::string joined;
    if (!pending_.empty()) {
        joined = pending_;
        joined += piece;
        pending_.clear();
        piece = joined;
    }
    // A GB18030 character of one to four bytes takes at most four in UTF-8.
    out.reserve(piece.size() * 2 + 16);
    switch (ledger::decodeText(ledger::Charset::Gb18030, piece, out)) {
        case ledger::Converted::All:
            return true;
        case ledger::Converted::Cut:  // a character cut at the end: it waits for the next piece
            pending_.assign(piece);
            return true;
        case ledger::Converted::Invalid:
            break;
    }
    out.clear();
    return false;
}

bool isValidUtf8(std::string_view bytes) {
    Utf8Check check;
    return check.feed(bytes) && check.finish();
}

bool decodeFileText(std::string_view bytes, std::string& utf8) {
    utf8.clear();
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        if (!isValidUtf8(bytes)) return false;
        utf8.assign(bytes);
        return true;
    }
    if (isValidUtf8(bytes)) {
        utf8.assign(bytes);
        return true;
    }
    Gb18030Decoder decoder;
    if (decoder.feed(bytes, utf8) && decoder.finish()) return true;
    utf8.clear();
    return false;
}

std::string toGbkCut(std::string_view utf8, int maxBytes) {
    std::string gbk;
    if (auto whole = ledger::utf8ToGbk(utf8)) {
        gbk = std::move(*whole);
    } else {
        // One character at a time, so that only the ones without a GBK form are replaced: the
        // yen sign by the full-width one, a few marks by their nearest, anything else (an emoji
        // in a payee's name) by a square, so that the text still shows something was there.
        static constexpr std::pair<std::string_view, std::string_view> kNearest[] = {
            {"\xC2\xA5", "\xEF\xBF\xA5"},  // ¥ -> ￥
            {"\xC2\xA0", " "},             // no-break space
            {"\xE2\x80\x93", "-"},         // en dash
            {"\xE2\x80\xA2", "\xC2\xB7"},  // bullet -> middle dot
        };
        for (size_t i = 0; i < utf8.size();) {
            size_t n = utf8CharLength(utf8, i);
            if (n == 0) n = 1;
            std::string_view ch = utf8.substr(i, n);
            for (const auto& [from, to] : kNearest) {
                if (ch == from) ch = to;
            }
            if (auto c = ledger::utf8ToGbk(ch)) {
                gbk += *c;
            } else if (ch.size() > 1 || static_cast<unsigned char>(ch[0]) >= 0x80) {
                gbk += "\xA1\xF5";  // □
            }
            i += n;
        }
    }
    if (maxBytes < 0) maxBytes = 0;
    if (gbk.size() <= static_cast<size_t>(maxBytes)) return gbk;
    // Walk GBK characters (a lead byte of 0x81 or more takes two bytes) up to the limit.
    size_t end = 0;
    while (end < gbk.size()) {
        const size_t n = static_cast<unsigned char>(gbk[end]) >= 0x81 ? 2 : 1;
        if (end + n > static_cast<size_t>(maxBytes)) break;
        end += n;
    }
    gbk.resize(end);
    return gbk;
}

}  // namespace exchange
