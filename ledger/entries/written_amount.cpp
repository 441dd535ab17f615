#include "ledger/entries/written_amount.h"

#include <string_view>

#include "ledger/entries/value_texts.h"

namespace ledger {
namespace {

// The words of a written amount, GBK bytes.
constexpr std::string_view kYuanWords[] = {"\xd4\xaa", "\xbf\xe9"};            // 元 块
constexpr std::string_view kJiaoWords[] = {"\xbd\xc7", "\xc3\xab"};            // 角 毛
constexpr std::string_view kFenWord = "\xb7\xd6";                              // 分
constexpr std::string_view kRefundWords[] = {"\xcd\xcb\xbf\xee", "\xcd\xcb"};  // 退款 退

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Takes `word` off the front of `s` when it is there.
bool take(std::string_view& s, std::string_view word) {
    if (s.substr(0, word.size()) != word) return false;
    s.remove_prefix(word.size());
    return true;
}

template <size_t N>
bool takeAny(std::string_view& s, const std::string_view (&words)[N]) {
    for (std::string_view w : words) {
        if (take(s, w)) return true;
    }
    return false;
}

// The whole digits at the front of `s`, commas allowed only between groups of three ("1,200");
// appended to `out` without the commas. False for a misplaced comma or no digit at all.
bool takeWhole(std::string_view& s, std::string& out) {
    size_t i = 0;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == 0) return false;
    std::string digits(s.substr(0, i));
    bool grouped = false;
    while (i < s.size() && s[i] == ',') {
        if (s.size() - i < 4 || !isDigit(s[i + 1]) || !isDigit(s[i + 2]) || !isDigit(s[i + 3]))
            return false;
        if (i + 4 < s.size() && isDigit(s[i + 4])) return false;
        digits.append(s.substr(i + 1, 3));
        i += 4;
        grouped = true;
    }
    // A first group of more than three digits before a comma is no grouping people write.
    if (grouped && s.find(',') > 3) return false;
    out += digits;
    s.remove_prefix(i);
    return true;
}

// One digit at the front of `s`, followed by one of `words` unless it ends the text or the
// words are optional. Appends the digit; false when there is none.
bool takeOneDigit(std::string_view& s, std::string& out) {
    if (s.empty() || !isDigit(s[0])) return false;
    if (s.size() > 1 && isDigit(s[1])) return false;  // "12元50": which jiao and fen is meant?
    out += s[0];
    s.remove_prefix(1);
    return true;
}

// The plain number the written form `s` (folded, without spaces) says, or nothing.
std::optional<std::string> plainNumber(std::string_view s) {
    std::string n;
    if (take(s, "-") || takeAny(s, kRefundWords)) {
        n = "-";
    } else {
        take(s, "+");
    }
    take(s, "$");  // ￥, folded
    // ".5" is half a yuan, as a calculator takes it.
    if (s.substr(0, 1) == ".") {
        n += '0';
    } else if (!takeWhole(s, n)) {
        return std::nullopt;
    }
    if (take(s, ".")) {
        size_t i = 0;
        while (i < s.size() && isDigit(s[i])) ++i;
        if (i == 0) return std::nullopt;
        n += '.';
        n.append(s.substr(0, i));
        s.remove_prefix(i);
        // "12.5元" ends with its yuan; "12.5元3" is no amount.
        takeAny(s, kYuanWords);
        return s.empty() ? std::optional<std::string>(n) : std::nullopt;
    }
    if (!takeAny(s, kYuanWords)) return s.empty() ? std::optional<std::string>(n) : std::nullopt;
    // Yuan, then perhaps one digit of jiao (its word optional) and one of fen.
    std::string jiao, fen;
    if (takeOneDigit(s, jiao)) {
        const bool named = takeAny(s, kJiaoWords);
        if (named && takeOneDigit(s, fen) && !take(s, kFenWord)) return std::nullopt;
    }
    if (!s.empty()) return std::nullopt;
    if (!jiao.empty()) n += "." + jiao + fen;
    return n;
}

}  // namespace

std::optional<float> readWrittenAmount(const std::string& t) {
    std::string folded;
    for (char c : foldFullWidth(t)) {
        if (c != ' ') folded += c;
    }
    // Jiao alone ("5角") and fen alone are rare in a cash book and read as nothing rather than
    // guessed.
    std::optional<std::string> n = plainNumber(folded);
    if (!n) return std::nullopt;
    return parseAmount(*n);
}

}  // namespace ledger
