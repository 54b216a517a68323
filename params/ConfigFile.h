#pragma once

#include "params/ParamBlock.h"

#include <QString>

// Configuration files hold exactly the 95 bytes of the parameter block.

// Reads a file of exactly 95 bytes into the block. Throws settings::SettingsError ("Cannot open
// file <name>: <why>"), with the block untouched, when the file cannot be opened, is not a regular file,
// or is shorter or longer than 95 bytes.
void ReadConfigFile(const QString& path, ParamBlockBytes& block);

// Replaces the file with the block once it is complete. Throws settings::SettingsError ("Cannot
// create file <name>") when it cannot, the old file kept.
void WriteConfigFile(const QString& path, const ParamBlockBytes& block);
