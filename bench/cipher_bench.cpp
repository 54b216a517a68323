// AES-128 CBC decryption throughput of TXAes beside OpenSSL's EVP, and the time to turn a 256 KB
// firmware package into its bootloader frames.

#include "cipher/XAes.h"
#include "firmware/Package.h"
#include "bench/ShortRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kMBps[] = "MB/s";

std::vector<unsigned char> randomBytes(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

void reportThroughput(benchmark::State& state, std::size_t bytesPerIteration)
{
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(bytesPerIteration);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters[kMBps] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

void BM_TXAesCbcDecrypt128(benchmark::State& state)
{
    TXAes xs;
    const auto key = randomBytes(16, 1);
    const auto iv = randomBytes(16, 2);
    const auto cipher = randomBytes(kBufferSize, 3);
    std::vector<unsigned char> plain(kBufferSize);
    for (auto _ : state) {
        // The key and IV go in on every call, so the timing includes whatever key setup AESDecBuf
        // does for each buffer, matching the per-iteration EVP_DecryptInit_ex in the OpenSSL
        // benchmark.
        xs.AESDecBuf(cipher.data(), static_cast<std::uint32_t>(kBufferSize), plain.data(), key.data(), iv.data());
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
    }
    reportThroughput(state, kBufferSize);
}
BENCHMARK(BM_TXAesCbcDecrypt128);

void BM_OpenSslEvpCbcDecrypt128(benchmark::State& state)
{
    const auto key = randomBytes(16, 1);
    const auto iv = randomBytes(16, 2);
    const auto cipher = randomBytes(kBufferSize, 3);
    // One spare 16-byte block beyond the input, the output room EVP_DecryptUpdate asks for when
    // decrypting.
    std::vector<unsigned char> plain(kBufferSize + 16);
    // The context is made once and freed after the loop, including after an error's break; each
    // iteration re-initialises it.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        // Key setup on every buffer, as AESDecBuf does.
        int written = 0;
        int last = 0;
        // Padding is turned off because random ciphertext would almost never end in valid PKCS#7
        // padding, and Final would fail. Since 64 KiB is a multiple of 16, Final then adds no
        // bytes.
        if (EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1 ||
            EVP_CIPHER_CTX_set_padding(ctx, 0) != 1 ||
            EVP_DecryptUpdate(ctx, plain.data(), &written, cipher.data(), static_cast<int>(kBufferSize)) != 1 ||
            EVP_DecryptFinal_ex(ctx, plain.data() + written, &last) != 1) {
            // An errored run is left out of the MB/s ratio, since ThroughputReporter skips runs
            // with error_occurred.
            state.SkipWithError("OpenSSL refused the decryption");
            break;
        }
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    reportThroughput(state, kBufferSize);
}
BENCHMARK(BM_OpenSslEvpCbcDecrypt128);

// Negative values wrap through the 0xFF mask, which is how the checksums below become two's
// complements: -7 becomes "F9" and 5 becomes "05".
QByteArray hex2(int value)
{
    return QByteArray::number(value & 0xFF, 16).rightJustified(2, '0').toUpper();
}

// A package of at least 256 KB of text: header, erase records, then 16-byte data records with
// an extended address record before every 64 KB.
QByteArray package256k()
{
    // Each erase record is "$00" followed by the page number, for example page 10 gives "$000A".
    QByteArray text = "@8501SP850   bench\r\n";
    for (int page = 0; page < 16; ++page)
        text += "$00" + hex2(page) + "\r\n";
    std::mt19937 rng(4);
    // Each data record is 45 characters. About 5,800 records fill the 262,144 bytes, so addresses
    // pass 0x10000 exactly once after 0.
    for (std::uint32_t address = 0; text.size() < 256 * 1024; address += 16) {
        const int high = static_cast<int>((address >> 8) & 0xFF);
        const int low = static_cast<int>(address & 0xFF);
        // An extended linear address record (type 04) is written at 0 and at every 64 KB boundary.
        // For upper 1, the checksum is -(2+4+0+1) = -7, written as "F9".
        if (address % 0x10000 == 0) {
            const int upper = static_cast<int>(address >> 16);
            text += ":02000004" + hex2(upper >> 8) + hex2(upper) + hex2(-(2 + 4 + (upper >> 8) + (upper & 0xFF))) + "\r\n";
        }
        // The checksum covers the byte count 0x10, both address bytes and every data byte; record
        // type 00 adds nothing to it.
        int sum = 16 + high + low;
        text += ":10" + hex2(high) + hex2(low) + "00";
        for (int i = 0; i < 16; ++i) {
            const int b = static_cast<int>(rng() & 0xFF);
            sum += b;
            text += hex2(b);
        }
        text += hex2(-sum) + "\r\n";
    }
    // The end-of-file record; its checksum FF is -(0+0+0+1).
    text += ":00000001FF\r\n";
    return text;
}

void BM_PackageLinesToFrames256k(benchmark::State& state)
{
    // Splitting happens once, outside the loop, so only frame building is timed.
    const QStringList lines = firmware::SplitPackageText(package256k());
    firmware::RandomBytes random(5);
    for (auto _ : state) {
        const auto frames = firmware::BuildPackageFrames(lines, random);
        benchmark::DoNotOptimize(frames.data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_PackageLinesToFrames256k)->Unit(benchmark::kMillisecond);

// The whole road: decrypt the .sfw through the temporary file, split the lines, build the frames.
void BM_PackageFileToFrames256k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString plainPath = dir.filePath(QStringLiteral("bench.txt"));
    const QString packagePath = dir.filePath(QStringLiteral("bench.sfw"));
    QFile plain(plainPath);
    if (!plain.open(QIODevice::WriteOnly) || plain.write(package256k()) < 0) {
        state.SkipWithError("cannot write the package text");
        return;
    }
    plain.close();
    TXAes xs1;
    firmware::RandomBytes random(6);
    try {
        // Packing runs once, before timing. Each iteration then reads and decrypts the .sfw again.
        // A PackageError from packing or loading skips the benchmark.
        firmware::PackFile(xs1, plainPath, packagePath);
        for (auto _ : state) {
            const auto lines = firmware::LoadPackageLines(xs1, packagePath);
            const auto frames = firmware::BuildPackageFrames(*lines, random);
            benchmark::DoNotOptimize(frames.data());
        }
    } catch (const firmware::PackageError& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_PackageFileToFrames256k)->Unit(benchmark::kMillisecond);

// The console report, remembering each benchmark's MB/s (the mean, when repeated) for the ratio.
class ThroughputReporter : public benchmark::ConsoleReporter {
public:
    // The base reporter prints first. Only plain iterations or the "mean" aggregate are stored, so
    // median and stddev rows never overwrite the figure. A later run of the same function replaces
    // an earlier one.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto counter = run.counters.find(kMBps);
            if (counter != run.counters.end() && !run.error_occurred &&
                (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean"))
                throughput[run.run_name.function_name] = counter->second.value;
        }
    }

    std::map<std::string, double> throughput;
};

} // namespace

int main(int argc, char** argv)
{
    benchrun::BenchmarkArguments arguments(argc, argv);
    benchmark::Initialize(arguments.argc(), arguments.argv());
    // Any argument the library did not consume makes the program exit with 1 before running
    // anything.
    if (benchmark::ReportUnrecognizedArguments(*arguments.argc(), arguments.argv()))
        return 1;
    ThroughputReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ours = reporter.throughput.find("BM_TXAesCbcDecrypt128");
    const auto reference = reporter.throughput.find("BM_OpenSslEvpCbcDecrypt128");
    // The ratio needs both benchmarks to have reported and the reference to be positive, which
    // rules out division by zero. For example, 1,200 and 2,400 MB/s give 0.500.
    if (ours != reporter.throughput.end() && reference != reporter.throughput.end() && reference->second > 0)
        std::printf("\nAES-128 CBC decryption, %zu KiB buffers: TXAes %.1f MB/s, OpenSSL EVP %.1f MB/s, "
                    "ratio TXAes/OpenSSL %.3f\n",
                    kBufferSize / 1024, ours->second, reference->second, ours->second / reference->second);
    return 0;
}
