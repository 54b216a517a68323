// Start-up time and memory: launches servoprog offscreen with --quit-after-show, which ends the
// process as soon as the window has been painted for the first time, and, alternating with it,
// the floor program (a bare window of the same structure); reports both processes' wall time and
// peak resident memory over several runs, and their ratio. Both start in the same empty folder:
// a file dialog lists its first folder as soon as it is made, which would weigh on both by what
// the folder holds.
#include "bench/ShortRun.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double firstPaintMs; // from just before the process was started to the end of its first frame
    double wallMs;       // the whole process, exit included
    long peakKiB;
};

std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool launch(const char* exe, Run& run)
{
    char quit[] = "--quit-after-show";
    char* argv[] = {const_cast<char*>(exe), quit, nullptr}; // the floor ignores the option
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::int64_t start = monotonicNs();
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, exe, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; spawned && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    if (!spawned)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    run.wallMs = static_cast<double>(monotonicNs() - start) / 1e6;
    run.peakKiB = usage.ru_maxrss;
    const std::size_t at = said.find("first-paint ");
    if (at == std::string::npos)
        return false;
    run.firstPaintMs = static_cast<double>(std::stoll(said.substr(at + 12)) - start) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Series {
    const char* name;
    const char* exe;
    std::vector<double> firstPaint;
    std::vector<double> wall;
    std::vector<double> peakMiB;
};

void print(const Series& s)
{
    std::printf("%-10s first frame  min %6.1f  median %6.1f ms   whole process median %6.1f ms   peak RSS median "
                "%5.1f MiB\n",
                s.name, *std::min_element(s.firstPaint.begin(), s.firstPaint.end()), median(s.firstPaint),
                median(s.wall), median(s.peakMiB));
}

} // namespace

int main(int argc, char** argv)
{
    const bool brief = benchrun::TakeShort(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : brief ? 1 : 10;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string folder = (std::filesystem::temp_directory_path() / "startup_bench.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) {
        std::perror("startup_bench: an empty folder to start in");
        return 1;
    }
    // Gone however the runs end; the programs leave nothing in it.
    struct Remove {
        std::string folder;
        ~Remove() { rmdir(folder.c_str()); }
    } const cleanup{folder};

    Series servoprog{"servoprog", SERVOPROG_EXE, {}, {}, {}};
    Series floor{"floor", SERVOPROG_FLOOR_EXE, {}, {}, {}};
    for (int i = 0; i < runs; ++i) {
        // Alternated, so that whatever else the machine does weighs on both alike.
        for (Series* s : {&floor, &servoprog}) {
            Run run{};
            if (!launch(s->exe, run)) {
                std::fprintf(stderr, "startup_bench: %s failed\n", s->exe);
                return 1;
            }
            s->firstPaint.push_back(run.firstPaintMs);
            s->wall.push_back(run.wallMs);
            s->peakMiB.push_back(static_cast<double>(run.peakKiB) / 1024);
        }
    }
    std::printf("start to first shown window, offscreen, %d runs each\n", runs);
    print(floor);
    print(servoprog);
    std::printf("servoprog / floor, first frame: median %.2f   min %.2f\n",
                median(servoprog.firstPaint) / median(floor.firstPaint),
                *std::min_element(servoprog.firstPaint.begin(), servoprog.firstPaint.end()) /
                    *std::min_element(floor.firstPaint.begin(), floor.firstPaint.end()));
    return 0;
}
