/*
 * Tests TXAes's file container and the helpers around it. The data section of a container is CBC
 * with a zero initial vector and zero padding, and a 16-byte encrypted header in front holds the
 * text's length and check bytes. AESEncFile writes a container, and AESDecFile and AESDecBytes
 * read one back, returning 1 on success, 0 when a file cannot be opened, and -1, -2 or -3 for
 * damaged containers. The fixture keeps a temporary directory and a 32-byte key. pack encrypts a
 * plaintext file, and unpack decrypts into a destination holding old bytes, so truncation shows.
 * GetFileSize and the hex conversions HexToStr and StrToHex are checked too.
 */
#include "cipher/XAes.h"
#include "tests/cipher/HexBytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

class Container : public ::testing::Test {
protected:
    // Every file lives in the temporary directory, which is removed with the fixture.
    std::string path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    // An ASSERT failure here returns only from write, not from the test.
    static void write(const std::string& file, const Bytes& bytes)
    {
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }

    static Bytes read(const std::string& file)
    {
        QFile f(QString::fromStdString(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        return Bytes(raw.begin(), raw.end());
    }

    // Counts up from `from`, wrapping after 255 as unsigned char, so misplaced bytes show.
    static Bytes counting(std::size_t n, unsigned char from = 1)
    {
        Bytes b(n);
        std::iota(b.begin(), b.end(), from);
        return b;
    }

    // The container of `plain`, with the fixture's key.
    Bytes pack(const Bytes& plain)
    {
        // pack reuses the same file names, so each call overwrites the previous plain and box
        // files.
        write(path("plain"), plain);
        EXPECT_TRUE(xs.AESEncFile(path("plain").c_str(), path("box").c_str(), key.data()));
        return read(path("box"));
    }

    // AESDecFile of `container` into a destination that held something before.
    int unpack(const Bytes& container, Bytes& out)
    {
        write(path("box"), container);
        // Five 'x' bytes go in first, so an empty or shorter result proves AESDecFile truncated
        // the destination rather than leaving it.
        write(path("out"), Bytes(5, 'x'));
        const int result = xs.AESDecFile(path("box").c_str(), path("out").c_str(), key.data());
        out = read(path("out"));
        return result;
    }

    QTemporaryDir dir;
    TXAes xs;
    Bytes key = hexBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
};

TEST_F(Container, HasAHeaderBlockAndPaddedBlocksAndReadsBackExactly)
{
    struct Case {
        std::size_t size;
        int keyLen;
        std::size_t containerSize;
    };
    // containerSize is the 16-byte header plus the size rounded up to 16: 17 bytes give 16 + 32 =
    // 48, 0 bytes the header alone, 1000 bytes 16 + 1008 = 1024.
    for (const Case c : {Case{0, 16, 16}, Case{1, 16, 32}, Case{16, 16, 32}, Case{17, 16, 48}, Case{33, 24, 64},
                         Case{1000, 32, 1024}}) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, key length " << c.keyLen);
        xs.SetKeyLen(c.keyLen);
        const Bytes plain = counting(c.size);
        const Bytes box = pack(plain);
        ASSERT_EQ(box.size(), c.containerSize);

        // Header: the length, little-endian, then twelve check bytes.
        Bytes header(16);
        // The header is a single block decrypted with the key size set above, the size the
        // container was packed with.
        xs.AESDecBlk(box.data(), header.data(), key.data());
        // The four length bytes are little-endian: 1000 is 0x03E8, giving E8 03 00 00, then twelve
        // kCheckValue bytes.
        Bytes expected(16, TXAes::kCheckValue);
        for (int i = 0; i < 4; ++i)
            expected[static_cast<std::size_t>(i)] = static_cast<unsigned char>(c.size >> (8 * i));
        EXPECT_EQ(header, expected);

        // Data: CBC with a zero initial vector, the last block padded with zeros.
        if (c.size > 0) {
            Bytes data(box.begin() + 16, box.end());
            const Bytes zeroIv(16, 0);
            xs.AESDecBuf(data.data(), static_cast<std::uint32_t>(data.size()), data.data(), key.data(), zeroIv.data());
            Bytes padded = plain;
            padded.resize(data.size(), 0);
            EXPECT_EQ(data, padded);
        }

        Bytes out;
        EXPECT_EQ(unpack(box, out), 1);
        EXPECT_EQ(out, plain);
    }
}

TEST_F(Container, DamagedContainersAreRefusedWithTheirOwnResult)
{
    const Bytes plain = counting(17);
    // 17 bytes make a 16-byte header and two data blocks.
    const Bytes box = pack(plain); // 48 bytes
    struct Case {
        std::size_t keep;
        int result;
        std::size_t written;
    };
    // Cut to a non-multiple of 16, cut below the header, cut to the header alone (shorter than its
    // length), cut inside the data (the first block stays written).
    for (const Case c : {Case{40, -2, 0}, Case{10, -1, 0}, Case{0, -1, 0}, Case{16, -2, 0}, Case{32, -3, 16}}) {
        SCOPED_TRACE(c.keep);
        Bytes out;
        EXPECT_EQ(unpack(Bytes(box.begin(), box.begin() + static_cast<std::ptrdiff_t>(c.keep)), out), c.result);
        EXPECT_EQ(out, Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(c.written)));
    }
}

