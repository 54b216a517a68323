#include "params/ConfigFile.h"

#include "common/Files.h"

#include <stdexcept>

void ReadConfigFile(const QString& path, ParamBlockBytes& block)
{
    const auto refuse = [&path](const QString& why) {
        throw std::runtime_error(QStringLiteral("Cannot open file %1: %2").arg(path, why).toStdString());
    };
    QByteArray bytes;
    try {
        // One byte more than a block, so that a longer file is told apart from a whole one.
        bytes = files::ReadRegularFile(path, kParamBlockSize + 1);
    } catch (const files::FileError& e) {
        refuse(e.step() == files::FileError::Step::NotRegular ? QStringLiteral("it is not a regular file.")
                                                              : e.reason() + QLatin1Char('.'));
    }
    if (bytes.isEmpty())
        refuse(QStringLiteral("the file is empty."));
    if (bytes.size() > kParamBlockSize)
        refuse(QStringLiteral("it is longer than the %1 bytes of a configuration file.").arg(kParamBlockSize));
    // A shorter file would leave part of the block to whatever was there before.
    if (bytes.size() < kParamBlockSize)
        refuse(QStringLiteral("it has %1 bytes, a configuration file has exactly %2.").arg(bytes.size()).arg(kParamBlockSize));
    std::copy(bytes.begin(), bytes.end(), block.begin());
}

void WriteConfigFile(const QString& path, const ParamBlockBytes& block)
{
    try {
        files::ReplaceFile(path, QByteArrayView(block.data(), static_cast<qsizetype>(block.size())));
    } catch (const files::FileError&) {
        throw std::runtime_error(QStringLiteral("Cannot create file %1").arg(path).toStdString());
    }
}
