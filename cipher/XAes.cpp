/*
 * Implements the AES block cipher with its lookup tables built at compile time from GF(2^8)
 * arithmetic. expandKey fills an aes_ctx with round keys, and aes_dec_key rearranges them so
 * decryption rounds have the same shape as encryption rounds. Every public entry point expands its
 * key at the length held in keyLen_, which SetKeyLen sets. AESEncBuf and AESDecBuf chain blocks
 * from a caller's IV. The file container is a 16-byte header encrypted on its own, holding the
 * little-endian plaintext length and check bytes, followed by data chained from a zero block;
 * AESDecFile and AESDecBytes both unpack it through decryptContainer.
 */
#include "cipher/XAes.h"

#include "common/Hex.h"
#include "common/NativePath.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// ---- Tables, computed at compile time from the field arithmetic of GF(2^8) ----

constexpr std::uint8_t xtime(std::uint8_t x)
{
    // Multiplies by x modulo the AES polynomial 0x11B: a carried-out top bit is folded back as
    // 0x1B, so xtime(0x80) = 0x1B and xtime(0x57) = 0xAE.
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1B : 0x00));
}

// Shift-and-add multiplication: each set bit i of b adds a·x^i, and a is doubled each step. The
// loop ends within eight passes because b is shifted right each time.
constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    while (b != 0) {
        if ((b & 1) != 0)
            product ^= a;
        a = xtime(a);
        b = static_cast<std::uint8_t>(b >> 1);
    }
    return product;
}

