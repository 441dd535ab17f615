// What a user waits for at a start: from launching the program to its window's first paint, in a
// child process (the real program, on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise), on ledgers of 1k, 100k and 1M entries, with today's backup already made
// (backup: 0) and as the first start of a day that makes it (backup: 1). The program writes the
// moment of its first paint when TAMVELO_EXIT_AFTER_FIRST_PAINT=1 and quits; the time is that
// moment less the moment before the launch, both CLOCK_MONOTONIC.
//
//   build/bench/startup_ui_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// TAMVELO_BENCH_PROGRAM names another build of the program to launch (one of an earlier commit,
// side by side); it must know TAMVELO_EXIT_AFTER_FIRST_PAINT.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDate>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/ten_year_ledger.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Launches the program on `folder` and returns the ns from the launch to its first paint, or -1.
int64_t launchToFirstPaint(const std::string& folder, const std::string& home) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string v = *e;
        if (v.starts_with("HOME=") || v.starts_with("XDG_")) continue;
        env.push_back(v);
    }
    env.push_back("TAMVELO_EXIT_AFTER_FIRST_PAINT=1");
    env.push_back("HOME=" + home);
    if (getenv("QT_QPA_PLATFORM") == nullptr) env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    const char* other = getenv("TAMVELO_BENCH_PROGRAM");
    std::string program = other != nullptr ? other : TAMVELO_BINARY, data = "--data", dir = folder;
    char* argv[] = {program.data(), data.data(), dir.data(), nullptr};
    const int64_t start = monotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const size_t at = text.rfind("first paint ");
    if (at == std::string::npos) return -1;
    return std::stoll(text.substr(at + 12)) - start;
}

void BM_LaunchToFirstPaint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool firstOfDay = state.range(1) != 0;
    LedgerDir& dir = ledgerOf(n);
    static BenchFolder home("startup_ui_bench_home");
    const fs::path backup = fs::path(dir.path()) / "backup";
    const std::string today = QDate::currentDate().toString("yyyyMMdd").toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(backup, ec);
        if (!firstOfDay) {
            // Only the name marks the day's backup as made.
            fs::create_directories(backup);
            std::ofstream(backup / ("Database-" + today + ".edb")) << "made";
        }
        state.ResumeTiming();
        const int64_t ns = launchToFirstPaint(dir.path(), home.path().string());
        if (ns < 0) {
            state.SkipWithError("the program wrote no first paint");
            return;
        }
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
}
BENCHMARK(BM_LaunchToFirstPaint)
    ->ArgNames({"entries", "backup"})
    ->ArgsProduct({{1000, 100000, 1000000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
