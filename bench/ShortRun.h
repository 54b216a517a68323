#pragma once

// --short, taken by every benchmark: one brief run (a few seconds, the figures printed, no goal
// checked) so that CI sees each benchmark run to its end; a hang or a crash then fails CI.

#include <cstddef>
#include <cstring>
#include <vector>

namespace benchrun {

// Whether --short is among the arguments; it is taken out, so that the rest are read as before.
inline bool TakeShort(int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) {
            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    }
    return false;
}

// The arguments of a Google Benchmark program, with --short turned into the least time per case.
class BenchmarkArguments {
public:
    BenchmarkArguments(int argc, char** argv)
        : args_(argv, argv + argc)
    {
        for (std::size_t i = 1; i < args_.size(); ++i) {
            if (std::strcmp(args_[i], "--short") == 0) {
                args_[i] = shortest_;
                short_ = true;
            }
        }
        argc_ = argc;
        args_.push_back(nullptr);
    }
    BenchmarkArguments(const BenchmarkArguments&) = delete;
    BenchmarkArguments& operator=(const BenchmarkArguments&) = delete;
    bool isShort() const { return short_; }
    int* argc() { return &argc_; }
    char** argv() { return args_.data(); }

private:
    char shortest_[32] = "--benchmark_min_time=0.001";
    std::vector<char*> args_;
    int argc_ = 0;
    bool short_ = false;
};

} // namespace benchrun
