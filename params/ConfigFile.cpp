#include "params/ConfigFile.h"

#include "common/Files.h"
#include "params/SettingsFile.h"

#include <utility>

void ReadConfigFile(const QString& path, ParamBlockBytes& block)
{
    const auto refuse = [&path](Phrase why) {
        throw settings::SettingsError(files::FileError::said(files::FileError::Step::Open, path, std::move(why)));
    };
    const auto count = [](qsizetype n) { return Phrase::plain(QString::number(n)); };
    QByteArray bytes;
    try {
        // One byte more than a block, so that a longer file is told apart from a whole one.
        bytes = files::ReadRegularFile(path, kParamBlockSize + 1);
    } catch (const files::FileError& e) {
        // Windows' texts end with their own full stop.
        const QString reason = e.reason().endsWith(QLatin1Char('.')) ? e.reason() : e.reason() + QLatin1Char('.');
        refuse(e.step() == files::FileError::Step::NotRegular
                   ? Phrase(QT_TRANSLATE_NOOP("Phrase", "it is not a regular file."))
                   : Phrase::plain(reason));
    }
    if (bytes.isEmpty())
        refuse(Phrase(QT_TRANSLATE_NOOP("Phrase", "the file is empty.")));
    if (bytes.size() > kParamBlockSize)
        refuse(Phrase(QT_TRANSLATE_NOOP("Phrase", "it is longer than the %1 bytes of a configuration file."),
                      {count(kParamBlockSize)}));
    // A shorter file would leave part of the block to whatever was there before.
    if (bytes.size() < kParamBlockSize)
        refuse(Phrase(QT_TRANSLATE_NOOP("Phrase", "it has %1 bytes, a configuration file has exactly %2."),
                      {count(bytes.size()), count(kParamBlockSize)}));
    std::copy(bytes.begin(), bytes.end(), block.begin());
}

void WriteConfigFile(const QString& path, const ParamBlockBytes& block)
{
    try {
        files::ReplaceFile(path, QByteArrayView(block.data(), static_cast<qsizetype>(block.size())));
    } catch (const files::FileError&) {
        throw settings::SettingsError(Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot create file %1"), {Phrase::plain(path)}));
    }
}
