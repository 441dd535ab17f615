#pragma once

// The program without its window: `--export`, `--import`, `--summary`, `--search` and `--report` on
// the ledger in the ledger's folder (ledger/place/ledger_folder.h: beside the program, the user's
// data folder, the remembered one, or the folder --data names), for scripts and for users who keep
// their bills in folders. Run by the console program tamvelo-cli and by the window program when
// it is given a command. Needs no toolkit: the one command that does, the PDF report, is handed
// to the window program.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ledger/index/entry_source.h"
#include "store/record_store.h"

namespace cli {

// What `--report FILE.pdf` asks for, with the ledger already open.
struct ReportRequest {
    store::RecordStore& store;
    ledger::DayRange days;
    std::optional<std::string> category;  // GBK; none: every category
    std::string pdfPath;                  // UTF-8, as given
    std::string folder;                   // the ledger's folder, to name it on the report
    std::string account;                  // GBK; empty: every account
};

// Which program runs the commands.
struct Program {
    // The window program: its help tells how --data alone opens the window.
    bool window = false;
    // Prints the report and returns the exit code. Without it, --report is refused with the name
    // of the program that prints reports.
    std::function<int(const ReportRequest&)> report;
};

// Whether the arguments (`args[0]` the program) ask for a command rather than the window: any
// argument with two leading dashes but --data with its folder (`--data DIR` alone opens the window
// on DIR's ledger), or -h, -v, -?. The window's own toolkit options (-platform, -style) take one
// dash.
bool wantsCommand(const std::vector<std::string>& args);

// The folder `--data DIR` or `--data=DIR` names, for the window; the last one given counts.
std::optional<std::string> dataOption(const std::vector<std::string>& args);

// Runs the command `args` (UTF-8, `args[0]` the program as it was started) asks for. Prints the
// result (one line, or a header line and one line per row) to standard output and returns 0; on a
// failure prints the reason to standard error and returns 1 with nothing changed; on a wrong
// command line returns 2.
int runCommand(const std::vector<std::string>& args, const Program& program);

}  // namespace cli