TEST_F(Container, AnotherKeyFailsTheHeaderCheckAndAppendedBlocksAreIgnored)
{
    const Bytes plain = counting(40);
    Bytes box = pack(plain);

    // One flipped key bit fails the header check with -1 and leaves the destination empty; it is
    // flipped back for the next step.
    key[0] ^= 1;
    Bytes out;
    EXPECT_EQ(unpack(box, out), -1);
    EXPECT_TRUE(out.empty());
    key[0] ^= 1;

    // The two extra blocks are not read, since the header's length marks where the text ends.
    box.insert(box.end(), 32, 0x5A);
    EXPECT_EQ(unpack(box, out), 1);
    EXPECT_EQ(out, plain);
}

TEST_F(Container, InMemoryReadingGivesWhatTheFileReadingWrites)
{
    const Bytes box = pack(counting(40)); // 64 bytes
    // Flipping a header byte fails the same check a wrong key does.
    Bytes otherKey = box;
    otherKey[3] ^= 1;
    Bytes appended = box;
    appended.insert(appended.end(), 32, 0x5A);
    struct Case {
        const char* name;
        Bytes container;
        int result;
    };
    const Case cases[] = {
        {"whole", box, 1},
        {"appended blocks", appended, 1},
        {"empty", Bytes(), -1},
        {"header cut", Bytes(box.begin(), box.begin() + 10), -1},
        {"damaged header", otherKey, -1},
        {"not a multiple of 16", Bytes(box.begin(), box.end() - 3), -2},
        {"shorter than stated", Bytes(box.begin(), box.begin() + 32), -2},
        {"ends inside the data", Bytes(box.begin(), box.begin() + 48), -3},
        {"empty text", pack(Bytes()), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes fromFile;
        EXPECT_EQ(unpack(c.container, fromFile), c.result);
        // fromMemory starts non-empty, so equality with the file result shows AESDecBytes replaces
        // its content the way AESDecFile truncates.
        QByteArray fromMemory("left over");
        EXPECT_EQ(xs.AESDecBytes(QByteArrayView(c.container.data(), static_cast<qsizetype>(c.container.size())),
                                 fromMemory, key.data()),
                  c.result);
        EXPECT_EQ(Bytes(fromMemory.begin(), fromMemory.end()), fromFile);
    }
}

TEST_F(Container, FilesThatCannotBeOpenedAreReported)
{
    write(path("plain"), counting(3));
    // The missing parent directory means this file cannot be created.
    const std::string nowhere = path("missing/file");
    EXPECT_FALSE(xs.AESEncFile(path("absent").c_str(), path("box").c_str(), key.data()));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("box"))));
    EXPECT_FALSE(xs.AESEncFile(path("plain").c_str(), nowhere.c_str(), key.data()));
    // An unopenable source gives 0, distinct from the negative results for damage, and creates no
    // destination.
    EXPECT_EQ(xs.AESDecFile(path("absent").c_str(), path("out").c_str(), key.data()), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("out"))));
    EXPECT_EQ(xs.AESDecFile(path("plain").c_str(), nowhere.c_str(), key.data()), 0);
}

TEST_F(Container, GetFileSizeLeavesThePositionWhereItWas)
{
    write(path("plain"), counting(37));
    FILE* f = std::fopen(path("plain").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The position is moved to 5 first, so the check after GetFileSize shows it was restored.
    std::fseek(f, 5, SEEK_SET);
    EXPECT_EQ(xs.GetFileSize(f), 37);
    EXPECT_EQ(std::ftell(f), 5);
    std::fclose(f);
}

TEST(Hex, HexToStrWritesUpperCaseDigitsAndAZero)
{
    TXAes xs;
    const unsigned char data[] = {0x00, 0xAB, 0x7F};
    char text[8];
    std::memset(text, '#', sizeof text);
    // HexToStr returns its text argument and writes two upper-case digits per byte and a
    // terminating zero, leaving the byte after it as '#'; with a count of 0 only the zero is
    // written.
    EXPECT_EQ(xs.HexToStr(data, text, 3), text);
    EXPECT_EQ(std::memcmp(text, "00AB7F\0#", 8), 0);
    EXPECT_STREQ(xs.HexToStr(data, text, 0), "");
}

TEST(Hex, StrToHexReadsARightAlignedNumberOrRefusesWithoutWriting)
{
    TXAes xs;
    struct Case {
        const char* text;
        int count;
        bool ok;
        Bytes bytes;
    };
    // Digits are right-aligned into the count bytes, so "1aF" into 2 bytes is 01 AF and "" is all
    // zeros; "123" needs 2 bytes and is refused for 1, as are a non-hex digit and a space, and
    // refusal leaves out at 0xCC.
    const Case cases[] = {
        {"ab", 2, true, {0x00, 0xAB}},
        {"1aF", 2, true, {0x01, 0xAF}},
        {"", 1, true, {0x00}},
        {"DEADbeef", 4, true, {0xDE, 0xAD, 0xBE, 0xEF}},
        {"123", 1, false, {}},
        {"1G", 1, false, {}},
        {" 1", 1, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes out(static_cast<std::size_t>(c.count), 0xCC);
        EXPECT_EQ(xs.StrToHex(c.text, static_cast<int>(std::strlen(c.text)), out.data(), c.count), c.ok);
        EXPECT_EQ(out, c.ok ? c.bytes : Bytes(static_cast<std::size_t>(c.count), 0xCC));
    }
}

} // namespace
