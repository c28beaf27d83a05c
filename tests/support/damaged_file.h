#pragma once

// A database file damaged the way a failing disk or another program could
// damage it, for the tests of what the kiosk does when it meets that.

#include "db/sqlite_database.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <string>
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

// `table`'s index of rows waiting for upload loses the writes made to it
// between `before` and `after`, as a disk that drops a write would: the
// index's page as it stood once `before` had run is written back over it
// once `after` has. The table keeps every change.
inline void loseIndexWrites(const QString &path, const char *table, const std::string &before, const std::string &after)
{
    const QString index = QStringLiteral("ixWaiting") + QString::fromLatin1(table);
    qint64 root = 0;
    qint64 pageSize = 0;
    {
        auto db = SqliteDatabase::open(path);
        root = db->scalar("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND name = ?", { index })
                   .toLongLong();
        pageSize = db->scalar("PRAGMA page_size").toLongLong();
        if (!before.empty())
            db->executeScript(before);
    }
    ASSERT_GT(root, 1) << index.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((root - 1) * pageSize));
    const QByteArray earlier = f.read(pageSize);
    // A leaf of an index: the whole index is this page, so nothing else points at what it held.
    ASSERT_EQ(earlier.size(), pageSize);
    ASSERT_EQ(quint8(earlier.at(0)), 0x0A) << "the index is more than one page";
    f.close();
    SqliteDatabase::open(path)->executeScript(after);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((root - 1) * pageSize));
    ASSERT_EQ(f.write(earlier), pageSize);
    ASSERT_TRUE(f.seek(24));
    QByteArray counter = f.read(4);
    qToBigEndian(qFromBigEndian<quint32>(counter.constData()) + 1, counter.data());
    ASSERT_TRUE(f.seek(24));
    ASSERT_EQ(f.write(counter), 4);
}

// `table`'s index of waiting rows loses the writes that put its waiting rows
// in it: its page as it was while none of them waited is written back. The
// table still holds every row; a count through the index finds none.
inline void loseWaitingRowsFromIndex(const QString &path, const char *table)
{
    const std::string name(table);
    // For a moment none of them waits: the index lets go of them.
    loseIndexWrites(path, table,
        "UPDATE " + name + " SET SyncComplete = SyncComplete + 1000 WHERE SyncComplete IN (0, 2)",
        "UPDATE " + name + " SET SyncComplete = SyncComplete - 1000 WHERE SyncComplete IN (1000, 1002)");
}

// `table`'s index of waiting rows loses the writes of an upload and a new
// row: its first waiting row was sent since and its first sent row waits
// again, but the index still holds the one and not the other. It counts as
// many rows as the table, and the wrong ones. The table needs a row of each.
inline void swapWaitingRowInIndex(const QString &path, const char *table)
{
    const std::string name(table);
    qint64 waiting = 0;
    qint64 sent = 0;
    {
        auto db = SqliteDatabase::open(path);
        waiting
            = db->scalar("SELECT min(rowid) FROM " + name + " NOT INDEXED WHERE SyncComplete IN (0, 2)").toLongLong();
        sent = db->scalar("SELECT min(rowid) FROM " + name + " NOT INDEXED WHERE SyncComplete = 1").toLongLong();
    }
    ASSERT_GT(waiting, 0) << "no waiting row in " << name;
    ASSERT_GT(sent, 0) << "no sent row in " << name;
    loseIndexWrites(path, table, {},
        "UPDATE " + name + " SET SyncComplete = 1 WHERE rowid = " + std::to_string(waiting) + "; UPDATE " + name
            + " SET SyncComplete = 0 WHERE rowid = " + std::to_string(sent));
}
