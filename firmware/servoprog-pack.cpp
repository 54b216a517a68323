// servoprog-pack: makes firmware packages from their plain text and opens them again, with the
// same package key as the update (SERVOPROG_PACKAGE_KEY overrides the built-in key).

#include "cipher/XAes.h"
#include "common/AppInfo.h"
#include "common/NativePath.h"
#include "firmware/Package.h"


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

constexpr char kUsage[] =
    "usage: servoprog-pack pack <plain.txt> <out.sfw> | unpack <in.sfw> <plain.txt> | check <in.sfw>\n";

} // namespace

int main(int argc, char** argv)
{
    // Help is asked for the same way wherever it stands, after a subcommand too.
    const bool help = std::any_of(argv + 1, argv + argc, [](const char* a) {
        return std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0;
    });
    if (help) {
        std::fputs(kUsage, stdout);
        std::fputs("Makes a firmware package from a plain text that passes the update's package check, opens one\n"
                   "into its text, or checks one as the update does before anything is sent to a servo.\n"
                   "The key is SERVOPROG_PACKAGE_KEY (32 hexadecimal digits) when set, else the built-in one.\n",
                   stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("servoprog-pack %s\n", appinfo::kVersion);
        return 0;
    }
    const bool pack = argc == 4 && std::strcmp(argv[1], "pack") == 0;
    const bool unpack = argc == 4 && std::strcmp(argv[1], "unpack") == 0;
    const bool check = argc == 3 && std::strcmp(argv[1], "check") == 0;
    if (!pack && !unpack && !check) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        TXAes xs1;
        const QString from = PathFromNative(argv[2]);
        if (check) {
            const firmware::CheckedPackage package = firmware::LoadCheckedPackage(xs1, from);
            std::printf("%s: the package can be used: module %s, model id %02X%02X, %d frames\n", qPrintable(ShownText(from)),
                        qPrintable(package.header.moduleName), package.header.modelId[0], package.header.modelId[1],
                        package.frames);
            return 0;
        }
        const QString to = PathFromNative(argv[3]);
        if (pack) {
            // A package the update would refuse is not made.
            firmware::CheckPackageText(from);
            firmware::PackFile(xs1, from, to);
        } else {
            firmware::UnpackFile(xs1, from, to);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "servoprog-pack: %s\n", e.what());
        return 1;
    }
    return 0;
}
