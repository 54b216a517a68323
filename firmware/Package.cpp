#include "firmware/Package.h"

#include "common/Files.h"
#include "common/Hex.h"
#include "common/FileSystem.h"
#include "common/NativePath.h"
#include "link/Protocol.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>

namespace firmware {

namespace {

int hexDigit(QChar c)
{
    return HexDigitValue(c.unicode());
}

// Messages about a line name it as an editor counts, from 1.
[[noreturn]] void refuseLine(int lineIndex, const QString& problem)
{
    throw PackageError(QStringLiteral("line %1: %2").arg(lineIndex + 1).arg(problem), lineIndex);
}

QString hexByte(uint value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// The pair at a 1-based position. A pair cut by the end of the line is read from the one
// character there; none at all is an error.
std::uint8_t readPair(const QString& line, int position, int lineIndex)
{
    const qsizetype at = position - 1;
    const qsizetype available = std::clamp<qsizetype>(line.size() - at, 0, 2);
    if (available == 0)
        refuseLine(lineIndex, QStringLiteral("the line ends before positions %1-%2, which must hold a hexadecimal pair")
                                  .arg(position).arg(position + 1));
    int value = 0;
    for (qsizetype i = 0; i < available; ++i) {
        const int digit = hexDigit(line[at + i]);
        if (digit < 0)
            refuseLine(lineIndex, QStringLiteral("\"%1\" at positions %2-%3 is not a hexadecimal pair")
                                      .arg(line.mid(at, available)).arg(position).arg(position + 1));
        value = 16 * value + digit;
    }
    return static_cast<std::uint8_t>(value);
}

using WorkBuffer = std::array<std::uint8_t, kWorkBufferLen>;

struct RecordPairs {
    WorkBuffer work{}; // 0xFF, then the line's pairs from index 1
    int pairs = 0;
};

// The pairs of a data record line into the work buffer. Pairs start at position 2 wherever the ":"
// stands; a last single character is not read.
RecordPairs readRecordPairs(const QString& line, int lineIndex)
{
    const qsizetype pairs = std::max<qsizetype>(line.size() - 1, 0) / 2;
    if (pairs > kMaxRecordPairs)
        refuseLine(lineIndex, QStringLiteral("%1 pairs are too many for one record (at most %2)").arg(pairs).arg(kMaxRecordPairs));
    RecordPairs record;
    record.work.fill(0xFF);
    record.work[0] = kDataFrameCode;
    record.pairs = static_cast<int>(pairs);
    for (qsizetype k = 0; k < pairs; ++k)
        record.work[static_cast<std::size_t>(k + 1)] = readPair(line, static_cast<int>(2 * k + 2), lineIndex);
    const int count = record.work[1];
    if (count > kMaxDataCount)
        refuseLine(lineIndex, QStringLiteral("the data count %1 is above %2, the most one record may hold").arg(count).arg(kMaxDataCount));
    return record;
}

// An Intel HEX record: count, address (two bytes), type, `count` data bytes and a checksum that
// makes all of them sum to 0 modulo 256.
constexpr int kRecordOverhead = 5;
constexpr std::uint8_t kEndOfFileType = 0x01;

// Refuses a record cut before its checksum, or whose checksum does not match its bytes. `bytes`
// are the record's bytes from its count on, `available` how many of them the line holds.
void checkRecordSum(const std::uint8_t* bytes, int available, int lineIndex)
{
    const int count = bytes[0];
    const int length = count + kRecordOverhead;
    if (available < length)
        refuseLine(lineIndex, QStringLiteral("the record is cut short: with %1 data bytes it needs %2 pairs after \":\", the line holds %3")
                                  .arg(count).arg(length).arg(available));
    unsigned sum = 0;
    for (int i = 0; i < length - 1; ++i)
        sum += bytes[i];
    const unsigned needed = (0x100 - (sum & 0xFF)) & 0xFF;
    if (bytes[length - 1] != needed)
        refuseLine(lineIndex, QStringLiteral("the checksum is %1, the record needs %2").arg(hexByte(bytes[length - 1]), hexByte(needed)));
}

// A line that starts with ":" holds one complete record of any type and nothing after its
// checksum but the "$" of a line that is an erase record too. Gives the record type and count.
std::pair<std::uint8_t, std::uint8_t> checkRecordLine(const QString& line, int lineIndex)
{
    const qsizetype pairsAvailable = (line.size() - 1) / 2;
    const int count = pairsAvailable > 0 ? readPair(line, 2, lineIndex) : 0;
    const int length = count + kRecordOverhead;
    std::array<std::uint8_t, 256 + kRecordOverhead> bytes{};
    const int available = static_cast<int>(std::min<qsizetype>(pairsAvailable, length));
    for (int k = 0; k < available; ++k)
        bytes[static_cast<std::size_t>(k)] = readPair(line, 2 * k + 2, lineIndex);
    checkRecordSum(bytes.data(), available, lineIndex);
    const QStringView rest = QStringView(line).mid(1 + 2 * length);
    if (!rest.isEmpty() && rest != QLatin1String("$"))
        refuseLine(lineIndex, QStringLiteral("\"%1\" follows the record's checksum").arg(rest.toString()));
    return {bytes[3], bytes[0]};
}

// Control characters (but TAB) and bytes above 126 have no place in a package text: they are the
// mark of a damaged or wrongly decrypted package.
void checkCharacters(const QString& line, int lineIndex)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if ((c < 0x20 && c != u'\t') || c > 0x7E)
            refuseLine(lineIndex, QStringLiteral("the byte %1 at position %2 does not belong in a package text")
                                      .arg(hexByte(c)).arg(i + 1));
    }
}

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

// The text for an AESDecFile result other than 1.
QString decryptFailure(int result, const QString& package, const QString& destination)
{
    switch (result) {
    case 0:
        if (!files::MayRead(package))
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
    try {
        CheckPackageLines(lines);
    } catch (const PackageError& e) {
        throw PackageError(QStringLiteral("The firmware package \"%1\" cannot be used: %2.")
                               .arg(package, QString::fromStdString(e.what())),
                           e.line());
    }
    return lines;
}

// Refused before anything is read: a FIFO or a device would block the read or never end it, and a
// huge file would fill the memory. `what` names the file where it is missing ("the firmware
// package"), `kind` what it is not ("a firmware package").
void checkInputFile(const QString& path, const QString& what, const QString& kind)
{
    const files::PathKind found = files::KindOf(path);
    if (found == files::PathKind::Missing && !files::IsSymLink(path))
        throw PackageError(QStringLiteral("Cannot open %1 \"%2\": no such file.").arg(what, path));
    if (found != files::PathKind::File)
        throw PackageError(QStringLiteral("\"%1\" is not %2: it is not a regular file.").arg(path, kind));
    if (files::SizeOf(path) > kMaxPackageBytes)
        throw PackageError(QStringLiteral("\"%1\" is not %2: it is larger than %3 MiB.")
                               .arg(path, kind).arg(kMaxPackageBytes >> 20));
}

// A file beside the destination that replaces it only once it is complete, so that a failure
// leaves neither a half-written file nor a damaged old one; told in the package's words.
std::unique_ptr<files::PendingFile> pendingBeside(const QString& destination)
{
    try {
        return std::make_unique<files::PendingFile>(destination);
    } catch (const files::FileError& e) {
        throw PackageError(QStringLiteral("Cannot create a file beside \"%1\": %2").arg(destination, e.reason()));
    }
}

void commitPending(files::PendingFile& pending, const QString& destination)
{
    try {
        pending.commit();
    } catch (const files::FileError&) {
        throw PackageError(QStringLiteral("Cannot write \"%1\".").arg(destination));
    }
}

} // namespace

PackageError::PackageError(const QString& message, int line)
    : std::runtime_error(ShownText(message).toStdString())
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
    checkInputFile(chosenPath, QStringLiteral("the firmware package"), QStringLiteral("a firmware package"));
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
    checkDecrypted(xs1.AESDecFile(NativePath(chosenPath).constData(), NativePath(textPath).constData(), key.data()),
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

void CheckPackageLines(const QStringList& lines)
{
    bool hasData = false;
    int lastRecord = -1;       // the last line that is a record or yields a frame
    bool lastIsEndOfFile = false;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        const QString& line = lines[j];
        const int index = static_cast<int>(j);
        checkCharacters(line, index);
        bool record = false;
        bool endOfFile = false;
        if (line.startsWith(QLatin1Char(':'))) {
            const auto [type, count] = checkRecordLine(line, index);
            record = true;
            endOfFile = type == kEndOfFileType && count == 0;
        }
        if (IsEraseRecord(line)) {
            readPair(line, 2, index);
            readPair(line, 4, index);
            record = true;
        }
        if (IsDataRecord(line)) {
            const RecordPairs data = readRecordPairs(line, index);
            checkRecordSum(&data.work[1], data.pairs, index);
            hasData = true;
            record = true;
        }
        if (record) {
            lastRecord = index;
            lastIsEndOfFile = endOfFile;
        }
    }
    if (!hasData)
        throw PackageError(QStringLiteral("the package holds no data record"));
    if (!lastIsEndOfFile)
        refuseLine(lastRecord, QStringLiteral("the records do not end with an end-of-file record (:00000001FF)"));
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
    RecordPairs record = readRecordPairs(line, lineIndex);
    DataFrame result;
    // The checksum is taken before the random fill covers its place.
    const int checksumIndex = record.work[1] + 5;
    result.expectedReply = record.work[static_cast<std::size_t>(checksumIndex)];
    for (int i = checksumIndex; i < kFrameLen; ++i)
        record.work[static_cast<std::size_t>(i)] = random.next();
    result.frame = frameOf(record.work);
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

void CheckPackageText(const QString& plainPath)
{
    checkInputFile(plainPath, QStringLiteral("the text"), QStringLiteral("a package text"));
    QFile file;
    QString why;
    if (!files::OpenPath(file, plainPath, QIODevice::ReadOnly, why))
        throw PackageError(QStringLiteral("Cannot open the text \"%1\": %2").arg(plainPath, why));
    const QStringList lines = SplitPackageText(file.readAll());
    if (lines.isEmpty())
        throw PackageError(QStringLiteral("The text \"%1\" is empty.").arg(plainPath));
    try {
        CheckPackageLines(lines);
        if (!ParsePackageHeader(lines).hasMarker)
            throw PackageError(QStringLiteral("line 1: the header line has no \"@\""), 0);
    } catch (const PackageError& e) {
        throw PackageError(QStringLiteral("The text \"%1\" cannot be packed: %2.").arg(plainPath, QString::fromStdString(e.what())),
                           e.line());
    }
}

CheckedPackage LoadCheckedPackage(TXAes& xs1, const QString& path)
{
    CheckedPackage package;
    package.lines = LoadPackageLines(xs1, path).value_or(QStringList());
    package.header = ParsePackageHeader(package.lines);
    if (!package.header.hasMarker)
        throw PackageError(QStringLiteral("The firmware package \"%1\" cannot be used: line 1: the header line has no \"@\".").arg(path), 0);
    RandomBytes unused(0u);
    package.frames = static_cast<int>(BuildPackageFrames(package.lines, unused).size());
    return package;
}

void PackFile(TXAes& xs1, const QString& plainPath, const QString& packagePath)
{
    const PackageKeyBytes key = PackageKey();
    checkInputFile(plainPath, QStringLiteral("the text"), QStringLiteral("a package text"));
    if (!files::MayRead(plainPath) || !files::MayWrite(plainPath))
        throw PackageError(QStringLiteral("\"%1\" must be readable and writable to be packed.").arg(plainPath));
    const std::unique_ptr<files::PendingFile> out = pendingBeside(packagePath);
    xs1.SetKeyLen(kPackageKeyLen);
    if (!xs1.AESEncFile(NativePath(plainPath).constData(), NativePath(out->path()).constData(), key.data()))
        throw PackageError(QStringLiteral("Cannot pack \"%1\" into \"%2\".").arg(plainPath, packagePath));
    commitPending(*out, packagePath);
}

void UnpackFile(TXAes& xs1, const QString& packagePath, const QString& plainPath)
{
    const PackageKeyBytes key = PackageKey();
    checkInputFile(packagePath, QStringLiteral("the firmware package"), QStringLiteral("a firmware package"));
    const std::unique_ptr<files::PendingFile> out = pendingBeside(plainPath);
    xs1.SetKeyLen(kPackageKeyLen);
    checkDecrypted(xs1.AESDecFile(NativePath(packagePath).constData(), NativePath(out->path()).constData(), key.data()),
                   packagePath, plainPath);
    commitPending(*out, plainPath);
}

} // namespace firmware
