// The conversions of charset.h through the system's code page 936, one character at a time, held
// to what glibc's converters accept so that both systems give the same bytes. GB18030 is GBK and
// what gb18030_tables.h adds to it: code page 54936 is missing from some systems (Wine has none)
// and maps a few codes otherwise than glibc. The code page splits no character wrongly (each is cut
// out by its lead and trail bytes first), refuses invalid bytes (MB_ERR_INVALID_CHARS) and,
// writing, never puts a look-alike in place of a character (WC_NO_BEST_FIT_CHARS, and the bytes
// read back must give the character again). What the code page maps and glibc does not is refused
// here: the private use area, where the user-defined codes land, and the few codes in
// kGlibcUnmapped.

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "ledger/entries/charset.h"
#include "ledger/entries/gb18030_tables.h"

namespace ledger {
namespace {

constexpr UINT kGbkPage = 936;

// GBK codes that code page 936 maps and glibc's CP936 does not (the characters GB18030 added to
// GBK's empty places, which glibc keeps out of GBK).
constexpr uint16_t kGlibcUnmapped[] = {
    0xA2E3,  // the euro sign's place in GB18030; GBK has it at 0x80 only
    0xA8BF,  // ǹ
    0xA98A, 0xA98B, 0xA98C, 0xA98D, 0xA98E, 0xA98F, 0xA990, 0xA991, 0xA992, 0xA993,
    0xA994, 0xA995,  // the ideographic description characters
    0xFE50, 0xFE54, 0xFE55, 0xFE56, 0xFE57, 0xFE58, 0xFE5A, 0xFE5B, 0xFE5C, 0xFE5D,
    0xFE5E, 0xFE5F, 0xFE60, 0xFE62, 0xFE63, 0xFE64, 0xFE65, 0xFE68, 0xFE69, 0xFE6A,
    0xFE6B, 0xFE6E, 0xFE6F, 0xFE70, 0xFE71, 0xFE72, 0xFE73, 0xFE74, 0xFE75, 0xFE77,
    0xFE78, 0xFE79, 0xFE7A, 0xFE7B, 0xFE7C, 0xFE7D, 0xFE80, 0xFE81, 0xFE82, 0xFE83,
    0xFE84, 0xFE85, 0xFE86, 0xFE87, 0xFE88, 0xFE89, 0xFE8A, 0xFE8B, 0xFE8C, 0xFE8D,
    0xFE8E, 0xFE8F, 0xFE92, 0xFE93, 0xFE94, 0xFE95, 0xFE96, 0xFE97, 0xFE98, 0xFE99,
    0xFE9A, 0xFE9B, 0xFE9C, 0xFE9D, 0xFE9E, 0xFE9F, 0xFEA0,  // radicals and CJK extension
                                                             // characters
};

bool glibcUnmapped(unsigned char lead, unsigned char trail) {
    const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
    return std::find(std::begin(kGlibcUnmapped), std::end(kGlibcUnmapped), code) !=
           std::end(kGlibcUnmapped);
}

bool privateUse(wchar_t c) { return c >= 0xE000 && c <= 0xF8FF; }

bool isTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
bool isLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool isDigit(unsigned char b) { return b >= 0x30 && b <= 0x39; }

// The bytes of the character at the start of `s` by its lead and trail bytes alone: 0 when they
// cannot start one, -1 when the end cuts it off.
int characterLength(Charset set, std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    if (b(0) < 0x80) return 1;
    if (set == Charset::Gbk && b(0) == 0x80) return 1;  // the euro sign
    if (!isLead(b(0))) return 0;
    if (s.size() < 2) return -1;
    if (isTrail(b(1))) return 2;
    if (set == Charset::Gbk || !isDigit(b(1))) return 0;
    if (s.size() < 3) return -1;
    if (!isLead(b(2))) return 0;
    if (s.size() < 4) return -1;
    return isDigit(b(3)) ? 4 : 0;
}

void appendUtf8(const wchar_t* w, int n, std::string& out);

void appendCodePoint(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A trail byte's place among the trail bytes, 0x7F left out.
uint32_t trailPlace(unsigned char b) { return b - 0x40u - (b > 0x7F ? 1u : 0u); }

// The code point of a two-byte GB18030 code that GBK does not have; 0 when there is none. The
// three user-defined areas map to the private use area in order.
uint32_t gb18030Extra(unsigned char lead, unsigned char trail) {
    if (lead >= 0xAA && lead <= 0xAF && trail >= 0xA1)
        return 0xE000 + (lead - 0xAA) * 94 + (trail - 0xA1);
    if (lead >= 0xF8 && trail >= 0xA1) return 0xE234 + (lead - 0xF8) * 94 + (trail - 0xA1);
    if (lead >= 0xA1 && lead <= 0xA7 && trail <= 0xA0)
        return 0xE4C6 + (lead - 0xA1) * 96 + trailPlace(trail);
    for (const gb18030::Run& r : gb18030::kTwoByteExtra) {
        if (r.first >> 8 != lead) continue;
        const uint32_t from = trailPlace(static_cast<unsigned char>(r.first & 0xFF));
        const uint32_t at = trailPlace(trail);
        if (at >= from && at < from + r.count) return r.codePoint + (at - from);
    }
    return 0;
}

// The code point of a four-byte GB18030 code; 0 when it names none.
uint32_t gb18030FourByte(std::string_view s) {
    const auto b = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(s[i]));
    };
    const uint32_t tail = ((b(1) - 0x30) * 126 + (b(2) - 0x81)) * 10 + (b(3) - 0x30);
    if (b(0) >= gb18030::kSupplementaryFirstLead) {
        const uint32_t cp = 0x10000 + (b(0) - gb18030::kSupplementaryFirstLead) * 12600 + tail;
        return cp <= 0x10FFFF ? cp : 0;
    }
    const uint32_t index = (b(0) - 0x81) * 12600 + tail;
    for (const gb18030::Run& r : gb18030::kFourByteBmp) {
        if (index >= r.first && index < r.first + r.count) return r.codePoint + (index - r.first);
    }
    return 0;
}

// The UTF-8 of one GBK code of two bytes, as glibc has it; false when it has none.
bool decodeGbkPair(std::string_view pair, std::string& out) {
    wchar_t w[4];
    const int got = MultiByteToWideChar(kGbkPage, MB_ERR_INVALID_CHARS, pair.data(), 2, w, 4);
    const auto lead = static_cast<unsigned char>(pair[0]);
    const auto trail = static_cast<unsigned char>(pair[1]);
    if (got <= 0 || privateUse(w[0]) || glibcUnmapped(lead, trail)) return false;
    appendUtf8(w, got, out);
    return true;
}

void appendUtf8(const wchar_t* w, int n, std::string& out) {
    char buf[16];
    const int got = WideCharToMultiByte(CP_UTF8, 0, w, n, buf, sizeof buf, nullptr, nullptr);
    out.append(buf, static_cast<size_t>(got > 0 ? got : 0));
}

}  // namespace

