/*
 * Reads, checks, decrypts and encrypts firmware packages: encrypted texts of Intel HEX records and
 * erase lines marked by "$", headed by a line naming a model and a module. A package is decrypted
 * into a private temporary folder or in memory, split into Latin-1 lines, and checked line by line
 * for characters, record sums, data and a final end-of-file record. BuildPackageFrames then turns
 * each erase or data line into a fixed-length frame padded with bytes from RandomBytes, paired
 * with the reply it expects. LoadCheckedPackage runs these steps in order: decrypt, check, parse
 * the header, count the frames. Each failure is thrown as a PackageError carrying a translatable
 * Phrase and, where one applies, the 0-based index of the line at fault.
 */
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

// The value of one hexadecimal digit. Callers take a negative result as a character that is no
// digit.
int hexDigit(QChar c)
{
    return HexDigitValue(c.unicode());
}

// A number shown as it stands inside a phrase, without translation.
Phrase number(qint64 n)
{
    return Phrase::plain(QString::number(n));
}

// Messages about a line name it as an editor counts, from 1.
Phrase atLine(int lineIndex, Phrase problem)
{
    return Phrase(QT_TRANSLATE_NOOP("Phrase", "line %1: %2"), {number(lineIndex + 1), std::move(problem)});
}

// Never returns. The PackageError keeps the 0-based index so that callers can point at the line,
// while the text counts from 1.
[[noreturn]] void refuseLine(int lineIndex, Phrase problem)
{
    throw PackageError(atLine(lineIndex, std::move(problem)), lineIndex);
}

Phrase noMarker()
{
    return atLine(0, Phrase(QT_TRANSLATE_NOOP("Phrase", "the header line has no \"@\"")));
}

// A package that decrypted but cannot be used, and why.
Phrase unusable(const QString& package, Phrase why)
{
    return Phrase(QT_TRANSLATE_NOOP("Phrase", "The firmware package \"%1\" cannot be used: %2."),
                  {Phrase::plain(package), std::move(why)});
}

