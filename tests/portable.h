#pragma once

// What the tests need of the system that the standard library lacks, in one form on Linux and on
// Windows: a fresh scratch folder (mkdtemp's contract) and the process's number.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#include <windows.h>

#include <thread>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>

namespace test_portable {

// Replaces the trailing XXXXXX of `pattern` and creates that folder; returns `pattern`, or
// nullptr when no free name was found or the folder could not be made.
inline char* mkdtemp(char* pattern) {
    std::string text(pattern);
    if (text.size() < 6 || text.compare(text.size() - 6, 6, "XXXXXX") != 0) return nullptr;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand rng(std::random_device{}());
    std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = text.size() - 6; i < text.size(); ++i) text[i] = kLetters[pick(rng)];
        std::error_code ec;
        if (std::filesystem::create_directory(text, ec)) {
            std::filesystem::permissions(text, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
            text.copy(pattern, text.size());
            return pattern;
        }
        if (ec) return nullptr;
    }
    return nullptr;
}

// Whether the tests run under Wine, which lacks a few calls of Windows itself.
inline bool underWine() {
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

inline int processId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(::getpid());
#endif
}

// Runs `work` as another instance of the program would, on opens of its own, and waits for it;
// true when it returned true. On Linux it runs in a child process. Windows has no fork: there it
// runs on a thread of its own, which keeps the files apart just as well, since every lock
// belongs to the open that took it.
inline bool runAsOtherInstance(const std::function<bool()>& work) {
#ifdef _WIN32
    bool ok = false;
    std::thread other([&] { ok = work(); });
    other.join();
    return ok;
#else
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) ::_exit(work() ? 0 : 1);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

}  // namespace test_portable
