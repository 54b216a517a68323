#pragma once

#include <QByteArray>

#include <cstdint>

// The text of a firmware package for the simulated family-850 servo: a header, four erase
// records and `records` data records of 16 bytes.
inline QByteArray packageText(int records)
{
    QByteArray text = "@8501SP850   benchmark\r\n$0000\r\n$0001\r\n$0002\r\n$0003\r\n";
    for (int r = 0; r < records; ++r) {
        const int address = (r * 16) & 0xFFFF;
        QByteArray record(5 + 16, 0);
        record[0] = 16;
        record[1] = static_cast<char>(address >> 8);
        record[2] = static_cast<char>(address & 0xFF);
        record[3] = 0;
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        for (int i = 0; i < 16; ++i) {
            record[4 + i] = static_cast<char>((r * 31 + i * 7) & 0xFF);
            sum += static_cast<std::uint8_t>(record[4 + i]);
        }
        record[20] = static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF);
        text += ':' + record.toHex().toUpper() + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

