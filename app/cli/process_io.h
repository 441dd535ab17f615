#pragma once

// The running process as the command line meets it on either system: its arguments, the folder of
// its program file, and its standard output and error. Everything inside the command line is
// UTF-8: on Windows the arguments come from the wide command line and the text goes to a console
// as characters, so Chinese names and paths pass whatever the console's code page.

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The arguments in UTF-8, the program's name first. On Windows they are read from the wide
// command line, as the narrow `argv` holds only what the ANSI code page can say; elsewhere they
// are `argv`'s bytes as given.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// The folder that holds the running program's file, in UTF-8; empty when the system does not say.
std::string programFolder();

// Writes UTF-8 `text` to standard output or standard error. A Windows console is given the
// characters; a file or a pipe gets the bytes as they are, on Windows too (no LF turned into
// CR LF), so that a script reads the same bytes on both systems. False when not all went out.
bool writeOut(std::string_view text);
bool writeErr(std::string_view text);

// Flushes standard output: false when some of what was written could not go out (a full disk).
bool flushOut();

}  // namespace cli