// Two uppercase hexadecimal digits, zero-padded: 10 gives "0A" and 255 gives "FF".
QString hexByte(uint value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// The pair at a 1-based position. A pair cut by the end of the line is read from the one
// character there; none at all is an error.
std::uint8_t readPair(const QString& line, int position, int lineIndex)
{
    const qsizetype at = position - 1;
    // Example: on ":1A2" (size 4), position 2 reads "1A" = 26. Position 4 has one character left
    // and reads "2" = 2. Position 6 has none and is refused.
    const qsizetype available = std::clamp<qsizetype>(line.size() - at, 0, 2);
    if (available == 0)
        refuseLine(lineIndex, Phrase(QT_TRANSLATE_NOOP("Phrase", "the line ends before positions %1-%2, which must hold a "
                                                                 "hexadecimal pair"),
                                     {number(position), number(position + 1)}));
    int value = 0;
    for (qsizetype i = 0; i < available; ++i) {
        const int digit = hexDigit(line[at + i]);
        if (digit < 0)
            refuseLine(lineIndex, Phrase(QT_TRANSLATE_NOOP("Phrase", "\"%1\" at positions %2-%3 is not a hexadecimal pair"),
                                         {Phrase::plain(line.mid(at, available)), number(position), number(position + 1)}));
        // Digits build up high first, so "1A" gives 16*1 + 10 = 26.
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
    // Every two characters after the first make a pair: a line of 17 characters gives 8 pairs, and
    // one of 18 still gives 8. An empty line gives 0 rather than a negative count.
    const qsizetype pairs = std::max<qsizetype>(line.size() - 1, 0) / 2;
    if (pairs > kMaxRecordPairs)
        refuseLine(lineIndex, Phrase(QT_TRANSLATE_NOOP("Phrase", "%1 pairs are too many for one record (at most %2)"),
                                     {number(pairs), number(kMaxRecordPairs)}));
    RecordPairs record;
    // Places past the line's pairs keep 0xFF, not zero.
    record.work.fill(0xFF);
    record.work[0] = kDataFrameCode;
    record.pairs = static_cast<int>(pairs);
    for (qsizetype k = 0; k < pairs; ++k)
        record.work[static_cast<std::size_t>(k + 1)] = readPair(line, static_cast<int>(2 * k + 2), lineIndex);
    // The first pair is the record's data count. It is checked only after every pair has been
    // read, so a bad digit is reported before a count that is too large.
    const int count = record.work[1];
    if (count > kMaxDataCount)
        refuseLine(lineIndex, Phrase(QT_TRANSLATE_NOOP("Phrase", "the data count %1 is above %2, the most one record may hold"),
                                     {number(count), number(kMaxDataCount)}));
    return record;
}

// An Intel HEX record: count, address (two bytes), type, `count` data bytes and a checksum that
// makes all of them sum to 0 modulo 256.
constexpr int kRecordOverhead = 5;
// Type 01 with a count of 0 marks the end-of-file record, which CheckPackageLines requires as the
// last record.
constexpr std::uint8_t kEndOfFileType = 0x01;

// Refuses a record cut before its checksum, or whose checksum does not match its bytes. `bytes`
// are the record's bytes from its count on, `available` how many of them the line holds.
void checkRecordSum(const std::uint8_t* bytes, int available, int lineIndex)
{
    const int count = bytes[0];
    const int length = count + kRecordOverhead;
    // `available` stops at the line's end, so a count that runs past the line is refused here
    // before any missing byte would be summed.
    if (available < length)
        refuseLine(lineIndex, Phrase(QT_TRANSLATE_NOOP("Phrase", "the record is cut short: with %1 data bytes it needs %2 "
                                                                 "pairs after \":\", the line holds %3"),
                                     {number(count), number(length), number(available)}));
    unsigned sum = 0;
    for (int i = 0; i < length - 1; ++i)
        sum += bytes[i];
    // Example: for :00000001FF the count is 0, so the length is 5; the bytes 00 00 00 01 sum to 1,
    // and the checksum needed is (0x100 - 1) & 0xFF = 0xFF. The outer mask turns a sum already
    // divisible by 256 into 0 rather than 0x100.
    const unsigned needed = (0x100 - (sum & 0xFF)) & 0xFF;
    if (bytes[length - 1] != needed)
        refuseLine(lineIndex, Phrase(QT_TRANSLATE_NOOP("Phrase", "the checksum is %1, the record needs %2"),
                                     {Phrase::plain(hexByte(bytes[length - 1])), Phrase::plain(hexByte(needed))}));
}

// A line that starts with ":" holds one complete record of any type and nothing after its
// checksum but the "$" of a line that is an erase record too. Gives the record type and count.
std::pair<std::uint8_t, std::uint8_t> checkRecordLine(const QString& line, int lineIndex)
{
    // A line of just ":" gives no pairs, so the count is 0 and the length 5, and checkRecordSum
    // refuses it as cut short with 0 pairs.
    const qsizetype pairsAvailable = (line.size() - 1) / 2;
    const int count = pairsAvailable > 0 ? readPair(line, 2, lineIndex) : 0;
    const int length = count + kRecordOverhead;
    // Room for the largest count one pair can hold, 255, plus the overhead, so no count read from
    // the line can overrun it.
    std::array<std::uint8_t, 256 + kRecordOverhead> bytes{};
    // Pairs past the record's own length are not read as bytes; they are left for the trailing
    // check below.
    const int available = static_cast<int>(std::min<qsizetype>(pairsAvailable, length));
    for (int k = 0; k < available; ++k)
        bytes[static_cast<std::size_t>(k)] = readPair(line, 2 * k + 2, lineIndex);
    checkRecordSum(bytes.data(), available, lineIndex);
    // Whatever follows the checksum. On ":00000001FF$" it is "$", which is allowed; a trailing
    // single character or a second record is refused.
    const QStringView rest = QStringView(line).mid(1 + 2 * length);
    if (!rest.isEmpty() && rest != QLatin1String("$"))
        refuseLine(lineIndex, Phrase(QT_TRANSLATE_NOOP("Phrase", "\"%1\" follows the record's checksum"),
                                     {Phrase::plain(rest.toString())}));
    // Type and count are taken only after the sum check has passed, so both come from a complete
    // record.
    return {bytes[3], bytes[0]};
}

// Control characters (but TAB) and bytes above 126 have no place in a package text: they are the
// mark of a damaged or wrongly decrypted package.
void checkCharacters(const QString& line, int lineIndex)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        // For lines split by SplitPackageText, each character is one Latin-1 byte, so its code is
        // the byte's value. The position in the message counts from 1.
        const char16_t c = line[i].unicode();
        if ((c < 0x20 && c != u'\t') || c > 0x7E)
            refuseLine(lineIndex,
                       Phrase(QT_TRANSLATE_NOOP("Phrase", "the byte %1 at position %2 does not belong in a package text"),
                              {Phrase::plain(hexByte(c)), number(i + 1)}));
    }
}

