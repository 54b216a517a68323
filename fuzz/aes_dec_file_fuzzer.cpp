// AESDecFile on arbitrary bytes: whatever the source holds, the result is one of the documented
// ones and the destination holds what that result promises.

#include "cipher/XAes.h"
#include "firmware/Package.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

struct Files {
    QTemporaryDir dir;
    QByteArray source = QFile::encodeName(dir.filePath(QStringLiteral("in.sfw")));
    QByteArray destination = QFile::encodeName(dir.filePath(QStringLiteral("out.txt")));
};

long sizeOf(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Files files;
    static const firmware::PackageKeyBytes key = firmware::PackageKey();
    if (!files.dir.isValid())
        __builtin_trap();

    FILE* f = std::fopen(files.source.constData(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        __builtin_trap();

    TXAes xs;
    const int result = xs.AESDecFile(files.source.constData(), files.destination.constData(), key.data());
    const long written = sizeOf(files.destination.constData());

    // The length the header states, when it has one.
    long stated = -1;
    if (size >= 16) {
        unsigned char header[16];
        xs.AESDecBlk(data, header, key.data());
        stated = static_cast<std::int32_t>(header[0] | header[1] << 8 | header[2] << 16 | std::uint32_t{header[3]} << 24);
    }

    bool ok = false;
    switch (result) {
    case 1: ok = written == (stated > 0 ? stated : 0) && stated <= static_cast<long>(size); break;
    case -1:
    case -2: ok = written == 0; break;
    case -3: ok = written % 16 == 0 && written < stated; break;
    default: ok = false;
    }
    if (!ok)
        __builtin_trap();
    return 0;
}