Converted decodeText(Charset from, std::string_view& in, std::string& out) {
    while (!in.empty()) {
        const auto lead = static_cast<unsigned char>(in[0]);
        if (lead < 0x80) {
            out += in[0];
            in.remove_prefix(1);
            continue;
        }
        const int n = characterLength(from, in);
        if (n < 0) return Converted::Cut;
        if (n == 0) return Converted::Invalid;
        if (n == 1) {  // the euro sign of GBK
            appendCodePoint(0x20AC, out);
        } else if (n == 2) {
            if (!decodeGbkPair(in.substr(0, 2), out)) {
                const uint32_t cp = from == Charset::Gb18030
                                        ? gb18030Extra(lead, static_cast<unsigned char>(in[1]))
                                        : 0;
                if (cp == 0) return Converted::Invalid;
                appendCodePoint(cp, out);
            }
        } else {
            const uint32_t cp = gb18030FourByte(in.substr(0, 4));
            if (cp == 0) return Converted::Invalid;
            appendCodePoint(cp, out);
        }
        in.remove_prefix(static_cast<size_t>(n));
    }
    return Converted::All;
}

Converted encodeGbk(std::string_view& in, std::string& out) {
    while (!in.empty()) {
        const auto lead = static_cast<unsigned char>(in[0]);
        if (lead < 0x80) {
            out += in[0];
            in.remove_prefix(1);
            continue;
        }
        int n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lead < 0xC2 || lead > 0xF4) return Converted::Invalid;
        if (in.size() < static_cast<size_t>(n)) {
            // Cut off only when what is there could begin the character.
            for (size_t i = 1; i < in.size(); ++i) {
                if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) return Converted::Invalid;
            }
            return Converted::Cut;
        }
        wchar_t w[2];
        const int wn = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in.data(), n, w, 2);
        if (wn <= 0 || privateUse(w[0])) return Converted::Invalid;
        char bytes[4];
        BOOL defaulted = FALSE;
        const int bn = WideCharToMultiByte(kGbkPage, WC_NO_BEST_FIT_CHARS, w, wn, bytes,
                                           sizeof bytes, nullptr, &defaulted);
        if (bn <= 0 || defaulted) return Converted::Invalid;
        // The bytes must read back as the character: no stand-in, no code glibc leaves out.
        std::string_view back(bytes, static_cast<size_t>(bn));
        std::string again;
        if (decodeText(Charset::Gbk, back, again) != Converted::All ||
            again != in.substr(0, static_cast<size_t>(n))) {
            return Converted::Invalid;
        }
        out.append(bytes, static_cast<size_t>(bn));
        in.remove_prefix(static_cast<size_t>(n));
    }
    return Converted::All;
}

}  // namespace ledger
