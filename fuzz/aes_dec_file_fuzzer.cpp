// The container reader on arbitrary bytes, in memory: whatever the source holds, the result is
// one of the documented ones, the plaintext is what that result promises, and the package reader
// accepts exactly the containers that decrypt whole to a text the package check passes.

#include "cipher/XAes.h"
#include "firmware/Package.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const firmware::PackageKeyBytes key = firmware::PackageKey();
    static const QString name = QStringLiteral("input.sfw");
    static TXAes xs;
    xs.SetKeyLen(firmware::kPackageKeyLen);
    const QByteArrayView source(data, static_cast<qsizetype>(size));

    QByteArray plain("left over");
    const int result = xs.AESDecBytes(source, plain, key.data());

    // The length the header states, when it has one.
    long stated = -1;
    if (size >= 16) {
        unsigned char header[16];
        xs.AESDecBlk(data, header, key.data());
        stated = static_cast<std::int32_t>(header[0] | header[1] << 8 | header[2] << 16 | std::uint32_t{header[3]} << 24);
    }
    const long written = plain.size();
    switch (result) {
    case 1: check(written == (stated > 0 ? stated : 0) && stated <= static_cast<long>(size)); break;
    case -1:
    case -2: check(written == 0); break;
    case -3: check(written % 16 == 0 && written < stated); break;
    default: check(false);
    }

    const QStringList expected = result == 1 ? firmware::SplitPackageText(plain) : QStringList();
    bool usable = !expected.isEmpty();
    try {
        if (usable)
            firmware::CheckPackageLines(expected);
    } catch (const firmware::PackageError&) {
        usable = false;
    }
    try {
        check(firmware::PackageLinesOf(xs, source, name) == expected && usable);
    } catch (const firmware::PackageError& e) {
        // Only a text that decrypted whole can be refused for one of its lines.
        check(!usable && (result == 1 || e.line() == -1));
    }
    return 0;
}
