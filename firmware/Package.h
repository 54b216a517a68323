#pragma once

#include "cipher/XAes.h"
#include "common/Phrase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// The firmware package: an encrypted container (TXAes) whose text is a header line naming the
// servo model, then erase records ("$") and Intel HEX data records, one per line. Lines are
// numbered from 0, the header being line 0, as the update's messages count them. Character
// positions are 1-based; a pair is two characters read as one hexadecimal byte.
namespace firmware {

// Bootloader frames are 22 bytes, built in a 64-byte work buffer that starts out as 0xFF.
inline constexpr int kFrameLen = 22;
inline constexpr int kWorkBufferLen = 64;
inline constexpr std::uint8_t kEraseFrameCode = 0x0A;
inline constexpr std::uint8_t kDataFrameCode = 0x3A;
// The work buffer holds record bytes at indexes 1 to 63, and a checksum at index N + 5.
inline constexpr int kMaxRecordPairs = kWorkBufferLen - 1;
inline constexpr int kMaxDataCount = kWorkBufferLen - 1 - 5;

inline constexpr int kPackageKeyLen = 16;
// No package comes near this size; a larger file is refused before it is read.
inline constexpr qint64 kMaxPackageBytes = qint64{16} << 20;
// Overrides the built-in package key: 32 hexadecimal digits.
inline constexpr char kKeySetting[] = "SERVOPROG_PACKAGE_KEY";
// The decrypted text's file, inside a private folder of its own.
inline constexpr char kTempFileName[] = "var33467.log";

using Frame = std::array<std::uint8_t, kFrameLen>;
using PackageKeyBytes = std::array<unsigned char, kPackageKeyLen>;

// A package that cannot be used, or a malformed key setting. The message says what is wrong and,
// for a fault in the text, on which line (counted from 1, as an editor counts); what() is its
// English text.
class PackageError : public std::runtime_error {
public:
    explicit PackageError(Phrase message, int line = -1);
    const Phrase& phrase() const { return phrase_; }
    // 0-based package line of the fault, or -1 when the fault is not in a line.
    int line() const { return line_; }

private:
    Phrase phrase_;
    int line_;
};

// Random bytes 0 to 254: a generator's value taken modulo 255. Frames and the mask exchange
// draw from the same source, so one seeded instance makes an update reproducible.
class RandomBytes {
public:
    using Source = std::function<std::uint32_t()>;

    RandomBytes();                              // seeded from std::random_device
    explicit RandomBytes(std::uint32_t seed);   // a Mersenne twister with this seed
    explicit RandomBytes(Source source);        // any generator

    std::uint8_t next() { return static_cast<std::uint8_t>(source_() % 255); }

private:
    Source source_;
};

struct PackageHeader {
    std::array<std::uint8_t, 2> modelId{}; // compared with the bootloader's model id
    QString moduleName;                    // positions 6 to 13, every space removed
    bool hasMarker = false;                // the line contains "@"
};

struct DataFrame {
    Frame frame{};
    std::uint8_t expectedReply = 0xFF; // the record's checksum, 0xFF when the line ends before it
};

enum class FrameKind { Erase, Data };

struct PackageFrame {
    int line = 0; // 0-based package line
    FrameKind kind = FrameKind::Erase;
    Frame frame{};
    std::uint8_t expectedReply = 0; // the reply that confirms the frame
};

// The built-in key, or the key of the SERVOPROG_PACKAGE_KEY setting when it is set. Throws
// PackageError for a malformed setting.
PackageKeyBytes PackageKey();

// Splits a decrypted text into lines: a line ends at CR, LF or CR LF, a break at the very end
// adds no empty line, a NUL ends the text. Bytes are taken as Latin-1 characters, one each.
QStringList SplitPackageText(const QByteArray& text);

// Refuses a text that could put anything into a servo but the records its maker wrote, naming the
// line and the problem: a control character (TAB aside) or a byte above 126; a line starting with
// ":" that is not one complete Intel HEX record with a matching checksum (only the "$" of an erase
// record may follow it); a data record line cut before its checksum or with a wrong one; pairs
// that are not hexadecimal in a record; no data record; records that do not end with an
// end-of-file record. Every frame of a package that passes can be built.
void CheckPackageLines(const QStringList& lines);

// Decrypts the package at chosenPath with the package key (key length 16 on xs1) into
// "var33467.log" in a private folder under QDir::tempPath(), loads its lines and deletes file and
// folder, on failure too. An empty chosenPath is the cancelled file dialog: nullopt, no file
// touched. Throws PackageError when the key setting is malformed, the package is not a regular
// file of at most kMaxPackageBytes, cannot be opened, does not decrypt, is damaged or cut short,
// holds no text, or fails CheckPackageLines.
std::optional<QStringList> LoadPackageLines(TXAes& xs1, const QString& chosenPath);
// The same reading of a package already in memory, without any file: `name` stands for the
// package in the messages. Throws PackageError as LoadPackageLines does.
QStringList PackageLinesOf(TXAes& xs1, QByteArrayView package, const QString& name);

// Reads line 0: the model id pairs, then the module name, then looks for "@". Throws
// PackageError for an empty line list or a model id that is not hexadecimal.
PackageHeader ParsePackageHeader(const QStringList& lines);

// A line is tested for both kinds, erase first; it may be both, either or neither.
bool IsEraseRecord(const QString& line); // contains "$"
bool IsDataRecord(const QString& line);  // contains ":" and "00" at positions 8-9

// Frames of one record line; lineIndex only names the line in errors. Throws PackageError for a
// pair that is not hexadecimal, more than 63 pairs, or a data count above 58.
Frame BuildEraseFrame(const QString& line, int lineIndex, RandomBytes& random);
DataFrame BuildDataFrame(const QString& line, int lineIndex, RandomBytes& random);

// Every frame of the package in sending order (line by line, erase before data), built up front
// so that a bad line is found before the first frame is sent. Draws the random bytes exactly as
// building the frames one by one in that order does. Erase frames expect proto::kEraseOk.
std::vector<PackageFrame> BuildPackageFrames(const QStringList& lines, RandomBytes& random);

// A package that passed every check the update makes before it greets the bootloader: its lines,
// its header (with the "@" marker) and how many frames the update would send.
struct CheckedPackage {
    QStringList lines;
    PackageHeader header;
    int frames = 0;
};
// Reads the package at `path` as LoadPackageLines does and refuses, as PackageError, one whose
// header line has no "@" (the update would leave the bootloader without a word).
CheckedPackage LoadCheckedPackage(TXAes& xs1, const QString& path);

// Refuses a plain text that would make a package the update refuses: not a regular file of at
// most kMaxPackageBytes, empty, failing CheckPackageLines, or a header line without "@".
void CheckPackageText(const QString& plainPath);

// Package makers' operations, with the package key. A source that is not a regular file of at most
// kMaxPackageBytes is refused before it is opened. The destination is replaced only when
// complete; throws PackageError otherwise.
void PackFile(TXAes& xs1, const QString& plainPath, const QString& packagePath);
void UnpackFile(TXAes& xs1, const QString& packagePath, const QString& plainPath);

} // namespace firmware
