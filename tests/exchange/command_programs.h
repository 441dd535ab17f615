#pragma once

// The programs that run the commands: tamvelo-cli always, and the window program when the window
// is built. A test of a command runs on each, so that both say and do the same.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace exchangetest {

struct CommandProgram {
    const char* name;  // as a test's name may hold it
    const char* path;
};

inline void PrintTo(const CommandProgram& program, std::ostream* out) { *out << program.name; }

inline std::vector<CommandProgram> commandPrograms() {
    std::vector<CommandProgram> programs;
#ifdef TAMVELO_PROGRAM
    programs.push_back({"tamvelo", TAMVELO_PROGRAM});
#endif
#ifdef TAMVELO_CLI_PROGRAM
    programs.push_back({"tamvelo_cli", TAMVELO_CLI_PROGRAM});
#endif
    return programs;
}

inline std::string commandProgramName(const testing::TestParamInfo<CommandProgram>& info) {
    return info.param.name;
}

}  // namespace exchangetest
