#pragma once

#include "params/ParamBlock.h"

#include <QSaveFile>
#include <QString>

// Configuration files hold exactly the 95 bytes of the parameter block.

// Reads a file of exactly 95 bytes into the block. Throws std::runtime_error("Cannot open file
// <name>: <why>"), with the block untouched, when the file cannot be opened, is not a regular file,
// or is shorter or longer than 95 bytes.
void ReadConfigFile(const QString& path, ParamBlockBytes& block);

// Opened for writing on construction, or throws std::runtime_error("Cannot create file <name>").
// The old file stays in place until the new one is complete: a failed or short write keeps it
// and throws the same error.
class ConfigFileWriter {
public:
    explicit ConfigFileWriter(const QString& path);
    void write(const ParamBlockBytes& block);

private:
    [[noreturn]] void fail() const;
    QSaveFile file_;
};
