// servoprog-pack: makes firmware packages from their plain text and opens them again, with the
// same package key as the update (SERVOPROG_PACKAGE_KEY overrides the built-in key).

#include "cipher/XAes.h"
#include "firmware/Package.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    const bool pack = argc == 4 && std::strcmp(argv[1], "pack") == 0;
    const bool unpack = argc == 4 && std::strcmp(argv[1], "unpack") == 0;
    if (!pack && !unpack) {
        std::fputs("usage: servoprog-pack pack <plain.txt> <out.sfw> | unpack <in.sfw> <plain.txt>\n", stderr);
        return 2;
    }
    try {
        TXAes xs1;
        const QString from = QFile::decodeName(argv[2]);
        const QString to = QFile::decodeName(argv[3]);
        if (pack)
            firmware::PackFile(xs1, from, to);
        else
            firmware::UnpackFile(xs1, from, to);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "servoprog-pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