// Only the first kFrameLen bytes of the work buffer go into the frame; any beyond them are
// dropped.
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
    // Each byte is the top eight bits of a 32-bit xorshift state stepped by shifts of 13, 17 and
    // 5, so every call gives the same key.
    for (auto& byte : key) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return key;
}

// The text for an AESDecFile result other than 1.
Phrase decryptFailure(int result, const QString& package, const QString& destination)
{
    const std::vector<Phrase> named{Phrase::plain(package)};
    switch (result) {
    // Result 0 is told in one of two ways: as a package that cannot be opened when it is
    // unreadable, otherwise as a destination that cannot be written.
    case 0:
        if (!files::MayRead(package))
            return Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot open the firmware package \"%1\"."), named);
        return Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot write the decrypted package to \"%1\"."), {Phrase::plain(destination)});
    case -1:
        return Phrase(QT_TRANSLATE_NOOP("Phrase", "\"%1\" is not a firmware package, or it was packed with another key."), named);
    case -2:
        return Phrase(QT_TRANSLATE_NOOP("Phrase", "The firmware package \"%1\" is damaged: its size does not match the "
                                                  "length it states."),
                      named);
    // Any result not named above is told as a package cut short.
    default:
        return Phrase(QT_TRANSLATE_NOOP("Phrase", "The firmware package \"%1\" is cut short: it ends inside its data."), named);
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
    // An empty decrypted text, or one whose first byte is NUL, gives no lines and is refused
    // before the line checks.
    QStringList lines = SplitPackageText(text);
    if (lines.isEmpty())
        throw PackageError(
            Phrase(QT_TRANSLATE_NOOP("Phrase", "The firmware package \"%1\" holds no text."), {Phrase::plain(package)}));
    try {
        CheckPackageLines(lines);
    } catch (const PackageError& e) {
        throw PackageError(unusable(package, e.phrase()), e.line());
    }
    return lines;
}

// The files the package functions read.
enum class InputKind { Package, Text };

// Refused before anything is read: a FIFO or a device would block the read or never end it, and a
// huge file would fill the memory.
void checkInputFile(const QString& path, InputKind kind)
{
    const bool package = kind == InputKind::Package;
    const files::PathKind found = files::KindOf(path);
    const Phrase named = Phrase::plain(path);
    // A path found missing that is itself a symbolic link skips the no-such-file message and is
    // refused below as not a regular file.
    if (found == files::PathKind::Missing && !files::IsSymLink(path))
        throw PackageError(Phrase(package ? QT_TRANSLATE_NOOP("Phrase", "Cannot open the firmware package \"%1\": no such file.")
                                          : QT_TRANSLATE_NOOP("Phrase", "Cannot open the text \"%1\": no such file."),
                                  {named}));
    if (found != files::PathKind::File)
        throw PackageError(Phrase(package ? QT_TRANSLATE_NOOP("Phrase", "\"%1\" is not a firmware package: it is not a regular file.")
                                          : QT_TRANSLATE_NOOP("Phrase", "\"%1\" is not a package text: it is not a regular file."),
                                  {named}));
    // The limit shown is kMaxPackageBytes shifted right by 20, that is, whole MiB rounded down.
    if (files::SizeOf(path) > kMaxPackageBytes)
        throw PackageError(Phrase(package ? QT_TRANSLATE_NOOP("Phrase", "\"%1\" is not a firmware package: it is larger than %2 MiB.")
                                          : QT_TRANSLATE_NOOP("Phrase", "\"%1\" is not a package text: it is larger than %2 MiB."),
                                  {named, number(kMaxPackageBytes >> 20)}));
}

