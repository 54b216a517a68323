#pragma once

#include "cipher/XAes.h"
#include "firmware/Package.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// The whole contents of a file; empty, with a failed expectation, when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline void writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Packs `text` into the firmware package `package`, through a plain file next to it.
inline void packText(TXAes& cipher, const QByteArray& text, const QString& package)
{
    const QString plain = package + QStringLiteral(".txt");
    writeFileBytes(plain, text);
    firmware::PackFile(cipher, plain, package);
}
