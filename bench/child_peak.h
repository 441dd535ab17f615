#pragma once

// Runs a piece of work in a forked child and returns the child's peak resident memory in MB
// (wait4's ru_maxrss for that child alone), or nothing when the work failed or the child could not
// be run. The child shares this process's pages at the fork, so its peak starts from them.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

inline std::optional<double> peakMegabytesInChild(const std::function<bool()>& work) {
    const pid_t child = fork();
    if (child == 0) _exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KB
}
