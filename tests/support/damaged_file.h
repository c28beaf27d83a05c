#pragma once

// A database file damaged the way a failing disk or another program could
// damage it, for the tests of what the kiosk does when it meets that.

#include "db/sqlite_database.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

// Overwrites the first page of `table` with bytes no page of SQLite holds,
// and counts the change in the file's header so that a connection open on
// the file reads it again.
inline void overwriteFirstPage(const QString &path, const char *table)
{
    qint64 root = 0;
    qint64 pageSize = 0;
    {
        auto db = SqliteDatabase::open(path);
        root = db->scalar("SELECT rootpage FROM sqlite_master WHERE name = ?", { QString::fromLatin1(table) })
                   .toLongLong();
        pageSize = db->scalar("PRAGMA page_size").toLongLong();
    }
    ASSERT_GT(root, 1) << table;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((root - 1) * pageSize));
    ASSERT_EQ(f.write(QByteArray(pageSize, char(0xA5))), pageSize);
    ASSERT_TRUE(f.seek(24));
    QByteArray counter = f.read(4);
    qToBigEndian(qFromBigEndian<quint32>(counter.constData()) + 1, counter.data());
    ASSERT_TRUE(f.seek(24));
    ASSERT_EQ(f.write(counter), 4);
}
