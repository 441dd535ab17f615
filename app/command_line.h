#pragma once

// The program without its window: `--export`, `--import`, `--summary`, `--search` and `--report` on
// the ledger in the ledger's folder (ledger/place/ledger_folder.h: beside the program, the user's
// data folder, the remembered one, or the folder --data names), for scripts and for users who keep
// their bills in folders.

#include <optional>
#include <string>

namespace app {

// Whether the arguments ask for a command rather than the window: any argument with two leading
// dashes but --data with its folder (`--data DIR` alone opens the window on DIR's ledger), or
// -h, -v, -?. The window's own toolkit options (-platform, -style) take one dash.
bool wantsCommand(int argc, char** argv);

// The folder `--data DIR` or `--data=DIR` names, for the window; the last one given counts.
std::optional<std::string> dataOption(int argc, char** argv);

// Runs the command under a QCoreApplication (--report under a QGuiApplication on the offscreen
// platform, for its fonts), so that no display is needed. Prints one summary line
// (a summary or a search: a header line and one line per row) to standard output and returns 0; on
// a failure prints the reason to standard error and returns 1 with nothing changed, on a wrong
// command line returns 2.
int runCommand(int argc, char** argv);

}  // namespace app
