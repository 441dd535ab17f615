// The one conversion between GBK, GB18030 and UTF-8 gives the same bytes on every system: the
// same table runs on Linux (iconv) and on Windows (the code page and the GB18030 tables), and
// on Linux the tables Windows uses are checked against iconv for every code.

#include "ledger/entries/charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "ledger/entries/gbk.h"

#ifndef _WIN32
#include <iconv.h>

#include "ledger/entries/gb18030_tables.h"
#endif

namespace ledger {
namespace {

struct Case {
    const char* what;
    std::string_view utf8;
    std::string_view bytes;
};

// Texts whose GBK bytes are the same on both systems, both ways.
const Case kGbk[] = {
    {"words and ASCII", "餐饮 Café", "\xb2\xcd\xd2\xfb\x20\x43\x61\x66\xa8\xa6"},
    {"the euro sign at 0x80", "€5", "\x80\x35"},
    {"GBK's own additions", "〇〡", "\xa9\x96\xa9\x40"},
    {"roman numerals", "ⅰ", "\xa2\xa1"},
    {"small forms", "﹫", "\xa9\x88"},
    {"the year word", "年", "\xc4\xea"},
};

TEST(Charset, GbkTextsGiveTheSameBytesBothWays) {
    for (const Case& c : kGbk) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8ToGbk(c.utf8), std::optional<std::string>(c.bytes));
        EXPECT_EQ(gbkToUtf8(c.bytes), c.utf8);
    }
}

// What glibc's GBK has no form for is refused on every system, though code page 936 maps some
// of it: the user-defined area (to the private use area), the codes GB18030 later filled in.
TEST(Charset, WhatGlibcLeavesOutOfGbkIsRefusedBothWays) {
    const std::string_view noForm[] = {"ǹ", "\xee\x80\x80" /* U+E000 */, "⿰", "😀"};
    for (std::string_view text : noForm) {
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(utf8ToGbk(text), std::nullopt);
    }
    const std::string_view notGbk[] = {"\xaa\xa1", "\xf8\xa1", "\xa1\x40", "\xa2\xe3",
                                       "\xa8\xbf", "\xa6\xd9", "\xfe\x50", "\xff"};
    for (std::string_view bytes : notGbk) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        std::string out;
        std::string_view in = bytes;
        EXPECT_EQ(decodeText(Charset::Gbk, in, out), Converted::Invalid);
        EXPECT_EQ(in.size(), bytes.size()) << "nothing is taken from a refused character";
    }
}

// GB18030, as a bill file is read: what GBK has, and beyond it the user-defined area, the codes
// GBK left empty, and the four-byte codes up to the last plane.
TEST(Charset, Gb18030ReadsTheSameOnEverySystem) {
    const Case cases[] = {
        {"GBK's part", "餐饮 Café", "\xb2\xcd\xd2\xfb\x20\x43\x61\x66\xa8\xa6"},
        {"the user-defined area", "\xee\x80\x80", "\xaa\xa1"},
        {"the euro sign's own code", "€", "\xa2\xe3"},
        {"a vertical form", "\xef\xb8\x90", "\xa6\xd9"},
        {"a two-byte code of a character beyond the first plane", "\xf0\xa0\x82\x87", "\xfe\x51"},
        {"the first four-byte code", "\xc2\x80", "\x81\x30\x81\x30"},
        {"a four-byte code inside a run", "\xe3\x90\x81", "\x81\x39\xef\x30"},
        {"the last code of the first plane", "\xef\xbf\xbf", "\x84\x31\xa4\x39"},
        {"the first code beyond it", "\xf0\x90\x80\x80", "\x90\x30\x81\x30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        std::string_view in = c.bytes;
        EXPECT_EQ(decodeText(Charset::Gb18030, in, out), Converted::All);
        EXPECT_EQ(out, c.utf8);
    }
}

TEST(Charset, ACharacterCutByTheEndWaitsAndABadOneStops) {
    const struct {
        const char* what;
        Charset set;
        std::string_view bytes;
        Converted end;
        size_t left;
    } cases[] = {
        {"a GBK lead byte at the end", Charset::Gbk, "ab\xc4", Converted::Cut, 1},
        {"two of four GB18030 bytes", Charset::Gb18030, "a\x81\x30", Converted::Cut, 2},
        {"three of four", Charset::Gb18030, "\x81\x30\x81", Converted::Cut, 3},
        {"a GB18030 0x80", Charset::Gb18030, "a\x80z", Converted::Invalid, 2},
        {"a four-byte code past the last plane", Charset::Gb18030, "\xe3\x32\x9a\x36",
         Converted::Invalid, 4},
        {"a lead byte and a bad trail", Charset::Gbk, "\xc4\x20", Converted::Invalid, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        std::string_view in = c.bytes;
        EXPECT_EQ(decodeText(c.set, in, out), c.end);
        EXPECT_EQ(in.size(), c.left);
    }
}

#ifndef _WIN32
// The code point iconv gives for `bytes` in GB18030; 0 when it gives none.
uint32_t glibcCodePoint(iconv_t cd, const std::string& bytes) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(bytes.data());
    size_t left = bytes.size();
    unsigned char buf[8];
    char* dst = reinterpret_cast<char*>(buf);
    size_t room = sizeof buf;
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0 ||
        sizeof buf - room != 4) {
        return 0;
    }
    return uint32_t{buf[0]} << 24 | uint32_t{buf[1]} << 16 | uint32_t{buf[2]} << 8 | buf[3];
}

// The tables Windows reads GB18030 with are glibc's converter, code by code.
TEST(Charset, TheWindowsGb18030TablesAreGlibcs) {
    iconv_t cd = iconv_open("UTF-32BE", "GB18030");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (const gb18030::Run& r : gb18030::kTwoByteExtra) {
        const auto lead = static_cast<char>(r.first >> 8);
        unsigned trail = r.first & 0xFF;
        for (uint32_t k = 0; k < r.count; ++k, ++trail) {
            if (trail == 0x7F) ++trail;
            EXPECT_EQ(glibcCodePoint(cd, {lead, static_cast<char>(trail)}), r.codePoint + k)
                << std::hex << r.first;
        }
    }
    uint32_t covered = 0;
    for (const gb18030::Run& r : gb18030::kFourByteBmp) {
        for (uint32_t k = 0; k < r.count; ++k) {
            uint32_t i = r.first + k;
            const char b4 = static_cast<char>(0x30 + i % 10);
            i /= 10;
            const char b3 = static_cast<char>(0x81 + i % 126);
            i /= 126;
            const char b2 = static_cast<char>(0x30 + i % 10);
            const char b1 = static_cast<char>(0x81 + i / 10);
            ASSERT_EQ(glibcCodePoint(cd, {b1, b2, b3, b4}), r.codePoint + k) << r.first + k;
        }
        covered += r.count;
    }
    // Every four-byte code of the first plane that glibc reads is in a run.
    uint32_t glibcHas = 0;
    for (uint32_t index = 0; index < 4 * 12600; ++index) {
        uint32_t i = index;
        const char b4 = static_cast<char>(0x30 + i % 10);
        i /= 10;
        const char b3 = static_cast<char>(0x81 + i % 126);
        i /= 126;
        const char b2 = static_cast<char>(0x30 + i % 10);
        const char b1 = static_cast<char>(0x81 + i / 10);
        glibcHas += glibcCodePoint(cd, {b1, b2, b3, b4}) != 0;
    }
    EXPECT_EQ(covered, glibcHas);
    iconv_close(cd);
}
#endif

}  // namespace
}  // namespace ledger
