/*
 * Checks readWrittenAmount on amounts as people type them. Each case is written in UTF-8,
 * converted to GBK with utf8ToGbk, and then read. The first test lists accepted forms with the
 * float each must give. The second lists texts that must give no value at all.
 */
#include "ledger/entries/written_amount.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ledger/entries/gbk.h"

namespace ledger {
namespace {

// Dereferences utf8ToGbk's result without checking it, so every case string is assumed to convert
// to GBK.
std::optional<float> read(const char* utf8) { return readWrittenAmount(*utf8ToGbk(utf8)); }

TEST(WrittenAmount, ReadsTheFormsPeopleWrite) {
    struct Case {
        const char* text;
        float amount;
    };
    const std::vector<Case> cases = {
        {"12.5", 12.5f},         {"12", 12.0f},
        {"0.05", 0.05f},         {".5", 0.5f},
        {"12元5", 12.5f},        {"12块5", 12.5f},
        {"12元", 12.0f},         {"12.5元", 12.5f},
        {"12块5毛", 12.5f},      {"12元5角3分", 12.53f},
        {"￥12.5", 12.5f},       {"１２．５", 12.5f},
        {"１２元５", 12.5f},     {"1,200", 1200.0f},
        {"1,200.50", 1200.5f},   {"12,345,678", 12345678.0f},
        {" 12.5 ", 12.5f},       {"+7", 7.0f},
        {"-23", -23.0f},         {"退款23", -23.0f},
        {"退23元5", -23.5f},     {"－２３", -23.0f},
        {"￥1，200元", 1200.0f},
    };
    // The ASSERT ends the test at the first text that gives no value, so *got is never read from
    // an empty optional. EXPECT_FLOAT_EQ then allows a few units of float rounding, so 12.53f can
    // match an amount built from yuan, jiao and fen.
    for (const Case& c : cases) {
        std::optional<float> got = read(c.text);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_FLOAT_EQ(*got, c.amount) << c.text;
    }
}

// Each of these once read as some other number (12元50 as 12, 2024/1/1 as 2024) or would be
// guessed at; they are refused so that the user says what is meant.
TEST(WrittenAmount, RefusesWhatItWouldHaveToGuess) {
    // The last entry joins two adjacent literals into "1" followed by forty zeros, a 41-digit
    // number that must also be refused.
    for (const char* text : {"",
                             " ",
                             "元",
                             "12元50",
                             "12元5分",
                             "12.5元3",
                             "12..5",
                             "12.",
                             ".",
                             ".元",
                             "1,20",
                             "12,00.5",
                             "1234,567",
                             "1,2345",
                             "12abc",
                             "abc",
                             "2024/1/1",
                             "12-3",
                             "--5",
                             "退款",
                             "5角",
                             "12元5角3",
                             "1e3",
                             "12 元 5 毛 5",
                             "1"
                             "0000000000000000000000000000000000000000"}) {
        EXPECT_FALSE(read(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace ledger
