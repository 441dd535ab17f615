#pragma once

// The command line's options and how they are read: a word takes two dashes (`--import FILE` or
// `--import=FILE`), a letter one (`-h`; several at once as `-hv`), and after `--` every argument
// is an argument, not an option. An option that takes a value takes the next argument whatever it
// is, so `--search --data` searches for "--data"; the commands check for that themselves.
// The messages of a wrong command line and the help's layout are those the program has always
// printed, so scripts that read them go on working.

#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Option {
    std::vector<std::string> names;  // "h", "help": a letter is written with one dash, a word two
    std::string valueName;           // what the help calls its value; empty: it takes none
    std::string description;         // UTF-8, one paragraph; the help wraps it
};

// A command line once read: which options it holds, their values, and the other arguments.
class ParsedOptions {
  public:
    // Whether the option named `name` (any of its names) was given.
    bool isSet(std::string_view name) const;
    // The value last given for the option; empty when it was not given.
    std::string value(std::string_view name) const;
    // The arguments that are not options or their values, in order.
    const std::vector<std::string>& positional() const { return positional_; }

  private:
    friend bool parseOptions(const std::vector<Option>&, const std::vector<std::string>&,
                             ParsedOptions&, std::string&);
    const Option* find(std::string_view name) const;

    const std::vector<Option>* options_ = nullptr;
    std::vector<const Option*> given_;
    std::vector<std::vector<std::string>> values_;  // by the option's place in the table
    std::vector<std::string> positional_;
};

// Reads `args` (the program's own name left out) against `options`, which must outlive `out`.
// Returns false on an unknown option, a value missing at the end, or a value given to an option
// that takes none, with `error` saying which (in the program's own English words: "Unknown option
// 'frm'.").
bool parseOptions(const std::vector<Option>& options, const std::vector<std::string>& args,
                  ParsedOptions& out, std::string& error);

// The help: "Usage: <program> [options]", the description, then each option with its wrapped
// description, in the table's order.
std::string helpText(const std::string& program, const std::string& description,
                     const std::vector<Option>& options);

}  // namespace cli
