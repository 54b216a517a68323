// The line splitter, the header reader, the package check and the frame builders on arbitrary
// text: they either return well-formed results or raise PackageError naming a line of the
// package, and every frame of a text the check passes can be built.

#include "firmware/Package.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace firmware;

namespace {

// Random bytes from a generator cheaper than the twister, whose seeding would cost more than the
// whole of a short input.
RandomBytes cheapRandom()
{
    return RandomBytes([state = 1U]() mutable { return state = state * 1664525U + 1013904223U; });
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A frame as its builder promises it: its code, a data count that fits, and random filler (never
// 0xFF) after the record's bytes.
void checkFrame(const PackageFrame& f)
{
    const bool erase = f.kind == FrameKind::Erase;
    check(f.frame[0] == (erase ? kEraseFrameCode : kDataFrameCode));
    check(erase || f.frame[1] <= kMaxDataCount);
    for (int i = erase ? 3 : f.frame[1] + 5; i < kFrameLen; ++i)
        check(f.frame[static_cast<std::size_t>(i)] != 0xFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList lines = SplitPackageText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QString& line : lines)
        check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')) && !line.contains(QChar(0)));

    try {
        const PackageHeader header = ParsePackageHeader(lines);
        check(!header.moduleName.contains(QLatin1Char(' ')) && header.moduleName.size() <= 8);
    } catch (const PackageError& e) {
        check(e.line() == (lines.isEmpty() ? -1 : 0));
    }

    bool passed = true;
    try {
        CheckPackageLines(lines);
    } catch (const PackageError& e) {
        passed = false;
        check(e.line() >= -1 && e.line() < lines.size());
    }

    // Every record line through its builders, in the update's order: the frames come in line
    // order, or the first line that cannot be built is named.
    int previous = 0;
    try {
        RandomBytes random = cheapRandom();
        const std::vector<PackageFrame> frames = BuildPackageFrames(lines, random);
        check(!passed || std::any_of(frames.begin(), frames.end(), [](const PackageFrame& f) { return f.kind == FrameKind::Data; }));
        for (const PackageFrame& f : frames) {
            check(f.line >= previous && f.line < lines.size());
            check(f.kind == FrameKind::Erase ? IsEraseRecord(lines[f.line]) : IsDataRecord(lines[f.line]));
            checkFrame(f);
            previous = f.line;
        }
    } catch (const PackageError& e) {
        check(!passed);
        check(e.line() >= previous && e.line() < lines.size());
        check(IsEraseRecord(lines[e.line()]) || IsDataRecord(lines[e.line()]));
    }
    return 0;
}
