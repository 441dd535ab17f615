#include "ledger/entries/value_texts.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace ledger {
namespace {

// GBK bytes of the words the time and amount texts are built from (the date's are in the header).
constexpr std::string_view kHour = "\xca\xb1";    // 时
constexpr std::string_view kMinute = "\xb7\xd6";  // 分
constexpr std::string_view kSecond = "\xc3\xeb";  // 秒
constexpr std::string_view kYuan = "\xd4\xaa";    // 元

bool isLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t skipSpace(const std::string& t, size_t i) {
    while (i < t.size() && isSpace(t[i])) ++i;
    return i;
}

// The nearest 64-bit real to `number` (an optional sign, digits with an optional point, an
// optional exponent), read without regard to the process's locale (the window's toolkit sets the
// user's at start): a magnitude too large is infinity, one too small zero, as strtod gives them.
double nearestReal(std::string_view number) {
    bool negative = false;
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        const size_t e = number.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

// Reads the longest number prefix of `t` (already folded) as the nearest 64-bit real.
// The exponent letters d and D read as e; a text without digits gives 0. `end`, when given,
// receives where the number read ends (0 when there are no digits).
double readReal(const std::string& t, size_t* end = nullptr) {
    if (end) *end = 0;
    size_t i = skipSpace(t, 0);
    std::string number;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) number += t[i++];
    size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) {
        number += t[i++];
        ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        number += t[i++];
        while (i < t.size() && isDigit(t[i])) {
            number += t[i++];
            ++digits;
        }
    }
    if (digits == 0) return 0.0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) exponent += t[j++];
        if (j < t.size() && isDigit(t[j])) {
            while (j < t.size() && isDigit(t[j])) exponent += t[j++];
            number += exponent;
            i = j;
        }
    }
    if (end) *end = i;
    return nearestReal(number);
}

std::string twoDigits(int32_t n) {
    std::string s = integerText(n);
    if (s.size() == 1) s.insert(s.begin(), '0');
    return s;
}

// Significant digits and decimal exponent of a float's decimal text: value = d.ddd x 10^exp.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Splits a text of the form [-]d[.ddd]e[+-]XX into its digits and exponent.
Decimal splitScientific(std::string_view s) {
    Decimal d;
    size_t i = 0;
    if (s[i] == '-') {
        d.negative = true;
        ++i;
    }
    for (; i < s.size() && s[i] != 'e'; ++i) {
        if (s[i] != '.') d.digits += s[i];
    }
    if (i < s.size()) {
        int e = 0;
        std::string_view rest = s.substr(i + 1);
        if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
        std::from_chars(rest.data(), rest.data() + rest.size(), e);
        d.exponent = e;
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

std::string plainText(const Decimal& d) {
    std::string s = d.negative ? "-" : "";
    int n = static_cast<int>(d.digits.size());
    if (d.exponent >= n - 1) {
        s += d.digits;
        s.append(static_cast<size_t>(d.exponent - (n - 1)), '0');
    } else if (d.exponent >= 0) {
        s += d.digits.substr(0, static_cast<size_t>(d.exponent + 1));
        s += '.';
        s += d.digits.substr(static_cast<size_t>(d.exponent + 1));
    } else {
        s += "0.";
        s.append(static_cast<size_t>(-d.exponent - 1), '0');
        s += d.digits;
    }
    return s;
}

bool sameFloat(float a, float b) { return std::signbit(a) == std::signbit(b) && a == b; }

// The amount input holds at most this many bytes; plain notation is used whenever it fits.
constexpr size_t kAmountInputBytes = 10;

}  // namespace

std::string foldFullWidth(const std::string& t) {
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
        unsigned char lead = static_cast<unsigned char>(t[i]);
        if (lead < 0x80) {
            out += t[i++];
            continue;
        }
        if (i + 1 >= t.size()) break;  // a lone lead byte at the end is dropped
        unsigned char trail = static_cast<unsigned char>(t[i + 1]);
        if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
            out += static_cast<char>(trail & 0x7F);
        } else if (lead == 0xA1 && trail == 0xA1) {
            out += ' ';
        } else if (lead == 0xA1 && trail == 0xAB) {
            out += '~';
        } else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF)) {
            out += '*';
        } else {
            out += t[i];
            out += t[i + 1];
        }
        i += 2;
    }
    return out;
}

float parseNumber(const std::string& t) { return static_cast<float>(readReal(foldFullWidth(t))); }

std::optional<float> parseAmount(const std::string& t) {
    // Checked on the 64-bit real: past the float's range the narrowing has no value to give.
    const double x = readReal(foldFullWidth(t));
    if (!std::isfinite(x) || std::fabs(x) > FLT_MAX) return std::nullopt;
    return static_cast<float>(x);
}

std::optional<double> parseTypedNumber(const std::string& t) {
    const std::string folded = foldFullWidth(t);
    size_t end = 0;
    const double x = readReal(folded, &end);
    if (end == 0 || skipSpace(folded, end) != folded.size() || !std::isfinite(x)) {
        return std::nullopt;
    }
    return x;
}

bool isUsableAmount(float amount) { return std::isfinite(amount); }

std::string amountCellText(float amount) {
    return isUsableAmount(amount) ? amountText(amount) : std::string(kInvalidAmountText);
}

