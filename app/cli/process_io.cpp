/*
 * Connects the command line to the running process on Windows and elsewhere: arguments, the
 * program's folder and the two output streams. On Windows, writeOut and writeErr first set both
 * streams to binary mode once for the process, then writeConsole tries the stream's handle as a
 * console and, when it is one, converts the UTF-8 to UTF-16 for WriteConsoleW; otherwise the bytes
 * go through fwrite unchanged. Elsewhere every write is a plain fwrite and the arguments are
 * argv's bytes.
 */
#include "app/cli/process_io.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#endif

namespace cli {

namespace {

#ifdef _WIN32
std::string utf8(const wchar_t* text, size_t length) {
    if (length == 0) return {};
    // Two calls: the first, with no buffer, returns the byte count; the second fills a string of
    // that size. An empty text returns before either.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// On a console, the characters through the console's own wide call; elsewhere nothing is done.
bool writeConsole(FILE* stream, DWORD handleName, std::string_view text, bool& written) {
    const HANDLE handle = GetStdHandle(handleName);
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so a redirected stream returns false here
    // and the caller writes bytes instead.
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
    // Flushes what the C stream still buffers, so earlier fwrite output reaches the console before
    // this text.
    std::fflush(stream);
    std::wstring wide;
    if (!text.empty()) {
        const int n =
            MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        wide.resize(static_cast<size_t>(n));
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    }
    DWORD done = 0;
    // Every character must be accepted; an empty text counts as written.
    written = wide.empty() || (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                                             &done, nullptr) &&
                               done == wide.size());
    return true;
}
#endif

bool write(FILE* stream, std::string_view text) {
#ifdef _WIN32
    // A function-local static is initialized once, on the first write, so the modes are set before
    // any output and never again.
    static const bool binary = [] {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        return true;
    }();
    (void)binary;
    bool written = false;
    if (writeConsole(stream, stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, text,
                     written)) {
        return written;
    }
#endif
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    // If CommandLineToArgvW fails, the narrow argv below is used; its array must be released with
    // LocalFree.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        for (int i = 0; i < count; ++i) args.push_back(utf8(wide[i], wcslen(wide[i])));
        LocalFree(wide);
        return args;
    }
#endif
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

std::string programFolder() {
#ifdef _WIN32
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        // GetModuleFileNameW returns the buffer's size when the path was cut short: with 260 wide
        // characters and a 300-character path it returns 260, the buffer grows to 520, and the
        // next call returns 300, which fits.
        const DWORD n = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (n == 0) return {};
        if (n < file.size()) {
            file.resize(n);
            break;
        }
        file.resize(file.size() * 2);
    }
    const std::filesystem::path program(file);
#else
    std::error_code error;
    // On Linux the link /proc/self/exe names the running program's file; when it cannot be read,
    // the folder is empty.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
#endif
    // u8string yields char8_t; its bytes are copied unchanged into a plain std::string.
    const std::u8string folder = program.parent_path().u8string();
    return std::string(folder.begin(), folder.end());
}

bool writeOut(std::string_view text) { return write(stdout, text); }

bool writeErr(std::string_view text) { return write(stderr, text); }

// fflush returns 0 only when all buffered output could be written.
bool flushOut() { return std::fflush(stdout) == 0; }

}  // namespace cli
