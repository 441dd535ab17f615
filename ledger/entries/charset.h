#pragma once

// The one conversion between the Chinese national character sets and UTF-8, the same bytes on
// every system: iconv on Linux (charset_posix.cpp), the system's code pages 936 and 54936 on
// Windows (charset_win32.cpp), held to what glibc's converters accept. GBK is code page 936 as
// glibc has it: 0x80 is the euro sign, and its user-defined area (0xAAA1-0xAFFE, 0xF8A1-0xFEFE,
// 0xA140-0xA7A0) and the codes glibc leaves unmapped are refused both ways. GB18030 is read only.

#include <string>
#include <string_view>

namespace ledger {

enum class Charset {
    Gbk,
    Gb18030,
};

// How far a conversion went.
enum class Converted {
    All,      // every byte
    Invalid,  // up to a byte that starts no valid character (or a character without a form)
    Cut,      // up to a character that the end of the input cuts off
};

// Appends the UTF-8 of the `from` bytes in `in` to `out`, up to the first byte that is not part
// of a valid character; `in` is left at the first byte not converted.
Converted decodeText(Charset from, std::string_view& in, std::string& out);

// Appends the GBK form of the UTF-8 text `in` to `out`, up to the first character that has none
// (or malformed UTF-8); `in` is left at the first byte not converted.
Converted encodeGbk(std::string_view& in, std::string& out);

}  // namespace ledger
