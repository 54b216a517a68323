// The line splitter, the header reader and the frame builders on arbitrary text: they either
// return well-formed results or raise PackageError naming a line of the package.

#include "firmware/Package.h"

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

template <typename F>
void expectPackageErrorAt(int line, F&& f)
{
    try {
        f();
    } catch (const PackageError& e) {
        check(e.line() == line);
    }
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

    // Each line through the builder of each kind it is (a line may be both), as the update does;
    // a line of neither kind never reaches a builder.
    RandomBytes random = cheapRandom();
    for (int j = 0; j < lines.size(); ++j) {
        if (IsEraseRecord(lines[j]))
            expectPackageErrorAt(j, [&] {
                const Frame f = BuildEraseFrame(lines[j], j, random);
                check(f[0] == kEraseFrameCode);
                for (int i = 3; i < kFrameLen; ++i)
                    check(f[static_cast<std::size_t>(i)] != 0xFF);
            });
        if (IsDataRecord(lines[j]))
            expectPackageErrorAt(j, [&] {
                const DataFrame d = BuildDataFrame(lines[j], j, random);
                check(d.frame[0] == kDataFrameCode && d.frame[1] <= kMaxDataCount);
                for (int i = d.frame[1] + 5; i < kFrameLen; ++i)
                    check(d.frame[static_cast<std::size_t>(i)] != 0xFF);
            });
    }

    try {
        RandomBytes again = cheapRandom();
        int previous = 0;
        for (const PackageFrame& f : BuildPackageFrames(lines, again)) {
            check(f.line >= previous && f.line < lines.size());
            previous = f.line;
        }
    } catch (const PackageError& e) {
        check(e.line() >= 0 && e.line() < lines.size());
    }
    return 0;
}
