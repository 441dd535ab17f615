#pragma once

// The programs that run the commands, and how a test runs one: tamvelo-cli always, and the window
// program when the window is built. A test of a command runs on each, so that both say and do the
// same. A program is started as from a shell, with a home of its own and no display; on Windows
// with CreateProcessW and the arguments quoted for the wide command line, so that the console
// program is tested there as a user starts it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/exchange/exchange_test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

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

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

#ifdef _WIN32

inline std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// One argument as CommandLineToArgvW reads it back: quoted when it holds a space, a tab or a
// quote (or nothing), a quote escaped, and the backslashes before a quote doubled.
inline std::wstring commandLineArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out.push_back(c);
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

// Runs `program` with `args`, its user folders in `scratch` so that no ledger of the user's is
// reached. The window is not started here: `platform` and `seconds` are the Linux tests'.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& scratch, const std::string& platform = "",
                             int seconds = 0) {
    (void)platform;
    (void)seconds;
    std::wstring command = commandLineArgument(wide(program));
    for (const std::string& a : args) command += L" " + commandLineArgument(wide(a));
    const wchar_t* moved[] = {L"LOCALAPPDATA=", L"APPDATA=", L"USERPROFILE="};
    std::wstring environment;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        bool skip = false;
        for (const wchar_t* name : moved) skip |= _wcsnicmp(entry, name, wcslen(name)) == 0;
        if (!skip) environment.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(block);
    for (const wchar_t* name : moved) environment.append(name + wide(scratch)).push_back(L'\0');
    environment.push_back(L'\0');
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    auto output = [&](const char* name) {
        return CreateFileW(wide(scratch + "/" + name).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                           &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = INVALID_HANDLE_VALUE;
    start.hStdOutput = output("stdout");
    start.hStdError = output("stderr");
    PROCESS_INFORMATION process{};
    // Wine under load now and then fails to start a process at all: a start is tried again a
    // few times, and one that never comes says why, so that it is not read as the program's.
    bool started = false;
    DWORD why = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                 CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &start,
                                 &process);
        if (!started) why = GetLastError();
    }
    CloseHandle(start.hStdOutput);
    CloseHandle(start.hStdError);
    ProgramRun r;
    if (!started) {
        r.err = "CreateProcessW failed: " + std::to_string(why);
        return r;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) r.exitCode = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    r.out = fileBytes(scratch + "/stdout");
    r.err = fileBytes(scratch + "/stderr");
    return r;
}

#else

// Runs `program` with `args` (each quoted for the shell), without a display, with `scratch` as
// its home so that no ledger of the user's is reached. With a `platform`, the window may start
// there, and is stopped after `seconds`.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& scratch, const std::string& platform = "",
                             int seconds = 0) {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u XDG_CONFIG_HOME ";
    command += platform.empty() ? "-u QT_QPA_PLATFORM " : "QT_QPA_PLATFORM=" + platform + " ";
    command += "HOME='" + scratch + "' ";
    if (seconds > 0) command += "timeout " + std::to_string(seconds) + " ";
    command += "'" + program + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >'" + scratch + "/stdout' 2>'" + scratch + "/stderr'";
    const int status = std::system(command.c_str());
    ProgramRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = fileBytes(scratch + "/stdout");
    r.err = fileBytes(scratch + "/stderr");
    return r;
}

#endif

}  // namespace exchangetest
