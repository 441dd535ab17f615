/*
 * Reads a command line against a table of Option records and lays out the help from the same
 * table. parseOptions walks the arguments once and fills a ParsedOptions that points back into the
 * table: given_ records each occurrence as a pointer to its Option, values_ keeps every value in
 * the slot at that Option's index, and positional_ keeps the rest in order. isSet and value look a
 * name up in the table and then answer from those vectors, so the table has to stay where it was
 * while the result is used. helpText measures option names in decoded characters, wraps each
 * description with wrapLines and pads the names into one column.
 */
#include "app/cli/options.h"

#include <algorithm>
#include <optional>

namespace cli {

namespace {

// The characters of UTF-8 `text`; a byte that starts no character stands for itself.
std::u32string decode(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: below 0x80 one byte, from 0xf0 four, from 0xe0 three,
        // anything else two, a stray continuation byte included. Its payload bits are masked
        // (0x1f, 0x0f, 0x07 for two, three, four bytes) and each continuation byte adds six more:
        // 0xc3 0xa9 gives (0x03 << 6) | 0x29 = 0xe9.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        char32_t c = length == 1 ? lead : lead & (0x3f >> (length - 1));
        size_t n = 1;
        for (; n < length && i + n < text.size(); ++n) {
            const auto next = static_cast<unsigned char>(text[i + n]);
            if ((next & 0xc0) != 0x80) break;
            c = (c << 6) | (next & 0x3f);
        }
        // Too few continuation bytes, at the end of the text or before a byte that is not one: the
        // lead byte alone is taken as the character, and reading goes on at the very next byte, so
        // no byte is skipped.
        if (n < length) c = lead, n = 1;
        out.push_back(c);
        i += n;
    }
    return out;
}

// Writes each character in the one- to four-byte UTF-8 form its value fits; used on single letters
// and on whole help lines.
std::string encode(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// The characters Unicode counts as white space: tab to carriage return, space, next line, no-break
// space, and the wider spaces up to the ideographic space. wrapLines breaks a line only at one of
// these.
bool isSpace(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
           c == 0x205f || c == 0x3000;
}

// The description's lines in a column `room` characters wide, as the help has always laid them
// out. A line runs until it is longer than `room` and holds a space (it ends at its last space),
// or reaches `room` without one (it ends there), or meets a line feed. The next line drops one
// space at its start and takes its first character without counting it; a single character left
// at the very end after a break is not shown.
std::vector<std::u32string> wrapLines(const std::u32string& text, size_t room) {
    std::vector<std::u32string> lines;
    const size_t length = text.size();
    size_t start = 0;
    while (start < length) {
        size_t i = lines.empty() ? start : start + 1;
        size_t counted = 0;
        std::optional<size_t> space;
        size_t end = length;
        size_t next = length;
        // With room 5, "ab cd efg": the first line counts up to the space at index 5, its sixth
        // character, and ends there as "ab cd"; the next starts at 'e', counts 'f' and 'g' and
        // ends with the text as "efg".
        for (; i < length; ++i) {
            ++counted;
            if (isSpace(text[i])) space = i;
            if (counted > room && space) {
                end = *space;
                next = *space + 1;
                break;
            }
            if ((counted >= room && !space) || i + 1 == length) {
                end = next = i + 1;
                break;
            }
            if (text[i] == U'\n') {
                end = i;
                next = i + 1;
                break;
            }
        }
        // Reached only when the loop never ran, that is when a later line would start at the
        // text's last character or beyond it.
        if (i >= length) break;
        lines.push_back(text.substr(start, end - start));
        start = next;
        // One space right after the break point is skipped as well; after a break at a space, this
        // is the character following that space.
        if (start < length && isSpace(text[start])) ++start;
    }
    return lines;
}

// "-h, --help <VALUE>" as the help names an option.
std::u32string optionNames(const Option& option) {
    std::string names;
    for (const std::string& name : option.names) {
        if (!names.empty()) names += ", ";
        // A name one character long, counted after decoding so a multi-byte letter counts as one,
        // takes one dash, any other two: {"h", "help"} with value name FILE gives "-h, --help
        // <FILE>". It is returned decoded so the help measures it in characters.
        names += (decode(name).size() == 1 ? "-" : "--") + name;
    }
    if (!option.valueName.empty()) names += " <" + option.valueName + ">";
    return decode(names);
}

}  // namespace

// A linear search of the table by any of each option's names; the pointer returned points into the
// table itself.
const Option* ParsedOptions::find(std::string_view name) const {
    for (const Option& option : *options_) {
        if (std::find(option.names.begin(), option.names.end(), name) != option.names.end()) {
            return &option;
        }
    }
    return nullptr;
}

bool ParsedOptions::isSet(std::string_view name) const {
    const Option* option = find(name);
    // given_ holds one pointer per occurrence, so an option given twice is there twice; finding
    // any one is enough.
    return option && std::find(given_.begin(), given_.end(), option) != given_.end();
}

std::string ParsedOptions::value(std::string_view name) const {
    const Option* option = find(name);
    if (!option) return {};
    // The option's index in the table, taken from its pointer, picks its list of values; the last
    // one wins, so `--data a --data b` reads b.
    const auto& values = values_[static_cast<size_t>(option - options_->data())];
    return values.empty() ? std::string() : values.back();
}

bool parseOptions(const std::vector<Option>& options, const std::vector<std::string>& args,
                  ParsedOptions& out, std::string& error) {
    // Everything from an earlier parse is dropped before the table is tied in, and each option
    // gets an empty value list.
    out = ParsedOptions();
    out.options_ = &options;
    out.values_.resize(options.size());
    std::vector<std::string> unknown;
    error.clear();
    bool onlyArguments = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Not an option: anything after `--`, a single character such as "-", or text without a
        // leading dash.
        if (onlyArguments || arg.size() < 2 || arg[0] != '-') {
            out.positional_.push_back(arg);  // "-" alone too: it names standard input by custom
            continue;
        }
        if (arg == "--") {
            onlyArguments = true;
            continue;
        }
        if (arg[1] == '-') {
            const size_t equals = arg.find('=');
            // `--import=a.csv`: the '=' at 8 gives the name from 2 for 6 characters, "import", and
            // the value "a.csv"; without '=' the whole rest of the argument is the name.
            const std::string name =
                arg.substr(2, equals == std::string::npos ? equals : equals - 2);
            const Option* option = out.find(name);
            if (!option) {
                // An unknown name is only collected, so every unknown option can be named in one
                // message at the end.
                unknown.push_back(name);
                continue;
            }
            // Recorded even when its value then proves missing or unexpected; the call still
            // returns false in that case.
            out.given_.push_back(option);
            auto& values = out.values_[static_cast<size_t>(option - options.data())];
            if (option->valueName.empty()) {
                if (equals != std::string::npos) {
                    error = "Unexpected value after '" + arg.substr(0, equals) + "'.";
                }
            } else if (equals != std::string::npos) {
                values.push_back(arg.substr(equals + 1));
            } else if (i + 1 < args.size()) {
                values.push_back(args[++i]);
            } else {
                error = "Missing value after '" + arg + "'.";
            }
            continue;
        }
        // Letters, each an option of its own; the letter options take no value.
        const std::u32string letters = decode(arg).substr(1);
        const Option* last = nullptr;
        for (size_t at = 0; at < letters.size(); ++at) {
            const std::string letter = encode(letters.substr(at, 1));
            last = out.find(letter);
            if (!last) {
                unknown.push_back(letter);
                continue;
            }
            out.given_.push_back(last);
            // At an '=' after a known letter the rest is no longer read as letters; `-h=x` records
            // h and then fails below with "Unexpected value after '-h'."
            if (at + 1 < letters.size() && letters[at + 1] == U'=') break;
        }
        if (last && arg.find('=') != std::string::npos) {
            error = "Unexpected value after '" + arg.substr(0, arg.find('=')) + "'.";
        }
    }
    // A value error takes precedence over unknown options; when several arise, the one found last
    // is the message.
    if (!error.empty()) return false;
    if (unknown.size() == 1) error = "Unknown option '" + unknown.front() + "'.";
    // Two or more unknown names are listed in the order they were met, as "Unknown options: a, b."
    if (unknown.size() > 1) {
        error = "Unknown options: ";
        for (size_t i = 0; i < unknown.size(); ++i) error += (i ? ", " : "") + unknown[i];
        error += ".";
    }
    return error.empty();
}

