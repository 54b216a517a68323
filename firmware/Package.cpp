#include "firmware/Package.h"

#include "common/HexDigit.h"
#include "link/Protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

namespace firmware {

namespace {

int hexDigit(QChar c)
{
    return HexDigitValue(c.unicode());
}

// The pair at a 1-based position. A pair cut by the end of the line is read from the one
// character there; none at all is an error.
std::uint8_t readPair(const QString& line, int position, int lineIndex)
{
    const qsizetype at = position - 1;
    const qsizetype available = std::clamp<qsizetype>(line.size() - at, 0, 2);
    if (available == 0)
        throw PackageError(QStringLiteral("Package line %1: the line ends before positions %2-%3, which must hold a hexadecimal pair.")
                               .arg(lineIndex).arg(position).arg(position + 1),
                           lineIndex);
    int value = 0;
    for (qsizetype i = 0; i < available; ++i) {
        const int digit = hexDigit(line[at + i]);
        if (digit < 0)
            throw PackageError(QStringLiteral("Package line %1: \"%2\" at positions %3-%4 is not a hexadecimal pair.")
                                   .arg(lineIndex).arg(line.mid(at, available)).arg(position).arg(position + 1),
                               lineIndex);
        value = 16 * value + digit;
    }
    return static_cast<std::uint8_t>(value);
}

using WorkBuffer = std::array<std::uint8_t, kWorkBufferLen>;

Frame frameOf(const WorkBuffer& work)
{
    Frame frame{};
    std::copy_n(work.begin(), kFrameLen, frame.begin());
    return frame;
}

PackageKeyBytes builtInKey()
{
    // Unfolded from a seed when asked for, so that the key is not stored as one piece.
    PackageKeyBytes key{};
    std::uint32_t state = 0x6D2B79F5u;
    for (auto& byte : key) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return key;
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// The text for an AESDecFile result other than 1.
QString decryptFailure(int result, const QString& package, const QString& destination)
{
    switch (result) {
    case 0:
        if (!QFileInfo(package).isReadable())
            return QStringLiteral("Cannot open the firmware package \"%1\".").arg(package);
        return QStringLiteral("Cannot write the decrypted package to \"%1\".").arg(destination);
    case -1:
        return QStringLiteral("\"%1\" is not a firmware package, or it was packed with another key.").arg(package);
    case -2:
        return QStringLiteral("The firmware package \"%1\" is damaged: its size does not match the length it states.").arg(package);
    default:
        return QStringLiteral("The firmware package \"%1\" is cut short: it ends inside its data.").arg(package);
    }
}

// A cut container still decrypts up to its cut; refusing it keeps a partial firmware from being
// flashed as if it were whole.
void checkDecrypted(int result, const QString& package, const QString& destination)
{
    if (result != 1)
        throw PackageError(decryptFailure(result, package, destination));
}

QStringList linesOfText(const QByteArray& text, const QString& package)
{
    QStringList lines = SplitPackageText(text);
    if (lines.isEmpty())
        throw PackageError(QStringLiteral("The firmware package \"%1\" holds no text.").arg(package));
    return lines;
}

// A file beside the destination that replaces it only once it is complete, so that a failure
// leaves neither a half-written file nor a damaged old one.
class PendingFile {
public:
    explicit PendingFile(const QString& destination)
        : destination_(destination)
        , file_(destination + QStringLiteral(".XXXXXX"))
    {
        if (!file_.open())
            throw PackageError(QStringLiteral("Cannot create a file beside \"%1\": %2").arg(destination, file_.errorString()));
        file_.close();
    }

    QString path() const { return file_.fileName(); }

    void commit()
    {
        file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther);
        if (std::rename(nativePath(path()).constData(), nativePath(destination_).constData()) != 0)
            throw PackageError(QStringLiteral("Cannot write \"%1\".").arg(destination_));
        file_.setAutoRemove(false);
    }

private:
    QString destination_;
    QTemporaryFile file_;
};

} // namespace

PackageError::PackageError(const QString& message, int line)
    : std::runtime_error(message.toStdString())
    , line_(line)
{
}

RandomBytes::RandomBytes()
    : RandomBytes(std::random_device{}())
{
}

RandomBytes::RandomBytes(std::uint32_t seed)
    : source_([generator = std::mt19937(seed)]() mutable { return static_cast<std::uint32_t>(generator()); })
{
}

RandomBytes::RandomBytes(Source source)
    : source_(std::move(source))
{
}

PackageKeyBytes PackageKey()
{
    if (!qEnvironmentVariableIsSet(kKeySetting))
        return builtInKey();
    const QByteArray text = qgetenv(kKeySetting);
    const bool wellFormed = text.size() == 2 * kPackageKeyLen &&
                            std::all_of(text.begin(), text.end(), [](char c) { return hexDigit(QLatin1Char(c)) >= 0; });
    if (!wellFormed)
        throw PackageError(QStringLiteral("The setting %1 must hold exactly 32 hexadecimal digits.").arg(QLatin1String(kKeySetting)));
    PackageKeyBytes key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(16 * hexDigit(QLatin1Char(text[2 * i])) + hexDigit(QLatin1Char(text[2 * i + 1])));
    return key;
}

QStringList SplitPackageText(const QByteArray& text)
{
    QStringList lines;
    const char* p = text.constData();
    const char* const end = std::find(p, p + text.size(), '\0');
    while (p < end) {
        const char* const start = p;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        lines.append(QString::fromLatin1(start, p - start));
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
    }
    return lines;
}

std::optional<QStringList> LoadPackageLines(TXAes& xs1, const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return std::nullopt;
    // A private folder (mode 0700, unpredictable name) keeps the decrypted text from other users
    // and from planted files; it goes with everything in it when this function returns or throws.
    // tempPath() is empty when TMPDIR names no folder; the file system's root is no fallback.
    const QString tempRoot = QDir::tempPath();
    if (tempRoot.isEmpty())
        throw PackageError(QStringLiteral("The folder for temporary files does not exist; check TMPDIR."));
    QTemporaryDir folder(tempRoot + QStringLiteral("/servoprog-XXXXXX"));
    if (!folder.isValid())
        throw PackageError(QStringLiteral("Cannot create a private folder in \"%1\": %2").arg(tempRoot, folder.errorString()));
    const QString textPath = folder.filePath(QLatin1String(kTempFileName));

    const PackageKeyBytes key = PackageKey();
    xs1.SetKeyLen(kPackageKeyLen);
    checkDecrypted(xs1.AESDecFile(nativePath(chosenPath).constData(), nativePath(textPath).constData(), key.data()),
                   chosenPath, textPath);

    QFile textFile(textPath);
    if (!textFile.open(QIODevice::ReadOnly))
        throw PackageError(QStringLiteral("Cannot read the decrypted package \"%1\": %2").arg(textPath, textFile.errorString()));
    const QByteArray text = textFile.readAll();
    textFile.close();
    folder.remove();
    return linesOfText(text, chosenPath);
}

QStringList PackageLinesOf(TXAes& xs1, QByteArrayView package, const QString& name)
{
    const PackageKeyBytes key = PackageKey();
    xs1.SetKeyLen(kPackageKeyLen);
    QByteArray text;
    checkDecrypted(xs1.AESDecBytes(package, text, key.data()), name, QString());
    return linesOfText(text, name);
}

PackageHeader ParsePackageHeader(const QStringList& lines)
{
    if (lines.isEmpty())
        throw PackageError(QStringLiteral("The package is empty: it has no header line."));
    const QString& line = lines.first();
    PackageHeader header;
    header.modelId[0] = readPair(line, 2, 0);
    header.modelId[1] = readPair(line, 4, 0);
    header.moduleName = line.mid(5, 8);
    header.moduleName.remove(QLatin1Char(' '));
    header.hasMarker = line.contains(QLatin1Char('@'));
    return header;
}

bool IsEraseRecord(const QString& line)
{
    return line.contains(QLatin1Char('$'));
}

bool IsDataRecord(const QString& line)
{
    return line.contains(QLatin1Char(':')) && QStringView(line).mid(7, 2) == QLatin1String("00");
}

Frame BuildEraseFrame(const QString& line, int lineIndex, RandomBytes& random)
{
    WorkBuffer work;
    work.fill(0xFF);
    work[0] = kEraseFrameCode;
    work[1] = readPair(line, 2, lineIndex);
    work[2] = readPair(line, 4, lineIndex);
    for (int i = 3; i < kFrameLen; ++i)
        work[static_cast<std::size_t>(i)] = random.next();
    return frameOf(work);
}

DataFrame BuildDataFrame(const QString& line, int lineIndex, RandomBytes& random)
{
    // Pairs start at position 2 wherever the ":" stands; a last single character is not read.
    const qsizetype pairs = std::max<qsizetype>(line.size() - 1, 0) / 2;
    if (pairs > kMaxRecordPairs)
        throw PackageError(QStringLiteral("Package line %1: %2 pairs are too many for one record (at most %3).")
                               .arg(lineIndex).arg(pairs).arg(kMaxRecordPairs),
                           lineIndex);
    WorkBuffer work;
    work.fill(0xFF);
    work[0] = kDataFrameCode;
    for (qsizetype k = 0; k < pairs; ++k)
        work[static_cast<std::size_t>(k + 1)] = readPair(line, static_cast<int>(2 * k + 2), lineIndex);
    const int count = work[1];
    if (count > kMaxDataCount)
        throw PackageError(QStringLiteral("Package line %1: the data count %2 is above %3, the most one record may hold.")
                               .arg(lineIndex).arg(count).arg(kMaxDataCount),
                           lineIndex);
    DataFrame result;
    // The checksum is taken before the random fill covers its place.
    const int checksumIndex = count + 5;
    result.expectedReply = work[static_cast<std::size_t>(checksumIndex)];
    for (int i = checksumIndex; i < kFrameLen; ++i)
        work[static_cast<std::size_t>(i)] = random.next();
    result.frame = frameOf(work);
    return result;
}

std::vector<PackageFrame> BuildPackageFrames(const QStringList& lines, RandomBytes& random)
{
    std::vector<PackageFrame> frames;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        const QString& line = lines[j];
        const int index = static_cast<int>(j);
        if (IsEraseRecord(line))
            frames.push_back({index, FrameKind::Erase, BuildEraseFrame(line, index, random), proto::kEraseOk});
        if (IsDataRecord(line)) {
            const DataFrame data = BuildDataFrame(line, index, random);
            frames.push_back({index, FrameKind::Data, data.frame, data.expectedReply});
        }
    }
    return frames;
}

