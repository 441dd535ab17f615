#pragma once

// The window program's command line: a command (app/cli/command_line.h) runs without the window;
// --report, which prints with the toolkit, runs here.

#include <optional>
#include <string>

namespace app {

// Whether the arguments ask for a command rather than the window (cli::wantsCommand).
bool wantsCommand(int argc, char** argv);

// The folder `--data DIR` or `--data=DIR` names, for the window; the last one given counts.
std::optional<std::string> dataOption(int argc, char** argv);

// Runs the command without a display: --report under a QGuiApplication on the offscreen platform,
// for its fonts, every other command without the toolkit. Returns the exit code of
// cli::runCommand.
int runCommand(int argc, char** argv);

}  // namespace app
