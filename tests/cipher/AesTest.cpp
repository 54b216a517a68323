/*
 * Checks TXAes's AES block and CBC buffer functions against fixed example vectors and against
 * OpenSSL's EVP ciphers. The block tests run two kinds of call. AESEncBlk and AESDecBlk take only
 * a key pointer and use the length set by SetKeyLen. The context calls prepare an aes_ctx with
 * aes_enc_key or aes_dec_key, and the tests show a context prepared for one direction refuses the
 * other. Key-length handling is checked through SetKeyLen, KeyLen and the keyLenRejected signal.
 * The differential test draws keys, blocks and buffer sizes from a fixed-seed generator, so a
 * failing round repeats on every run.
 */
#include "cipher/XAes.h"
#include "tests/cipher/HexBytes.h"

#include <QVariant>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <random>

namespace {

// One example in hex text; 32, 48 or 64 digits of key give a 16, 24 or 32 byte key.
struct BlockVector {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendix B and C.1 to C.3.
const BlockVector kFipsVectors[] = {
    {"B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    {"C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"C.2", "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"C.3", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
};

TEST(AesBlock, ReproducesTheFipsExamples)
{
    TXAes xs;
    for (const auto& v : kFipsVectors) {
        SCOPED_TRACE(v.name);
        const Bytes key = hexBytes(v.key);
        const Bytes plain = hexBytes(v.plain);
        const Bytes cipher = hexBytes(v.cipher);
        // AESEncBlk and AESDecBlk take no key length, so the object's length must match the
        // vector's key first; the ASSERT stops this vector if SetKeyLen refused it.
        xs.SetKeyLen(static_cast<int>(key.size()));
        ASSERT_EQ(xs.KeyLen(), static_cast<int>(key.size()));

        Bytes out(16);
        // Both block calls return 1 on success; out is reused for the decryption, so its check
        // proves decryption rather than the encrypted bytes left over.
        EXPECT_EQ(xs.AESEncBlk(plain.data(), out.data(), key.data()), 1);
        EXPECT_EQ(out, cipher);
        EXPECT_EQ(xs.AESDecBlk(cipher.data(), out.data(), key.data()), 1);
        EXPECT_EQ(out, plain);

        // The context functions, in place.
        aes_ctx ctx;
        // block is both source and destination below, showing the context calls allow in-place
        // work.
        Bytes block = plain;
        // The context calls take the key length as an argument, here the vector's own size.
        ASSERT_EQ(xs.aes_enc_key(key.data(), static_cast<unsigned int>(key.size()), &ctx), 1);
        EXPECT_EQ(xs.aes_enc_blk(block.data(), block.data(), &ctx), 1);
        EXPECT_EQ(block, cipher);
        // The same ctx is prepared again, now for decryption, replacing the encryption schedule.
        ASSERT_EQ(xs.aes_dec_key(key.data(), static_cast<unsigned int>(key.size()), &ctx), 1);
        EXPECT_EQ(xs.aes_dec_blk(block.data(), block.data(), &ctx), 1);
        EXPECT_EQ(block, plain);
    }
}

TEST(AesBlock, AContextServesOnlyTheDirectionItWasPreparedFor)
{
    TXAes xs;
    const Bytes key = hexBytes(kFipsVectors[1].key);
    const Bytes in(16, 0x11);
    const Bytes untouched(16, 0xCC);
    Bytes out = untouched;
    aes_ctx ctx;

    // Each block call on a context of the other direction returns 0, and out keeps its 0xCC bytes,
    // so nothing was written.
    xs.aes_enc_key(key.data(), 16, &ctx);
    EXPECT_EQ(xs.aes_dec_blk(in.data(), out.data(), &ctx), 0);
    EXPECT_EQ(out, untouched);
    xs.aes_dec_key(key.data(), 16, &ctx);
    EXPECT_EQ(xs.aes_enc_blk(in.data(), out.data(), &ctx), 0);
    EXPECT_EQ(out, untouched);

    // longKey has 64 bytes, so every tried length can be read from it; each length other than 16,
    // 24 or 32 makes key setup return 0 and set rounds to 0, after which both block calls also
    // return 0 without writing.
    const Bytes longKey(64, 0x42);
    for (unsigned int length : {0u, 8u, 15u, 20u, 33u, 64u}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(xs.aes_enc_key(longKey.data(), length, &ctx), 0);
        EXPECT_EQ(ctx.rounds, 0u);
        EXPECT_EQ(xs.aes_enc_blk(in.data(), out.data(), &ctx), 0);
        EXPECT_EQ(xs.aes_dec_key(longKey.data(), length, &ctx), 0);
        EXPECT_EQ(ctx.rounds, 0u);
        EXPECT_EQ(xs.aes_dec_blk(in.data(), out.data(), &ctx), 0);
        EXPECT_EQ(out, untouched);
    }
}

TEST(AesKeyLen, OnlySixteenTwentyFourAndThirtyTwoAreTakenOthersAreReported)
{
    TXAes xs;
    // A new TXAes starts at a key length of 16.
    EXPECT_EQ(xs.KeyLen(), 16);
    QStringList reports;
    QObject::connect(&xs, &TXAes::keyLenRejected,
                     [&](const QString& caption, const QString& text) { reports << caption + QLatin1Char('|') + text; });

    xs.SetKeyLen(24);
    EXPECT_EQ(xs.KeyLen(), 24);
    EXPECT_TRUE(reports.isEmpty());
    // Each refused length, including zero and a negative one, keeps the previous length of 24 and
    // emits exactly one keyLenRejected with the caption "Error" and a fixed text.
    for (int bad : {20, 0, -16, 15, 64}) {
        SCOPED_TRACE(bad);
        reports.clear();
        xs.SetKeyLen(bad);
        EXPECT_EQ(xs.KeyLen(), 24);
        EXPECT_EQ(reports, QStringList{QStringLiteral("Error|密钥长度只能为16，24，32")});
    }
    xs.SetKeyLen(32);
    EXPECT_EQ(xs.KeyLen(), 32);
    // KeyLen is also readable by name as a Qt property.
    EXPECT_EQ(xs.property("KeyLen").toInt(), 32);
}

// NIST SP 800-38A F.2.1 and F.2.2, CBC-AES128.
const char* const kCbcKey = "2b7e151628aed2a6abf7158809cf4f3c";
const char* const kCbcIv = "000102030405060708090a0b0c0d0e0f";
const char* const kCbcPlain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char* const kCbcCipher = "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                               "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";

TEST(AesBuf, ReproducesTheCbcExampleAlsoInPlace)
{
    TXAes xs;
    const Bytes key = hexBytes(kCbcKey);
    const Bytes iv = hexBytes(kCbcIv);
    const Bytes plain = hexBytes(kCbcPlain);
    const Bytes cipher = hexBytes(kCbcCipher);
    // ivCopy is passed to every buffer call and compared with iv at the end, showing the buffer
    // functions leave the caller's initial vector unchanged.
    Bytes ivCopy = iv;

    Bytes out(plain.size());
    // 64 bytes is four blocks, the whole example.
    ASSERT_TRUE(xs.AESEncBuf(plain.data(), 64, out.data(), key.data(), ivCopy.data()));
    EXPECT_EQ(out, cipher);
    ASSERT_TRUE(xs.AESDecBuf(cipher.data(), 64, out.data(), key.data(), ivCopy.data()));
    EXPECT_EQ(out, plain);

    // The same buffer as source and destination, for in-place CBC.
    Bytes buffer = plain;
    ASSERT_TRUE(xs.AESEncBuf(buffer.data(), 64, buffer.data(), key.data(), ivCopy.data()));
    EXPECT_EQ(buffer, cipher);
    ASSERT_TRUE(xs.AESDecBuf(buffer.data(), 64, buffer.data(), key.data(), ivCopy.data()));
    EXPECT_EQ(buffer, plain);
    EXPECT_EQ(ivCopy, iv);
}

TEST(AesBuf, RefusesLengthsThatAreNotANonZeroMultipleOfSixteen)
{
    TXAes xs;
    const Bytes key(16, 1);
    const Bytes iv(16, 2);
    const Bytes in(48, 3);
    const Bytes untouched(48, 0xCC);
    // Zero is refused as well as non-multiples of 16; 40 lies inside the 48-byte input, so refusal
    // is about the length, not the buffer. Both calls return false and leave out untouched.
    for (std::uint32_t length : {0u, 1u, 15u, 17u, 40u}) {
        SCOPED_TRACE(length);
        Bytes out = untouched;
        EXPECT_FALSE(xs.AESEncBuf(in.data(), length, out.data(), key.data(), iv.data()));
        EXPECT_FALSE(xs.AESDecBuf(in.data(), length, out.data(), key.data(), iv.data()));
        EXPECT_EQ(out, untouched);
    }
}

// ---- Against OpenSSL ----

Bytes openssl(const EVP_CIPHER* cipher, bool encrypt, const Bytes& key, const unsigned char* iv, const Bytes& in)
{
    // Padding is switched off, so the output length equals the input length; the 16 spare bytes
    // give EVP room for up to one extra block, and out is trimmed to written + last. A null iv
    // serves the ECB ciphers.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(in.size() + 16);
    int written = 0;
    int last = 0;
    const bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv, encrypt ? 1 : 0) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                    EVP_CipherUpdate(ctx, out.data(), &written, in.data(), static_cast<int>(in.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx, out.data() + written, &last) == 1;
    // ctx is freed before ok is checked, so a failed step still releases it.
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_TRUE(ok);
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

TEST(AesDifferential, AgreesWithOpenSslOnRandomKeysBlocksAndBuffers)
{
    struct Length {
        int bytes;
        const EVP_CIPHER* ecb;
        const EVP_CIPHER* cbc;
    };
    const Length lengths[] = {
        {16, EVP_aes_128_ecb(), EVP_aes_128_cbc()},
        {24, EVP_aes_192_ecb(), EVP_aes_192_cbc()},
        {32, EVP_aes_256_ecb(), EVP_aes_256_cbc()},
    };
    // A fixed seed makes the same keys and sizes come up on every run.
    std::mt19937 rng(20240611);
    const auto randomBytes = [&](std::size_t n) {
        Bytes b(n);
        for (auto& x : b)
            x = static_cast<unsigned char>(rng());
        return b;
    };
    TXAes xs;
    for (const auto& length : lengths) {
        // The key-as-argument calls take no length, so the object's length is switched to match
        // the OpenSSL cipher of this pass.
        xs.SetKeyLen(length.bytes);
        for (int round = 0; round < 200; ++round) {
            SCOPED_TRACE(testing::Message() << "key length " << length.bytes << ", round " << round);
            const Bytes key = randomBytes(static_cast<std::size_t>(length.bytes));
            const Bytes block = randomBytes(16);
            Bytes out(16);
            xs.AESEncBlk(block.data(), out.data(), key.data());
            ASSERT_EQ(out, openssl(length.ecb, true, key, nullptr, block));
            // The random block is decrypted directly rather than the ciphertext, so the inverse
            // cipher is compared with OpenSSL on its own.
            xs.AESDecBlk(block.data(), out.data(), key.data());
            ASSERT_EQ(out, openssl(length.ecb, false, key, nullptr, block));

            // Sizes run from 16 to 1024 bytes in 16-byte steps; rng() % 64 = 3 gives 16 * 4 = 64
            // bytes.
            const std::size_t size = 16 * (1 + rng() % 64);
            const Bytes iv = randomBytes(16);
            const Bytes buffer = randomBytes(size);
            Bytes cbc(size);
            xs.AESEncBuf(buffer.data(), static_cast<std::uint32_t>(size), cbc.data(), key.data(), iv.data());
            ASSERT_EQ(cbc, openssl(length.cbc, true, key, iv.data(), buffer));
            // cbc is reused as the decryption output, replacing the ciphertext just checked.
            xs.AESDecBuf(buffer.data(), static_cast<std::uint32_t>(size), cbc.data(), key.data(), iv.data());
            ASSERT_EQ(cbc, openssl(length.cbc, false, key, iv.data(), buffer));
        }
    }
}

} // namespace
