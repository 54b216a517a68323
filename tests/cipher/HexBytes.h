/*
 * Converts a hex string into the byte vector that the cipher tests compare against.
 */
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes hexBytes(const char* hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return Bytes(raw.begin(), raw.end());
}
