/*
 * Maps file names between the system's bytes and QString so that every byte survives the round
 * trip on Linux; on Windows each function passes UTF-8 or UTF-16 through. PathFromNative decodes
 * each well-formed UTF-8 sequence as text and turns any other byte into one unit, U+DC00 plus the
 * byte. NativePath and ShownText both walk a path, splitting it back into runs of text and such
 * bytes: the first rebuilds the bytes, the second writes each byte as \xHH.
 */
#include "common/NativePath.h"

#include <QCoreApplication>

#include <cstdint>

namespace {

#ifndef _WIN32
constexpr char16_t kFirstKept = 0xDC80;
constexpr char16_t kLastKept = 0xDCFF;

// Whether a byte exists at `at` and lies in [low, high]; the default range is that of any
// continuation byte.
bool continues(QByteArrayView bytes, qsizetype at, std::uint8_t low = 0x80, std::uint8_t high = 0xBF)
{
    if (at >= bytes.size())
        return false;
    const auto b = static_cast<std::uint8_t>(bytes[at]);
    return b >= low && b <= high;
}

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 where there is none.
qsizetype sequenceAt(QByteArrayView bytes, qsizetype at)
{
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(bytes, at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After 0xE0 the second byte must be 0xA0 or more, ruling out overlong forms; after 0xED
        // it must be 0x9F or less, ruling out surrogates, so ED A0 80 gives 0 and each of its
        // bytes is kept alone.
        const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
        const std::uint8_t high = lead == 0xED ? 0x9F : 0xBF;
        return continues(bytes, at + 1, low, high) && continues(bytes, at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After 0xF0 the second byte must be 0x90 or more; after 0xF4 it must be 0x8F or less,
        // which caps the value at U+10FFFF.
        const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
        const std::uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(bytes, at + 1, low, high) && continues(bytes, at + 2) && continues(bytes, at + 3) ? 4 : 0;
    }
    return 0;
}

// A unit that stands for a byte: in the kept range and not the second half of a pair.
bool isKept(const QString& path, qsizetype at)
{
    const char16_t unit = path[at].unicode();
    // A unit in the range right after a high surrogate is the low half of a real pair, that is
    // text, not a kept byte.
    return unit >= kFirstKept && unit <= kLastKept && (at == 0 || !path[at - 1].isHighSurrogate());
}

// Hands each run of text in `path` to `text` and each byte it keeps to `byte`, in order.
template <typename Text, typename Byte>
void walk(const QString& path, Text text, Byte byte)
{
    qsizetype start = 0;
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (!isKept(path, at))
            continue;
        text(QStringView(path).sliced(start, at - start));
        // The unit less 0xDC00 is the byte again, e.g. U+DCFF gives 0xFF.
        byte(static_cast<std::uint8_t>(path[at].unicode() - 0xDC00));
        start = at + 1;
    }
    // The run after the last kept byte is always handed on, empty when the path ends with such a
    // byte.
    text(QStringView(path).sliced(start));
}
#endif

} // namespace

QString PathFromNative(QByteArrayView bytes)
{
#ifdef _WIN32
    return QString::fromUtf8(bytes);
#else
    QString path;
    path.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = sequenceAt(bytes, at);
        if (length == 0) {
            // A byte that starts no well-formed sequence becomes one unit, e.g. 0xFF gives U+DCFF,
            // and decoding resumes at the very next byte, so a broken sequence keeps its bytes one
            // by one.
            path.append(QChar(static_cast<char16_t>(0xDC00 + static_cast<std::uint8_t>(bytes[at]))));
            ++at;
            continue;
        }
        path.append(QString::fromUtf8(bytes.sliced(at, length)));
        at += length;
    }
    return path;
#endif
}

QStringList ArgumentsAsPaths(int argc, char** argv)
{
#ifdef _WIN32
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    // Here argv is not read; Qt's own arguments are UTF-16 already.
    return QCoreApplication::arguments();
#else
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(PathFromNative(QByteArrayView(argv[i])));
    return arguments;
#endif
}

QByteArray NativePath(const QString& path)
{
#ifdef _WIN32
    return path.toUtf8();
#else
    QByteArray bytes;
    walk(path, [&bytes](QStringView text) { bytes += text.toUtf8(); }, [&bytes](std::uint8_t byte) {
        bytes += static_cast<char>(byte);
    });
    return bytes;
#endif
}

QString ShownText(const QString& text)
{
#ifdef _WIN32
    return text;
#else
    QString shown;
    walk(text, [&shown](QStringView run) { shown += run; }, [&shown](std::uint8_t byte) {
        // A kept byte is always 0x80 to 0xFF, so it prints as two upper-case digits, e.g. 0xE9 as
        // \xE9.
        shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper();
    });
    return shown;
#endif
}