// A file beside the destination that replaces it only once it is complete, so that a failure
// leaves neither a half-written file nor a damaged old one; told in the package's words.
std::unique_ptr<files::PendingFile> pendingBeside(const QString& destination)
{
    try {
        return std::make_unique<files::PendingFile>(destination);
    } catch (const files::FileError& e) {
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot create a file beside \"%1\": %2"),
                                  {Phrase::plain(destination), Phrase::plain(e.reason())}));
    }
}

void commitPending(files::PendingFile& pending, const QString& destination)
{
    // The message names the destination the caller gave rather than the pending file's path, and
    // drops the file error's reason.
    try {
        pending.commit();
    } catch (const files::FileError&) {
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot write \"%1\"."), {Phrase::plain(destination)}));
    }
}

} // namespace

// what() holds the English text for plain catch sites, while the phrase is kept whole so the
// message can be shown translated. `line` is the 0-based line index and is carried through each
// rewrap.
PackageError::PackageError(Phrase message, int line)
    : std::runtime_error(ShownText(message.english()).toStdString())
    , phrase_(std::move(message))
    , line_(line)
{
}

// Seeded from std::random_device, so each run pads frames with different bytes.
RandomBytes::RandomBytes()
    : RandomBytes(std::random_device{}())
{
}

// A fixed seed gives the same bytes on every run. The generator is captured by value in a mutable
// lambda, so each RandomBytes advances its own copy.
RandomBytes::RandomBytes(std::uint32_t seed)
    : source_([generator = std::mt19937(seed)]() mutable { return static_cast<std::uint32_t>(generator()); })
{
}

// Takes any callable that yields 32-bit values.
RandomBytes::RandomBytes(Source source)
    : source_(std::move(source))
{
}

PackageKeyBytes PackageKey()
{
    // Without the setting, the built-in key is used. A setting that is present but malformed is
    // refused rather than replaced by the built-in key; an empty value counts as present and fails
    // the length check.
    if (!qEnvironmentVariableIsSet(kKeySetting))
        return builtInKey();
    const QByteArray text = qgetenv(kKeySetting);
    const bool wellFormed = text.size() == 2 * kPackageKeyLen &&
                            std::all_of(text.begin(), text.end(), [](char c) { return hexDigit(QLatin1Char(c)) >= 0; });
    if (!wellFormed)
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "The setting %1 must hold exactly %2 hexadecimal digits."),
                                  {Phrase::plain(QLatin1String(kKeySetting)), number(2 * kPackageKeyLen)}));
    PackageKeyBytes key{};
    // Digits are taken high first: "A1" gives 16*10 + 1 = 161.
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(16 * hexDigit(QLatin1Char(text[2 * i])) + hexDigit(QLatin1Char(text[2 * i + 1])));
    return key;
}

QStringList SplitPackageText(const QByteArray& text)
{
    QStringList lines;
    const char* p = text.constData();
    // Bytes from the first NUL on are ignored, so trailing NUL bytes never become lines.
    const char* const end = std::find(p, p + text.size(), '\0');
    while (p < end) {
        const char* const start = p;
        // CR, LF and CR LF each end one line. "a\r\nb\n" gives "a" and "b", with no empty last
        // line, while "a\n\nb" and "a\n\rb" both give "a", "", "b", since LF then CR are two
        // breaks.
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        // Latin-1 maps each byte to one character, so checkCharacters sees every byte value
        // unchanged.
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
    // An empty path means nothing was chosen, and it gives no lines rather than an error.
    if (chosenPath.isEmpty())
        return std::nullopt;
    checkInputFile(chosenPath, InputKind::Package);
    // A private folder (mode 0700, unpredictable name) keeps the decrypted text from other users
    // and from planted files; it goes with everything in it when this function returns or throws.
    // tempPath() is empty when TMPDIR names no folder; the file system's root is no fallback.
    const QString tempRoot = QDir::tempPath();
    if (tempRoot.isEmpty())
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "The folder for temporary files does not exist; check TMPDIR.")));
    QTemporaryDir folder(tempRoot + QStringLiteral("/servoprog-XXXXXX"));
    if (!folder.isValid())
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot create a private folder in \"%1\": %2"),
                                  {Phrase::plain(tempRoot), Phrase::plain(folder.errorString())}));
    const QString textPath = folder.filePath(QLatin1String(kTempFileName));

    // The key is read after the folder exists. If the key setting is refused, QTemporaryDir still
    // removes the folder as it goes out of scope.
    const PackageKeyBytes key = PackageKey();
    xs1.SetKeyLen(kPackageKeyLen);
    checkDecrypted(xs1.AESDecFile(NativePath(chosenPath).constData(), NativePath(textPath).constData(), key.data()),
                   chosenPath, textPath);

    QFile textFile(textPath);
    if (!textFile.open(QIODevice::ReadOnly))
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot read the decrypted package \"%1\": %2"),
                                  {Phrase::plain(textPath), Phrase::plain(textFile.errorString())}));
    const QByteArray text = textFile.readAll();
    textFile.close();
    // The folder and the decrypted text go as soon as the text is in memory, so the text stays on
    // disk only while it is read.
    folder.remove();
    return linesOfText(text, chosenPath);
}

