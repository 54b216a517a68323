/*
 * LoadSettingsFile chooses the format from the extension through isDocument and reads at most one
 * byte past that format's size. It then hands the bytes to DocumentSource or ConfigSource, which
 * check the size and build a SettingsSource. SaveSettingsFile applies the same extension rule to
 * serialize the block and writes it through writeAtomically. CheckSettingsOutput applies the same
 * checks before anything is written. Errors from the files layer are rethrown as SettingsError
 * with the files layer's own phrase, so callers catch one type. FindOtherModel and OtherModel
 * compare the model a file was saved from with the servo attached.
 */
#include "params/SettingsFile.h"

#include "common/FileSystem.h"
#include "common/Files.h"
#include "common/NativePath.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>

// Settings files on disk: which format a name asks for, reading only regular files, and replacing
// a file only when its new content is complete.
namespace settings {

namespace {

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    // A FIFO or a device, such as /dev/stdout on a pipe, is written to: a file put in its place
    // would take it away from whoever reads it.
    if (files::KindOf(path) == files::PathKind::Other) {
        QFile stream;
        QString why;
        if (!files::OpenPath(stream, path, QIODevice::WriteOnly, why))
            throw SettingsError(files::FileError::said(files::FileError::Step::Replace, path, Phrase::plain(why)));
        // A short write and a failed flush both count as failure, and both are reported with the
        // stream's own error text.
        if (stream.write(bytes) != bytes.size() || !stream.flush())
            throw SettingsError(
                files::FileError::said(files::FileError::Step::Replace, path, Phrase::plain(stream.errorString())));
        return;
    }
    // Every other kind of path, existing or missing, goes through ReplaceFile.
    try {
        files::ReplaceFile(path, bytes);
    } catch (const files::FileError& e) {
        throw SettingsError(e.phrase());
    }
}

// Passes `limit` through as the byte cap of the read and turns a FileError into a SettingsError.
QByteArray readRegular(const QString& path, qint64 limit)
{
    try {
        return files::ReadRegularFile(path, limit);
    } catch (const files::FileError& e) {
        throw SettingsError(e.phrase());
    }
}

bool hasSuffix(const QString& path, const char* suffix)
{
    // QFileInfo::suffix is the text after the last dot, compared without case, so "a.tar.JSON"
    // matches "json".
    return QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

// Whether the file is a settings document (.json) rather than a configuration file (.svo); throws
// for any other name.
bool isDocument(const QString& path)
{
    const bool json = hasSuffix(path, "json");
    // A name with neither suffix throws, so callers that ignore the result still use this as the
    // extension check.
    if (!json && !hasSuffix(path, "svo"))
        throw SettingsError(Phrase(QT_TRANSLATE_NOOP("Phrase", "%1: unknown kind of file (use .svo or .json)"),
                                   {Phrase::plain(path)}));
    return json;
}

} // namespace

// what() carries the English text for std::exception handlers, and the Phrase is kept for
// translated messages.
SettingsError::SettingsError(Phrase message)
    : std::runtime_error(ShownText(message.english()).toStdString())
    , phrase_(std::move(message))
{
}

QString IsoProductionDate(const ParamBlockBytes& block)
{
    // The year byte counts from 2000, and month and day are padded to two digits: year 24, month 3
    // and day 7 give "2024-03-07".
    return QString::asprintf("%04d-%02d-%02d", block[blk::kProductionYear] + 2000, block[blk::kProductionMonth],
                             block[blk::kProductionDay]);
}

ServoDescription DescribeBlock(const ParamBlockBytes& block, const QString& firmwareVersion)
{
    return {ServoNameOf(block), IsoProductionDate(block), firmwareVersion};
}

SettingsSource LoadSettingsFile(const QString& path, std::optional<Family> svoFamily)
{
    const bool json = isDocument(path);
    // One byte more than a file may hold, so that an over-long file is told apart.
    const QByteArray bytes = readRegular(path, json ? kDocumentLimit + 1 : kParamBlockSize + 1);
    return json ? DocumentSource(bytes, path) : ConfigSource(bytes, svoFamily, path);
}

SettingsSource DocumentSource(const QByteArray& bytes, const QString& name)
{
    // LoadSettingsFile reads at most kDocumentLimit + 1 bytes, so any size above the limit means
    // the file is longer than a document may be.
    if (bytes.size() > kDocumentLimit)
        throw SettingsError(Phrase(QT_TRANSLATE_NOOP("Phrase", "%1: too large for a settings document"), {Phrase::plain(name)}));
    return FromJson(bytes, name);
}

SettingsSource ConfigSource(const QByteArray& bytes, std::optional<Family> family, const QString& name)
{
    // A read capped at one byte past the block size cannot tell how long a larger file is, so such
    // a file is reported as "more than" the size. A shorter file gets its exact count: a 40-byte
    // file reads "40 bytes".
    if (bytes.size() != kParamBlockSize)
        throw SettingsError(Phrase(QT_TRANSLATE_NOOP("Phrase", "%1: %2 bytes; a configuration file holds exactly %3"),
                                   {Phrase::plain(name),
                                    bytes.size() > kParamBlockSize
                                        ? Phrase(QT_TRANSLATE_NOOP("Phrase", "more than %1"),
                                                 {Phrase::plain(QString::number(kParamBlockSize))})
                                        : Phrase::plain(QString::number(bytes.size())),
                                    Phrase::plain(QString::number(kParamBlockSize))}));
    SettingsSource source;
    // This copy stays inside the block because the size has just been checked to be exactly
    // kParamBlockSize.
    std::copy(bytes.begin(), bytes.end(), source.block.begin());
    CheckConfigName(source.block, name);
    // A configuration file holds no firmware version, so the version is left empty, and ToJson
    // writes an empty version as null.
    source.servo = DescribeBlock(source.block, {});
    // With no family the settings stay unchecked, and the caller checks them once the family is
    // known.
    if (family)
        CheckConfigSettings(source.block, *family, name);
    return source;
}

QString SavedFromModel(const SettingsSource& source)
{
    const QString named = source.servo.name.trimmed();
    // A document's own servo name wins, and the block's name field is used only when that name is
    // blank after trimming.
    return named.isEmpty() ? ServoNameOf(source.block).trimmed() : named;
}

std::optional<OtherModelFile> FindOtherModel(const SettingsSource& source, const QString& fileName,
                                             const QString& servoName)
{
    OtherModelFile other{fileName, SavedFromModel(source), servoName.trimmed()};
    // Both names are trimmed before the comparison, and QString equality is case-sensitive, so "SP
    // 850" and "sp 850" count as different models.
    if (other.saved.isEmpty() || other.attached.isEmpty() || other.saved == other.attached)
        return std::nullopt;
    return other;
}

std::optional<QString> OtherModel(const SettingsSource& source, const QString& fileName, const QString& servoName)
{
    const std::optional<OtherModelFile> other = FindOtherModel(source, fileName, servoName);
    if (!other)
        return std::nullopt;
    return QStringLiteral("%1 was saved from an %2; the servo attached is an %3")
        .arg(other->fileName, other->saved, other->attached);
}

void SaveSettingsFile(const QString& path, Family family, const ParamBlockBytes& block, const ServoDescription& servo)
{
    // Only the block is written for .svo, as kParamBlockSize raw bytes, while .json gets the whole
    // document from ToJson.
    writeAtomically(path, isDocument(path) ? ToJson(family, block, servo)
                                           : QByteArray(reinterpret_cast<const char*>(block.data()), kParamBlockSize));
}

void CheckSettingsOutput(const QString& path)
{
    // Called only for its throw on an unknown extension; the result is not needed.
    isDocument(path);
    const files::PathKind kind = files::KindOf(path);
    if (kind == files::PathKind::Folder)
        throw SettingsError(
            files::FileError::said(files::FileError::Step::Replace, path, Phrase::plain(qt_error_string(EISDIR))));
    // A FIFO or a device is written to in place; a file is made in its folder, which is not made.
    const QString folder = QFileInfo(path).absolutePath();
    const bool folderThere = files::KindOf(folder) == files::PathKind::Folder;
    // A FIFO or device needs write permission on itself, and anything else needs an existing,
    // writable folder. ENOENT is reported only when both the folder and the path are missing: for
    // "/nope/x.json" with no "/nope" the message is ENOENT, while an unwritable folder gives
    // EACCES.
    if (kind == files::PathKind::Other ? !files::MayWrite(path) : !folderThere || !files::MayWrite(folder))
        throw SettingsError(files::FileError::said(
            files::FileError::Step::Replace, path,
            Phrase::plain(qt_error_string(folderThere || kind != files::PathKind::Missing ? EACCES : ENOENT))));
}

} // namespace settings
