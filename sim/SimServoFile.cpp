/*
 * Keeps a servo's parameter memory in a file between processes, with a running count of bootloader
 * changes; Keep loads the file once and then hooks save onto the adapter's change callback.
 */
#include "sim/SimServoFile.h"

#include "sim/SimAdapter.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <memory>
#include <utility>

SimServoFile::SimServoFile(QString path)
    : path_(std::move(path))
{
}

void SimServoFile::load(SimServo& servo)
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // A file of any other length is ignored too, leaving servo and count untouched.
    if (bytes.size() != kSize)
        return;
    std::copy_n(bytes.constData(), SimServo::kBlockSize, reinterpret_cast<char*>(servo.memory.data()));
    changesBefore_ = 0;
    for (int i = 3; i >= 0; --i)
        changesBefore_ = (changesBefore_ << 8) | static_cast<std::uint8_t>(bytes[SimServo::kBlockSize + i]);
}

void SimServoFile::save(const SimServo& servo) const
{
    QByteArray bytes(reinterpret_cast<const char*>(servo.memory.data()), SimServo::kBlockSize);
    // Adds this process's erase frames and distinct written addresses to the earlier count; since
    // written is a map, a rewritten address counts once.
    const auto changes = static_cast<std::uint32_t>(changesBefore_ + servo.erases.size() + servo.written.size());
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((changes >> (8 * i)) & 0xff));
    QSaveFile file(path_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
}

void SimServoFile::Keep(SimAdapter& adapter, const QString& path)
{
    if (!adapter.servo)
        return;
    auto file = std::make_shared<SimServoFile>(path);
    file->load(*adapter.servo);
    // The lambda holds the shared pointer, so the file object lives as long as the callback, which
    // replaces any set before.
    adapter.onServoChanged = [file](const SimServo& servo) { file->save(servo); };
}