std::string helpText(const std::string& program, const std::string& description,
                     const std::vector<Option>& options) {
    std::string text = "Usage: " + program + " [options]\n" + description + "\n\nOptions:\n";
    size_t width = 0;
    for (const Option& option : options) width = std::max(width, optionNames(option).size());
    // The names' column is one wider than the longest names, capped at 50: with "-i, --import
    // <FILE>" (19 characters) the widest, width is 20 and room is 79 - 23 = 56.
    width = std::min<size_t>(50, width + 1);
    // 79 columns: two of indentation, the names' column and one space before the description.
    const size_t room = 79 - (2 + width + 1);
    for (const Option& option : options) {
        const std::u32string names = optionNames(option);
        size_t shown = 0;
        // Hands out the names width characters at a time, so names longer than a capped column
        // continue on the lines below.
        auto nextNames = [&] {
            std::u32string part = names.substr(std::min(shown, names.size()), width);
            shown += part.size();
            return part;
        };
        // Each description line gets the next piece of the names, padded to the column; an empty
        // description yields no lines, and then only the loop below prints the names.
        for (const std::u32string& line : wrapLines(decode(option.description), room)) {
            std::u32string column = nextNames();
            column.resize(std::max(column.size(), width), U' ');
            text += "  " + encode(column) + " " + encode(line) + "\n";
        }
        while (shown < names.size()) text += "  " + encode(nextNames()) + "\n";
    }
    return text;
}

}  // namespace cli
