// Start-up time and memory: launches servoprog offscreen with --quit-after-show, which ends the
// process as soon as the window has been painted for the first time, and reports the whole
// process's wall time and peak resident memory over several runs.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double wallMs;
    long peakKiB;
};

bool launch(const char* exe, Run& run)
{
    char quit[] = "--quit-after-show";
    char* argv[] = {const_cast<char*>(exe), quit, nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::vector<double> wall;
    std::vector<double> peak;
    for (int i = 0; i < runs; ++i) {
        Run run{};
        if (!launch(SERVOPROG_EXE, run)) {
            std::fprintf(stderr, "startup_bench: %s --quit-after-show failed\n", SERVOPROG_EXE);
            return 1;
        }
        wall.push_back(run.wallMs);
        peak.push_back(static_cast<double>(run.peakKiB));
    }
    std::printf("servoprog start to first shown window, offscreen, %d runs\n", runs);
    std::printf("  wall time   min %7.1f ms   median %7.1f ms   max %7.1f ms\n", *std::min_element(wall.begin(), wall.end()),
                median(wall), *std::max_element(wall.begin(), wall.end()));
    std::printf("  peak RSS    min %7.1f MiB  median %7.1f MiB  max %7.1f MiB\n",
                *std::min_element(peak.begin(), peak.end()) / 1024, median(peak) / 1024,
                *std::max_element(peak.begin(), peak.end()) / 1024);
    return 0;
}
