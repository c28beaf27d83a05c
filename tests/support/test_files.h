#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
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