QStringList PackageLinesOf(TXAes& xs1, QByteArrayView package, const QString& name)
{
    const PackageKeyBytes key = PackageKey();
    xs1.SetKeyLen(kPackageKeyLen);
    QByteArray text;
    // Decrypts in memory with the same key and result checks as LoadPackageLines; `name` stands
    // for the package in the messages.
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
        // A line may pass more than one check below: a ":" line holding "$" is checked as a record
        // and as an erase line, and a data line as a record and again through its frame buffer.
        if (line.startsWith(QLatin1Char(':'))) {
            const auto [type, count] = checkRecordLine(line, index);
            record = true;
            endOfFile = type == kEndOfFileType && count == 0;
        }
        // An erase line needs hexadecimal pairs at positions 2-3 and 4-5, the two bytes
        // BuildEraseFrame sends.
        if (IsEraseRecord(line)) {
            readPair(line, 2, index);
            readPair(line, 4, index);
            record = true;
        }
        // Reads the pairs from position 2 however the line starts and sums them from the count on,
        // just as BuildDataFrame will use them.
        if (IsDataRecord(line)) {
            const RecordPairs data = readRecordPairs(line, index);
            checkRecordSum(&data.work[1], data.pairs, index);
            hasData = true;
            record = true;
        }
        // Only the last record decides the ending: an end-of-file record followed by any other
        // record fails. A line that is no record leaves the state unchanged.
        if (record) {
            lastRecord = index;
            lastIsEndOfFile = endOfFile;
        }
    }
    // Once a data record has been found, lastRecord holds a real line index, so refuseLine below
    // always names an existing line.
    if (!hasData)
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "the package holds no data record")));
    if (!lastIsEndOfFile)
        refuseLine(lastRecord,
                   Phrase(QT_TRANSLATE_NOOP("Phrase", "the records do not end with an end-of-file record (:00000001FF)")));
}

PackageHeader ParsePackageHeader(const QStringList& lines)
{
    if (lines.isEmpty())
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "The package is empty: it has no header line.")));
    const QString& line = lines.first();
    PackageHeader header;
    header.modelId[0] = readPair(line, 2, 0);
    header.modelId[1] = readPair(line, 4, 0);
    // Characters at 0-based indices 5 to 12, clipped at the line's end, with every blank removed.
    // On "X0102AB CD   @" the model id is 01 02, the name is "ABCD" and the marker is found.
    header.moduleName = line.mid(5, 8);
    header.moduleName.remove(QLatin1Char(' '));
    header.hasMarker = line.contains(QLatin1Char('@'));
    return header;
}

bool IsEraseRecord(const QString& line)
{
    // Any "$" anywhere makes a line an erase line; its shape is not checked here.
    return line.contains(QLatin1Char('$'));
}

bool IsDataRecord(const QString& line)
{
    // The type pair sits at 0-based indices 7-8 when ":" comes first, and "00" there marks a data
    // record. A line shorter than 9 characters gives a shorter view and is never data.
    return line.contains(QLatin1Char(':')) && QStringView(line).mid(7, 2) == QLatin1String("00");
}