int32_t parseInteger(const std::string& t) {
    std::string f = foldFullWidth(t);
    size_t i = skipSpace(f, 0);
    bool negative = false;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
    uint32_t value = 0;  // unsigned, so that overflow wraps around as 32-bit arithmetic does
    while (i < f.size() && isDigit(f[i])) value = value * 10u + static_cast<uint32_t>(f[i++] - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

std::string integerText(int64_t n) { return std::to_string(n); }

std::string realText(double x) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 13);
    return std::string(buf, r.ptr);
}

std::string floatText(float f) {
    if (std::isnan(f) || std::isinf(f)) {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, f);
        return std::string(buf, r.ptr);
    }
    // Both zeros give "0", which the amount input shows as empty.
    if (f == 0.0f) return "0";
    // The shortest digits that read back as f. parseNumber goes through a 64-bit real first, so
    // the text is checked against it, and more digits are taken in the rare case that differs.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    for (int precision = 0; !sameFloat(parseNumber(sci), f) && precision <= 9; ++precision) {
        r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f),
                          std::chars_format::scientific, precision);
        sci.assign(buf, r.ptr);
    }
    std::string plain = plainText(splitScientific(sci));
    return plain.size() <= kAmountInputBytes ? plain : sci;
}

std::string formatNumber(double x, int decimals) {
    double rounded = x;
    if (x != 0.0) {
        double scale = std::pow(10.0, decimals);
        double s = std::fabs(x) * scale;
        double whole = 0.0;
        double fraction = std::modf(s + 1e-12, &whole);
        rounded = std::copysign((fraction >= 0.5 ? whole + 1.0 : whole) / scale, x);
    }
    std::string text = realText(rounded);
    size_t point = text.find('.');
    if (point == std::string::npos) {
        text += '.';
        text.append(static_cast<size_t>(decimals), '0');
    } else {
        size_t have = text.size() - point - 1;
        if (have < static_cast<size_t>(decimals)) {
            text.append(static_cast<size_t>(decimals) - have, '0');
        }
    }
    return text;
}

std::string amountText(double x) { return formatNumber(x, 2) + std::string(kYuan); }

int minuteOfDay(std::string_view time) {
    auto digit = [&](size_t i) { return i < time.size() && time[i] >= '0' && time[i] <= '9'; };
    if (!digit(0) || !digit(1) || !digit(4) || !digit(5)) return kNoMinute;
    const int hour = (time[0] - '0') * 10 + (time[1] - '0');
    const int minute = (time[4] - '0') * 10 + (time[5] - '0');
    if (hour > 23 || minute > 59) return kNoMinute;
    return hour * 60 + minute;
}

std::string hourMinuteText(int32_t hour, int32_t minute) {
    return twoDigits(hour) + std::string(kHour) + twoDigits(minute) + std::string(kMinute);
}

std::string dateText(int32_t year, int32_t month, int32_t day) {
    std::string s = integerText(year);
    s += kYear;
    s += integerText(month);
    s += kMonth;
    s += integerText(day);
    s += kDay;
    return s;
}

std::string entryDateTimeText(int32_t year, int32_t month, int32_t day, const std::string& time) {
    return dateText(year, month, day) + time;
}

EntryDateTime parseEntryDateTimeText(const std::string& t) {
    EntryDateTime v;
    v.date.year = parseInteger(textLeft(t, 4));
    int32_t p = textFind(t, std::string(kMonth));
    v.date.month = parseInteger(textMid(t, 7, p - 7));
    // The day's one or two digits are followed by the lead byte of 日, which ends the number.
    v.date.day = parseInteger(textMid(t, p + 2, 3));
    v.timeText = textRight(t, 8);
    return v;
}

std::string dateTimeText(const DateTime& v) {
    std::string s = dateText(v.date.year, v.date.month, v.date.day);
    if (v.second != 0) {
        s += integerText(v.hour) + std::string(kHour) + integerText(v.minute) +
             std::string(kMinute) + integerText(v.second) + std::string(kSecond);
    } else if (v.minute != 0) {
        s +=
            integerText(v.hour) + std::string(kHour) + integerText(v.minute) + std::string(kMinute);
    } else if (v.hour != 0) {
        s += integerText(v.hour) + std::string(kHour);
    }
    return s;
}

Date chosenDay(const DateTime& v) { return v.date; }

int32_t textLength(const std::string& t) { return static_cast<int32_t>(t.size()); }

std::string textLeft(const std::string& t, int32_t n) {
    if (n <= 0) return {};
    return t.substr(0, static_cast<size_t>(n));
}

std::string textRight(const std::string& t, int32_t n) {
    if (n <= 0) return {};
    size_t k = std::min(static_cast<size_t>(n), t.size());
    return t.substr(t.size() - k);
}

std::string textMid(const std::string& t, int32_t p, int32_t n) {
    if (p < 1 || p > textLength(t) || n <= 0) return {};
    return t.substr(static_cast<size_t>(p - 1), static_cast<size_t>(n));
}

int32_t textFind(const std::string& t, const std::string& s) {
    if (t.empty()) return -1;
    if (s.empty()) return 1;
    for (size_t i = 0; i + s.size() <= t.size();) {
        if (t.compare(i, s.size(), s) == 0) return static_cast<int32_t>(i + 1);
        i += isLeadByte(t[i]) ? 2 : 1;  // a match never starts on a character's second byte
    }
    return -1;
}

}  // namespace ledger
