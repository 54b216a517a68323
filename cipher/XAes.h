#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

// An expanded AES key, prepared for one direction only.
struct aes_ctx {
    // Round keys: 4 x (rounds + 1) words are used; decryption keeps them in the order it applies them.
    std::array<std::uint32_t, 64> roundKeys{};
    // 10, 12 or 14; 0 after a refused key length.
    std::uint32_t rounds = 0;
    // The block length 16, plus kEncrypting or kDecrypting for the direction the context serves.
    std::uint32_t block = 0;

    static constexpr std::uint32_t kEncrypting = 1;
    static constexpr std::uint32_t kDecrypting = 2;
};

// AES (FIPS-197) on single blocks, CBC buffers and whole files in the firmware package container,
// plus conversions between bytes and hexadecimal text. Its only lasting state is KeyLen; every
// operation that takes a key expands it afresh. Keys, blocks and buffers are the caller's and
// are never kept beyond a call.
//
// Container: one header block encrypted on its own (the plaintext length as a little-endian
// int32, then 12 bytes of kCheckValue), followed by the plaintext in CBC mode with a zero initial
// vector, its last block padded with zeros.
class TXAes : public QObject {
    Q_OBJECT
    Q_PROPERTY(int KeyLen READ KeyLen WRITE SetKeyLen)

public:
    using aes_ctx = ::aes_ctx;

    // The value of the header block's 12 filler bytes; the reader tests two of them.
    static constexpr unsigned char kCheckValue = 0xA7;

    explicit TXAes(QObject* parent = nullptr);
    ~TXAes() override;

    int KeyLen() const;
    // 16, 24 or 32; any other value leaves KeyLen unchanged and emits keyLenRejected.
    void SetKeyLen(int len);

    // Key setup: 1, or 0 (with a round count of 0) for a length other than 16, 24 or 32.
    int aes_enc_key(const unsigned char* key, unsigned int keyLen, aes_ctx* ctx);
    int aes_dec_key(const unsigned char* key, unsigned int keyLen, aes_ctx* ctx);
    // One block; in and out may be the same buffer. 0, with out untouched, unless ctx was
    // prepared for this direction.
    int aes_enc_blk(const unsigned char* in, unsigned char* out, const aes_ctx* ctx);
    int aes_dec_blk(const unsigned char* in, unsigned char* out, const aes_ctx* ctx);

    // One block with a key of KeyLen bytes; 1 when done.
    int AESEncBlk(const unsigned char* in, unsigned char* out, const unsigned char* key);
    int AESDecBlk(const unsigned char* in, unsigned char* out, const unsigned char* key);
    // CBC over the whole buffer; the initial vector is only read and out may be in. False, with
    // nothing written, unless len is a non-zero multiple of 16.
    bool AESEncBuf(const unsigned char* in, std::uint32_t len, unsigned char* out, const unsigned char* key,
                   const unsigned char* iv);
    bool AESDecBuf(const unsigned char* in, std::uint32_t len, unsigned char* out, const unsigned char* key,
                   const unsigned char* iv);

    // The file functions take paths as NativePath (common/NativePath.h) makes them.
    // Writes the container of src to dst. False when a file cannot be opened, the source's size
    // cannot be told in 32 bits, or a read or write fails.
    bool AESEncFile(const char* src, const char* dst, const unsigned char* key);
    // Writes the plaintext of the container in src to dst:
    //   1  done;
    //   0  a file cannot be opened, or the destination cannot be written;
    //  -1  the header block does not decrypt to the check value (wrong key, not a container, or
    //      shorter than 16 bytes); dst is left empty;
    //  -2  the container is shorter than its stated length or not a multiple of 16 bytes; dst
    //      is left empty;
    //  -3  the container ends inside the data; the blocks decrypted so far stay in dst.
    int AESDecFile(const char* src, const char* dst, const unsigned char* key);
    // AESDecFile without files: the plaintext of the container src replaces dst, with the same
    // results (0 aside, since nothing is opened or written) and the same content of dst for each.
    int AESDecBytes(QByteArrayView src, QByteArray& dst, const unsigned char* key);

    // Size of the stream's file, its position unchanged; -1 when it cannot be told in 32 bits.
    std::int32_t GetFileSize(FILE* stream);
    // Two upper-case digits per byte and a terminating zero; text holds 2 x count + 1 bytes.
    char* HexToStr(const unsigned char* data, char* text, int count);
    // Exactly count bytes from text read as a right-aligned hexadecimal number. False, with out
    // untouched, for more than 2 x count digits or a character that is not a hexadecimal digit.
    bool StrToHex(const char* text, int textLen, unsigned char* out, int count);

signals:
    // A key length other than 16, 24 or 32 was refused; the window shows caption and text in a
    // modal message box.
    void keyLenRejected(const QString& caption, const QString& text);

private:
    // The length the header block states, or nullopt when it does not decrypt to the check value.
    std::optional<std::int32_t> statedLength(const unsigned char* header, const aes_ctx& ctx);
    // The container reader both AESDecFile and AESDecBytes use: header is its first block (nullptr
    // when it has fewer than 16 bytes), data the bytes after it, size the container's whole size.
    int decryptContainer(const unsigned char* header, QByteArrayView data, qint64 size, const aes_ctx& ctx,
                         QByteArray& plain);

    int keyLen_ = 16;
};