Frame BuildEraseFrame(const QString& line, int lineIndex, RandomBytes& random)
{
    // work[1] and work[2] hold the two erase pairs. Every byte after them, up to the frame length,
    // comes from `random`.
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
    // Example: a count of 16 puts the checksum at work[21], after the frame code, the count, two
    // address bytes, the type and 16 data bytes. That byte becomes the expected reply, and
    // work[21] onward is filled with random bytes.
    result.expectedReply = record.work[static_cast<std::size_t>(checksumIndex)];
    for (int i = checksumIndex; i < kFrameLen; ++i)
        record.work[static_cast<std::size_t>(i)] = random.next();
    result.frame = frameOf(record.work);
    return result;
}

std::vector<PackageFrame> BuildPackageFrames(const QStringList& lines, RandomBytes& random)
{
    std::vector<PackageFrame> frames;
    // A line that is both an erase line and a data record gives two frames, the erase frame first.
    // Other lines give none, and each frame keeps the index of its source line.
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

// Checks a plain text before packing, with the same line rules a decrypted package must meet and
// the header marker that LoadCheckedPackage also requires.
void CheckPackageText(const QString& plainPath)
{
    checkInputFile(plainPath, InputKind::Text);
    QFile file;
    QString why;
    if (!files::OpenPath(file, plainPath, QIODevice::ReadOnly, why))
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot open the text \"%1\": %2"),
                                  {Phrase::plain(plainPath), Phrase::plain(why)}));
    const QStringList lines = SplitPackageText(file.readAll());
    if (lines.isEmpty())
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "The text \"%1\" is empty."), {Phrase::plain(plainPath)}));
    try {
        CheckPackageLines(lines);
        // The marker is checked only after the lines pass, so line errors are reported first.
        if (!ParsePackageHeader(lines).hasMarker)
            throw PackageError(noMarker(), 0);
    } catch (const PackageError& e) {
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "The text \"%1\" cannot be packed: %2."),
                                  {Phrase::plain(plainPath), e.phrase()}),
                           e.line());
    }
}

// An empty path reaches ParsePackageHeader as no lines and is refused as an empty package.
CheckedPackage LoadCheckedPackage(TXAes& xs1, const QString& path)
{
    CheckedPackage package;
    package.lines = LoadPackageLines(xs1, path).value_or(QStringList());
    package.header = ParsePackageHeader(package.lines);
    if (!package.header.hasMarker)
        throw PackageError(unusable(path, noMarker()), 0);
    // The padding is discarded and only the count is kept, so a fixed seed is enough. Building the
    // frames also runs each erase and data line through the frame builders.
    RandomBytes unused(0u);
    package.frames = static_cast<int>(BuildPackageFrames(package.lines, unused).size());
    return package;
}

void PackFile(TXAes& xs1, const QString& plainPath, const QString& packagePath)
{
    // The key is read first, so a malformed key setting fails before any file is examined or
    // created.
    const PackageKeyBytes key = PackageKey();
    checkInputFile(plainPath, InputKind::Text);
    // The plain text must be both readable and writable, and this is checked before any pending
    // file is created.
    if (!files::MayRead(plainPath) || !files::MayWrite(plainPath))
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "\"%1\" must be readable and writable to be packed."),
                                  {Phrase::plain(plainPath)}));
    const std::unique_ptr<files::PendingFile> out = pendingBeside(packagePath);
    xs1.SetKeyLen(kPackageKeyLen);
    // Encryption writes into the pending file. packagePath is replaced only at the commit below,
    // after encryption has succeeded.
    if (!xs1.AESEncFile(NativePath(plainPath).constData(), NativePath(out->path()).constData(), key.data()))
        throw PackageError(Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot pack \"%1\" into \"%2\"."),
                                  {Phrase::plain(plainPath), Phrase::plain(packagePath)}));
    commitPending(*out, packagePath);
}

void UnpackFile(TXAes& xs1, const QString& packagePath, const QString& plainPath)
{
    const PackageKeyBytes key = PackageKey();
    checkInputFile(packagePath, InputKind::Package);
    const std::unique_ptr<files::PendingFile> out = pendingBeside(plainPath);
    xs1.SetKeyLen(kPackageKeyLen);
    // As with packing, plainPath is replaced only after decryption returns 1, so a cut or wrongly
    // keyed package never takes its place.
    checkDecrypted(xs1.AESDecFile(NativePath(packagePath).constData(), NativePath(out->path()).constData(), key.data()),
                   packagePath, plainPath);
    commitPending(*out, plainPath);
}

} // namespace firmware
