#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

// Writes `content` at `path`, making its folders; a test failure when it cannot.
inline void writeTestFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(content), content.size()) << path.toStdString();
}

inline void writeJsonFile(const QString &path, const QJsonObject &o)
{
    writeTestFile(path, QJsonDocument(o).toJson());
}

// A database file's change counter (header offset 24): it moves once per
// committed write transaction. 0 for a file not written yet.
inline quint32 committedWrites(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray h = f.read(28);
    return h.size() < 28 ? 0 : qFromBigEndian<quint32>(h.constData() + 24);
}

inline quint32 pngCrc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), out.data());
    out += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian(pngCrc32(type + data), crc.data());
    return out + crc;
}

// A whole black picture of one bit a pixel: a few kilobytes that decode to
// width x height pixels.
inline QByteArray bitmapPng(int width, int height)
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 1; // bits a pixel; colour type 0 (grey), no interlace
    const QByteArray rows(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    const QByteArray zlib = qCompress(rows, 1).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib)
        + pngChunk("IEND", {});
}
