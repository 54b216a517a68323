#pragma once

#include "sim/SimServo.h"

#include <QString>

#include <cstdint>

class SimAdapter;

// A simulated servo kept in a file from one process to the next, so that a test can kill a
// program in the middle of a command and see what the servo holds afterwards: its parameter
// memory and a count of what its bootloader changed in all (erase frames and flash bytes written). Each save replaces the
// file whole (written beside it, then renamed), so a killed process leaves one state or the other.
// For tests that kill a program mid-command: the simulated servo is kept in the file this names.
inline constexpr char kServoFileVariable[] = "SERVOPROG_SIM_SERVO_FILE";

class SimServoFile {
public:
    explicit SimServoFile(QString path);

    // Puts the memory kept in the file into `servo`; a missing file leaves it as it is, and the
    // next save begins the file.
    void load(SimServo& servo);
    // Keeps the servo as it is now.
    void save(const SimServo& servo) const;

    // The servo behind `adapter` kept in the file at `path`: loaded from it now, and saved at each
    // change before the reply goes out, so that a program killed after any report finds what the
    // servo holds. An adapter without a servo keeps nothing.
    static void Keep(SimAdapter& adapter, const QString& path);

    // The file's own layout, for a test to read: the memory, then that count as four bytes,
    // least significant first.
    static constexpr int kSize = SimServo::kBlockSize + 4;

private:
    QString path_;
    std::uint32_t changesBefore_ = 0; // made in earlier processes
};
