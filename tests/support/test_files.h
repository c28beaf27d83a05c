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