// Callers use n from 1 to 4; the shifts run on int after promotion, so the byte's top bits
// reappear at the bottom.
constexpr std::uint8_t rotl8(std::uint8_t x, int n)
{
    return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

// For each byte, takes its inverse in GF(2^8) and then applies the affine map (the four rotations
// and 0x63), giving the forward S-box.
constexpr std::array<std::uint8_t, 256> makeSbox()
{
    std::array<std::uint8_t, 256> sbox{};
    for (int x = 0; x < 256; ++x) {
        // Multiplicative inverse as x^254 (0 maps to 0).
        std::uint8_t inverse = 1;
        std::uint8_t power = static_cast<std::uint8_t>(x);
        // Square-and-multiply over the bits of 254 (binary 11111110): power runs through x^1, x^2,
        // x^4 and so on, and seven of them are multiplied in. For x = 0 the product stays 0, so
        // the entry becomes 0x63.
        for (int e = 254; e != 0; e >>= 1) {
            if ((e & 1) != 0)
                inverse = gmul(inverse, power);
            power = gmul(power, power);
        }
        sbox[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(
            inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63);
    }
    return sbox;
}

constexpr std::array<std::uint8_t, 256> kSbox = makeSbox();

// Relies on kSbox being a permutation, so every slot of the inverse is written exactly once.
constexpr std::array<std::uint8_t, 256> makeInverseSbox()
{
    std::array<std::uint8_t, 256> inverse{};
    for (std::size_t x = 0; x < 256; ++x)
        inverse[kSbox[x]] = static_cast<std::uint8_t>(x);
    return inverse;
}

constexpr std::array<std::uint8_t, 256> kInvSbox = makeInverseSbox();

// Packs the bytes big-endian, so b0 becomes byteOf(w, 0).
constexpr std::uint32_t word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    return (std::uint32_t{b0} << 24) | (std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) | b3;
}

// n must be 1 to 31, because a shift by 32 is undefined; for that reason makeTable skips the call
// when rotation is 0.
constexpr std::uint32_t rotr32(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

using Table = std::array<std::uint32_t, 256>;

// Round tables: SubBytes and one column of MixColumns (or their inverses) in one lookup; the
// tables 1 to 3 are table 0 rotated by one, two and three bytes.
constexpr Table makeTable(bool inverse, int rotation)
{
    Table t{};
    for (std::size_t x = 0; x < 256; ++x) {
        std::uint32_t w = 0;
        if (!inverse) {
            const std::uint8_t s = kSbox[x];
            // The forward column multiplies by (2, 1, 1, 3), and the inverse by (14, 9, 13, 11),
            // so one lookup yields a byte's whole contribution to a column.
            w = word(gmul(s, 2), s, s, gmul(s, 3));
        } else {
            const std::uint8_t s = kInvSbox[x];
            w = word(gmul(s, 14), gmul(s, 9), gmul(s, 13), gmul(s, 11));
        }
        t[x] = rotation == 0 ? w : rotr32(w, 8 * rotation);
    }
    return t;
}

// The four rotations let each round combine the four state bytes with plain XORs instead of
// rotating at run time.
constexpr Table kTe0 = makeTable(false, 0);
constexpr Table kTe1 = makeTable(false, 1);
constexpr Table kTe2 = makeTable(false, 2);
constexpr Table kTe3 = makeTable(false, 3);
constexpr Table kTd0 = makeTable(true, 0);
constexpr Table kTd1 = makeTable(true, 1);
constexpr Table kTd2 = makeTable(true, 2);
constexpr Table kTd3 = makeTable(true, 3);

constexpr std::uint8_t byteOf(std::uint32_t w, int n) // n = 0 is the most significant byte
{
    return static_cast<std::uint8_t>(w >> (24 - 8 * n));
}

// Reads four bytes as one state column, the first byte in the top row.
std::uint32_t load(const unsigned char* p)
{
    return word(p[0], p[1], p[2], p[3]);
}

void store(unsigned char* p, std::uint32_t w)
{
    for (int n = 0; n < 4; ++n)
        p[n] = byteOf(w, n);
}

// Applies the S-box to each byte of a key-schedule word.
std::uint32_t subWord(std::uint32_t w)
{
    return word(kSbox[byteOf(w, 0)], kSbox[byteOf(w, 1)], kSbox[byteOf(w, 2)], kSbox[byteOf(w, 3)]);
}

// Used only by aes_dec_key, to carry the inner round keys into the equivalent inverse cipher.
std::uint32_t invMixColumn(std::uint32_t w)
{
    // The inverse tables start with the inverse S-box; feeding them S-box values cancels it.
    return kTd0[kSbox[byteOf(w, 0)]] ^ kTd1[kSbox[byteOf(w, 1)]] ^ kTd2[kSbox[byteOf(w, 2)]] ^
           kTd3[kSbox[byteOf(w, 3)]];
}

// Returns 0 for any other key length, which expandKey treats as a rejection.
std::uint32_t roundsFor(unsigned int keyLen)
{
    switch (keyLen) {
    case 16: return 10;
    case 24: return 12;
    case 32: return 14;
    default: return 0;
    }
}

// Lets the block functions refuse a context whose round count was never set by a successful key
// setup.
bool validRounds(std::uint32_t rounds)
{
    return rounds == 10 || rounds == 12 || rounds == 14;
}

// The key expansion of FIPS-197 into ctx's round keys, in encryption order.
bool expandKey(const unsigned char* key, unsigned int keyLen, aes_ctx& ctx)
{
    // block is cleared before the length check, so a context from a rejected key has neither
    // direction flag and both block functions return 0 on it.
    ctx.rounds = roundsFor(keyLen);
    ctx.block = 0;
    if (ctx.rounds == 0)
        return false;
    const std::size_t nk = keyLen / 4;
    // For a 16-byte key nk = 4 and rounds = 10, so 44 words are produced; a 32-byte key gives 4 ×
    // 15 = 60.
    const std::size_t total = 4 * (ctx.rounds + 1);
    auto& w = ctx.roundKeys;
    for (std::size_t i = 0; i < nk; ++i)
        w[i] = load(key + 4 * i);
    // Successive xtime calls give the round constants 1, 2, 4, …, 0x80, 0x1B, 0x36.
    std::uint8_t rcon = 1;
    for (std::size_t i = nk; i < total; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            // rotr32 by 24 is a left rotation by one byte, the RotWord step.
            temp = subWord(rotr32(temp, 24)) ^ (std::uint32_t{rcon} << 24);
            rcon = xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            temp = subWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
    return true;
}

void xorBlock(unsigned char* target, const unsigned char* with)
{
    for (int i = 0; i < 16; ++i)
        target[i] ^= with[i];
}

} // namespace

TXAes::TXAes(QObject* parent)
    : QObject(parent)
{
}

TXAes::~TXAes() = default;

int TXAes::KeyLen() const
{
    return keyLen_;
}

// Any other length leaves keyLen_ unchanged and emits keyLenRejected with an error title and
// message.
void TXAes::SetKeyLen(int len)
{
    if (len == 16 || len == 24 || len == 32) {
        keyLen_ = len;
        return;
    }
    emit keyLenRejected(QStringLiteral("Error"), QStringLiteral("密钥长度只能为16，24，32"));
}

int TXAes::aes_enc_key(const unsigned char* key, unsigned int keyLen, aes_ctx* ctx)
{
    if (!expandKey(key, keyLen, *ctx))
        return 0;
    // Records the block size together with the direction flag that aes_enc_blk requires.
    ctx->block = 16 | aes_ctx::kEncrypting;
    return 1;
}

int TXAes::aes_dec_key(const unsigned char* key, unsigned int keyLen, aes_ctx* ctx)
{
    if (!expandKey(key, keyLen, *ctx))
        return 0;
    // The equivalent inverse cipher: round keys in reverse order, the inner ones passed through
    // InvMixColumns, so that decryption rounds have the same shape as encryption rounds.
    auto& w = ctx->roundKeys;
    const std::size_t rounds = ctx->rounds;
    // Swaps groups of four words from both ends. With 10 rounds, group 0 swaps with group 10 and
    // so on, and group 5 stays in place.
    for (std::size_t lo = 0, hi = rounds; lo < hi; ++lo, --hi)
        for (std::size_t c = 0; c < 4; ++c)
            std::swap(w[4 * lo + c], w[4 * hi + c]);
    // Only groups 1 to rounds−1 are passed through InvMixColumns; the first and last keys are
    // applied where no MixColumns occurs.
    for (std::size_t i = 4; i < 4 * rounds; ++i)
        w[i] = invMixColumn(w[i]);
    ctx->block = 16 | aes_ctx::kDecrypting;
    return 1;
}

// Applies an initial AddRoundKey, then rounds−1 table rounds, then a final round without
// MixColumns. Output column c takes row n from column (c+n) mod 4, which is ShiftRows. The whole
// input is loaded before out is written, so in and out may be the same buffer.
int TXAes::aes_enc_blk(const unsigned char* in, unsigned char* out, const aes_ctx* ctx)
{
    if ((ctx->block & aes_ctx::kEncrypting) == 0 || !validRounds(ctx->rounds))
        return 0;
    const std::uint32_t* rk = ctx->roundKeys.data();
    std::uint32_t s0 = load(in) ^ rk[0];
    std::uint32_t s1 = load(in + 4) ^ rk[1];
    std::uint32_t s2 = load(in + 8) ^ rk[2];
    std::uint32_t s3 = load(in + 12) ^ rk[3];
    for (std::uint32_t r = 1; r < ctx->rounds; ++r) {
        rk += 4;
        const std::uint32_t t0 = kTe0[byteOf(s0, 0)] ^ kTe1[byteOf(s1, 1)] ^ kTe2[byteOf(s2, 2)] ^ kTe3[byteOf(s3, 3)] ^ rk[0];
        const std::uint32_t t1 = kTe0[byteOf(s1, 0)] ^ kTe1[byteOf(s2, 1)] ^ kTe2[byteOf(s3, 2)] ^ kTe3[byteOf(s0, 3)] ^ rk[1];
        const std::uint32_t t2 = kTe0[byteOf(s2, 0)] ^ kTe1[byteOf(s3, 1)] ^ kTe2[byteOf(s0, 2)] ^ kTe3[byteOf(s1, 3)] ^ rk[2];
        const std::uint32_t t3 = kTe0[byteOf(s3, 0)] ^ kTe1[byteOf(s0, 1)] ^ kTe2[byteOf(s1, 2)] ^ kTe3[byteOf(s2, 3)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return word(kSbox[byteOf(a, 0)], kSbox[byteOf(b, 1)], kSbox[byteOf(c, 2)], kSbox[byteOf(d, 3)]);
    };
    store(out, last(s0, s1, s2, s3) ^ rk[0]);
    store(out + 4, last(s1, s2, s3, s0) ^ rk[1]);
    store(out + 8, last(s2, s3, s0, s1) ^ rk[2]);
    store(out + 12, last(s3, s0, s1, s2) ^ rk[3]);
    return 1;
}

// Mirrors aes_enc_blk with the inverse tables; output column c takes row n from column (c−n) mod
// 4, which undoes ShiftRows.
int TXAes::aes_dec_blk(const unsigned char* in, unsigned char* out, const aes_ctx* ctx)
{
    if ((ctx->block & aes_ctx::kDecrypting) == 0 || !validRounds(ctx->rounds))
        return 0;
    const std::uint32_t* rk = ctx->roundKeys.data();
    std::uint32_t s0 = load(in) ^ rk[0];
    std::uint32_t s1 = load(in + 4) ^ rk[1];
    std::uint32_t s2 = load(in + 8) ^ rk[2];
    std::uint32_t s3 = load(in + 12) ^ rk[3];
    for (std::uint32_t r = 1; r < ctx->rounds; ++r) {
        rk += 4;
        const std::uint32_t t0 = kTd0[byteOf(s0, 0)] ^ kTd1[byteOf(s3, 1)] ^ kTd2[byteOf(s2, 2)] ^ kTd3[byteOf(s1, 3)] ^ rk[0];
        const std::uint32_t t1 = kTd0[byteOf(s1, 0)] ^ kTd1[byteOf(s0, 1)] ^ kTd2[byteOf(s3, 2)] ^ kTd3[byteOf(s2, 3)] ^ rk[1];
        const std::uint32_t t2 = kTd0[byteOf(s2, 0)] ^ kTd1[byteOf(s1, 1)] ^ kTd2[byteOf(s0, 2)] ^ kTd3[byteOf(s3, 3)] ^ rk[2];
        const std::uint32_t t3 = kTd0[byteOf(s3, 0)] ^ kTd1[byteOf(s2, 1)] ^ kTd2[byteOf(s1, 2)] ^ kTd3[byteOf(s0, 3)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return word(kInvSbox[byteOf(a, 0)], kInvSbox[byteOf(b, 1)], kInvSbox[byteOf(c, 2)], kInvSbox[byteOf(d, 3)]);
    };
    store(out, last(s0, s3, s2, s1) ^ rk[0]);
    store(out + 4, last(s1, s0, s3, s2) ^ rk[1]);
    store(out + 8, last(s2, s1, s0, s3) ^ rk[2]);
    store(out + 12, last(s3, s2, s1, s0) ^ rk[3]);
    return 1;
}

// Expands the key again on every call. If keyLen_ is not 16, 24 or 32, the context stays unflagged
// and 0 is returned.
int TXAes::AESEncBlk(const unsigned char* in, unsigned char* out, const unsigned char* key)
{
    aes_ctx ctx;
    aes_enc_key(key, static_cast<unsigned int>(keyLen_), &ctx);
    return aes_enc_blk(in, out, &ctx);
}

int TXAes::AESDecBlk(const unsigned char* in, unsigned char* out, const unsigned char* key)
{
    aes_ctx ctx;
    aes_dec_key(key, static_cast<unsigned int>(keyLen_), &ctx);
    return aes_dec_blk(in, out, &ctx);
}

// Chained encryption: block i becomes E(P_i XOR C_{i−1}), with C_{−1} equal to iv. len must be a
// nonzero multiple of 16.
bool TXAes::AESEncBuf(const unsigned char* in, std::uint32_t len, unsigned char* out, const unsigned char* key,
                      const unsigned char* iv)
{
    if (len == 0 || len % 16 != 0)
        return false;
    aes_ctx ctx;
    aes_enc_key(key, static_cast<unsigned int>(keyLen_), &ctx);
    unsigned char chain[16];
    std::memcpy(chain, iv, 16);
    for (std::uint32_t at = 0; at < len; at += 16) {
        xorBlock(chain, in + at);
        aes_enc_blk(chain, chain, &ctx);
        std::memcpy(out + at, chain, 16);
    }
    return true;
}

// Decrypts each block, then XORs in the previous ciphertext block, starting from iv.
bool TXAes::AESDecBuf(const unsigned char* in, std::uint32_t len, unsigned char* out, const unsigned char* key,
                      const unsigned char* iv)
{
    if (len == 0 || len % 16 != 0)
        return false;
    aes_ctx ctx;
    aes_dec_key(key, static_cast<unsigned int>(keyLen_), &ctx);
    unsigned char chain[16];
    std::memcpy(chain, iv, 16);
    for (std::uint32_t at = 0; at < len; at += 16) {
        unsigned char cipher[16]; // kept, since out may be in
        unsigned char plain[16];
        std::memcpy(cipher, in + at, 16);
        aes_dec_blk(cipher, plain, &ctx);
        xorBlock(plain, chain);
        std::memcpy(out + at, plain, 16);
        std::memcpy(chain, cipher, 16);
    }
    return true;
}

// Output is the header block followed by the data padded with zeros to whole blocks. A 20-byte
// source gives 16 + 32 = 48 bytes, the last block holding 4 data bytes and 12 zeros; an empty
// source gives the header alone.
bool TXAes::AESEncFile(const char* src, const char* dst, const unsigned char* key)
{
    // "r+b" as the container writer has always opened its source: it is only read, but a
    // read-only source is refused.
    FILE* in = OpenNativeFile(src, "r+b");
    if (in == nullptr)
        return false;
    FILE* out = OpenNativeFile(dst, "w+b");
    if (out == nullptr) {
        std::fclose(in);
        return false;
    }
    aes_ctx ctx;
    aes_enc_key(key, static_cast<unsigned int>(keyLen_), &ctx);

    // GetFileSize puts the position back where it was, so reading starts at offset 0.
    const std::int32_t size = GetFileSize(in);
    bool ok = size >= 0;
    if (ok) {
        unsigned char header[16];
        const auto length = static_cast<std::uint32_t>(size);
        for (int i = 0; i < 4; ++i)
            header[i] = static_cast<unsigned char>(length >> (8 * i));
        // Bytes 4 to 15 hold the check value, and statedLength tests bytes 4 and 5 of them.
        std::fill(header + 4, header + 16, kCheckValue);
        aes_enc_blk(header, header, &ctx);
        ok = std::fwrite(header, 1, 16, out) == 16;
    }
    // Data blocks are chained from a zero block, not from the header, which matches
    // decryptContainer.
    unsigned char chain[16] = {};
    for (std::int32_t remaining = size; ok && remaining > 0; remaining -= 16) {
        unsigned char block[16] = {};
        const auto want = static_cast<std::size_t>(std::min<std::int32_t>(remaining, 16));
        ok = std::fread(block, 1, want, in) == want;
        if (!ok)
            break;
        xorBlock(block, chain);
        aes_enc_blk(block, chain, &ctx);
        ok = std::fwrite(chain, 1, 16, out) == 16;
    }
    std::fclose(in);
    if (std::fclose(out) != 0)
        ok = false;
    return ok;
}

int TXAes::AESDecFile(const char* src, const char* dst, const unsigned char* key)
{
    // Returns 1 on success and 0 when a file cannot be opened or written; −1, −2 and −3 come from
    // decryptContainer.
    FILE* in = OpenNativeFile(src, "rb");
    if (in == nullptr)
        return 0;
    FILE* out = OpenNativeFile(dst, "w+b");
    if (out == nullptr) {
        std::fclose(in);
        return 0;
    }
    aes_ctx ctx;
    aes_dec_key(key, static_cast<unsigned int>(keyLen_), &ctx);

    // The data after the header is read only behind a good header, so that a large file that is
    // no container costs one block.
    unsigned char header[16];
    const bool hasHeader = std::fread(header, 1, 16, in) == 16;
    // size counts the header too, and because the position is restored, the following read
    // continues at offset 16.
    const std::int32_t size = GetFileSize(in);
    QByteArray data;
    if (hasHeader && statedLength(header, ctx) && size > 16) {
        data.resize(size - 16);
        // Shrinks data to the bytes actually read, so a short read surfaces as −3 rather than as
        // garbage.
        data.resize(static_cast<qsizetype>(std::fread(data.data(), 1, static_cast<std::size_t>(data.size()), in)));
    }
    QByteArray plain;
    int result = decryptContainer(hasHeader ? header : nullptr, data, size, ctx, plain);
    // Whatever decryptContainer left in plain, even partial output, is written.
    if (!plain.isEmpty() && std::fwrite(plain.constData(), 1, static_cast<std::size_t>(plain.size()), out) !=
                                static_cast<std::size_t>(plain.size()))
        result = 0;
    std::fclose(in);
    if (std::fclose(out) != 0 && result == 1)
        result = 0;
    return result;
}

// A source shorter than 16 bytes has no header and yields −1; the whole source size, header
// included, is passed as the container size.
int TXAes::AESDecBytes(QByteArrayView src, QByteArray& dst, const unsigned char* key)
{
    aes_ctx ctx;
    aes_dec_key(key, static_cast<unsigned int>(keyLen_), &ctx);
    const auto* bytes = reinterpret_cast<const unsigned char*>(src.data());
    const bool hasHeader = src.size() >= 16;
    return decryptContainer(hasHeader ? bytes : nullptr, hasHeader ? src.sliced(16) : QByteArrayView(), src.size(),
                            ctx, dst);
}

// Decrypts the header on its own. It is accepted when plain bytes 4 and 5 equal kCheckValue, and
// bytes 6 to 15 are not examined. The length is little-endian, so a stored value above INT32_MAX
// comes back negative.
std::optional<std::int32_t> TXAes::statedLength(const unsigned char* header, const aes_ctx& ctx)
{
    unsigned char plain[16];
    aes_dec_blk(header, plain, &ctx);
    if (plain[4] != kCheckValue || plain[5] != kCheckValue)
        return std::nullopt;
    std::uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw |= std::uint32_t{plain[i]} << (8 * i);
    return static_cast<std::int32_t>(raw);
}

// Returns −1 for a missing or unrecognised header, −2 when the total size is negative, too large,
// smaller than the stated length or not a whole number of blocks, −3 for truncated data, and 1 on
// success. For a 20-byte plaintext, size 48 passes, and two blocks are decrypted with only 4 bytes
// kept from the second.
int TXAes::decryptContainer(const unsigned char* header, QByteArrayView data, qint64 size, const aes_ctx& ctx,
                            QByteArray& plain)
{
    plain.clear();
    const std::optional<std::int32_t> length = header != nullptr ? statedLength(header, ctx) : std::nullopt;
    if (!length)
        return -1;
    if (size < 0 || size > std::numeric_limits<std::int32_t>::max() || size < *length || size % 16 != 0)
        return -2;
    // A negative stated length skips the loop and returns 1 with plain empty; the max keeps the
    // reserve from going negative.
    plain.reserve(std::min<qsizetype>(std::max(*length, 0), data.size()));
    const auto* cipher = reinterpret_cast<const unsigned char*>(data.data());
    unsigned char chain[16] = {};
    qsizetype at = 0;
    for (std::int32_t remaining = *length; remaining > 0; remaining -= 16, at += 16) {
        // Output decrypted before this point stays in plain.
        if (data.size() - at < 16)
            return -3;
        unsigned char block[16];
        aes_dec_blk(cipher + at, block, &ctx);
        xorBlock(block, chain);
        // The next block is chained with this ciphertext; the first is chained with zeros, as
        // AESEncFile wrote it.
        std::memcpy(chain, cipher + at, 16);
        plain.append(reinterpret_cast<const char*>(block), std::min<std::int32_t>(remaining, 16));
    }
    return 1;
}

// Returns −1 when the stream cannot be measured or is longer than INT32_MAX, and otherwise moves
// back to the starting position.
std::int32_t TXAes::GetFileSize(FILE* stream)
{
    const long position = std::ftell(stream);
    if (position < 0 || std::fseek(stream, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(stream);
    std::fseek(stream, position, SEEK_SET);
    if (end < 0 || end > std::numeric_limits<std::int32_t>::max())
        return -1;
    return static_cast<std::int32_t>(end);
}

// text needs room for 2·count + 1 characters; the digits are uppercase, and count 0 gives an empty
// string.
char* TXAes::HexToStr(const unsigned char* data, char* text, int count)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char* p = text;
    for (int i = 0; i < count; ++i) {
        *p++ = kDigits[data[i] >> 4];
        *p++ = kDigits[data[i] & 0x0F];
    }
    *p = '\0';
    return text;
}

// Right-aligns the text in 2·count digits and pads the left with '0'. For count 2 and "ABC", pad
// is 1, the digits read "0ABC", and out becomes {0x0A, 0xBC}. Text longer than 2·count, or a
// negative textLen, returns false.
bool TXAes::StrToHex(const char* text, int textLen, unsigned char* out, int count)
{
    // Computed in long long so that doubling a large count cannot overflow int.
    const long long digits = 2LL * count;
    const long long pad = digits - textLen;
    if (textLen < 0 || pad < 0)
        return false;
    const auto digitAt = [&](long long w) -> int {
        const char c = w < pad ? '0' : text[w - pad];
        return HexDigitValue(static_cast<unsigned char>(c));
    };
    // Every digit is checked before any byte is written, so out is untouched when false is
    // returned.
    for (long long w = pad; w < digits; ++w)
        if (digitAt(w) < 0)
            return false;
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(16 * digitAt(2LL * i) + digitAt(2LL * i + 1));
    return true;
}
