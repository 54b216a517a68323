#include "params/ConfigFile.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

void ReadConfigFile(const QString& path, ParamBlockBytes& block)
{
    const auto refuse = [&path](const QString& why) {
        throw std::runtime_error(QStringLiteral("Cannot open file %1: %2").arg(path, why).toStdString());
    };
    // Checked before the file is opened: a FIFO or a device would block the read.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        refuse(QStringLiteral("it is not a regular file."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Windows' texts end with their own full stop.
        const QString why = file.errorString();
        refuse(why.endsWith(QLatin1Char('.')) ? why : why + QLatin1Char('.'));
    }
    // One byte more than a block, so that a longer file is told apart from a whole one.
    const QByteArray bytes = file.read(kParamBlockSize + 1);
    if (bytes.isEmpty())
        refuse(QStringLiteral("the file is empty."));
    if (bytes.size() > kParamBlockSize)
        refuse(QStringLiteral("it is longer than the %1 bytes of a configuration file.").arg(kParamBlockSize));
    // A shorter file would leave part of the block to whatever was there before.
    if (bytes.size() < kParamBlockSize)
        refuse(QStringLiteral("it has %1 bytes, a configuration file has exactly %2.").arg(bytes.size()).arg(kParamBlockSize));
    std::copy(bytes.begin(), bytes.end(), block.begin());
}

ConfigFileWriter::ConfigFileWriter(const QString& path)
    : file_(path)
{
    if (!file_.open(QIODevice::WriteOnly))
        fail();
}

void ConfigFileWriter::write(const ParamBlockBytes& block)
{
    const auto size = static_cast<qint64>(block.size());
    // The flush is judged on its own: commit() alone can take a short write for a whole one.
    if (file_.write(reinterpret_cast<const char*>(block.data()), size) != size || !file_.flush()
        || !file_.commit())
        fail();
}

void ConfigFileWriter::fail() const
{
    throw std::runtime_error(QStringLiteral("Cannot create file %1").arg(file_.fileName()).toStdString());
}