void PackFile(TXAes& xs1, const QString& plainPath, const QString& packagePath)
{
    const PackageKeyBytes key = PackageKey();
    const QFileInfo plain(plainPath);
    if (!plain.isFile())
        throw PackageError(QStringLiteral("Cannot open \"%1\": no such file.").arg(plainPath));
    if (!plain.isReadable() || !plain.isWritable())
        throw PackageError(QStringLiteral("\"%1\" must be readable and writable to be packed.").arg(plainPath));
    PendingFile out(packagePath);
    xs1.SetKeyLen(kPackageKeyLen);
    if (!xs1.AESEncFile(nativePath(plainPath).constData(), nativePath(out.path()).constData(), key.data()))
        throw PackageError(QStringLiteral("Cannot pack \"%1\" into \"%2\".").arg(plainPath, packagePath));
    out.commit();
}

void UnpackFile(TXAes& xs1, const QString& packagePath, const QString& plainPath)
{
    const PackageKeyBytes key = PackageKey();
    PendingFile out(plainPath);
    xs1.SetKeyLen(kPackageKeyLen);
    checkDecrypted(xs1.AESDecFile(nativePath(packagePath).constData(), nativePath(out.path()).constData(), key.data()),
                   packagePath, plainPath);
    out.commit();
}

} // namespace firmware
