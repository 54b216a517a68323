#include "params/ConfigFile.h"

#include <QFile>

#include <stdexcept>

void ReadConfigFile(const QString& path, ParamBlockBytes& block)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file %1").arg(path).toStdString());
    // A short file replaces only its own bytes; what lies past the 95th byte is never read.
    const QByteArray bytes = file.read(kParamBlockSize);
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
