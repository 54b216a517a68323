#pragma once

// The exit status of servoprog-cli, as --help and README list them.
namespace exitcode {

inline constexpr int kOk = 0;
inline constexpr int kDiffers = 1;    // diff found differences
inline constexpr int kBadInput = 2;   // usage, bad input file or history, a confirmation refused, restore refused
inline constexpr int kNoAdapter = 3;  // no adapter, or it cannot be opened
inline constexpr int kNoServo = 4;    // no servo within the timeout
inline constexpr int kFailed = 5;     // a command failed on the wire
inline constexpr int kUnverified = 6; // the servo does not hold what was written
inline constexpr int kInterrupted = 130; // stopped by SIGINT, SIGTERM or SIGHUP (128 + SIGINT, as shells report it)

} // namespace exitcode
