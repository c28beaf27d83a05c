/*
 * Turns a database's schema into sorted lines so that two files can be compared as plain lists of
 * text.
 */
#pragma once

#include "db/sqlite_database.h"

#include <QStringList>

// The schema as text: per table its columns (name, declared type, not null,
// default, key position) and its unique keys, then the views; sorted, so two
// files compare line by line.
inline QStringList schemaDump(SqliteDatabase &db)
{
    QStringList lines;
    // "_" is a LIKE wildcard, so it is escaped to skip only SQLite's own "sqlite_" tables.
    const auto tables = db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                 "ESCAPE '\\' ORDER BY name");
    for (const SqliteRow &t : tables) {
        const QString table = t.textValue("name").value();
        QStringList cols;
        for (const SqliteRow &c :
            db.query("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", { table })) {
            // The declared type is lower-cased, so a change of letter case alone never shows as a
            // difference.
            QString line = c.textValue("name").value() + " " + c.textValue("type").value().toLower();
            if (c.intValue("notnull") == 1)
                line += " not null";
            if (!c.isNull("dflt_value"))
                line += " default " + c.textValue("dflt_value").value();
            // pk is 0 for columns outside the primary key, otherwise the column's position in it,
            // e.g. pk2 for the second column of a two-column key.
            if (c.intValue("pk").value() > 0)
                line += " pk" + QString::number(c.intValue("pk").value());
            cols << line;
        }
        QStringList uniques;
        for (const SqliteRow &ix :
            db.query("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 AND origin = 'u'", { table })) {
            QStringList keyCols;
            for (const SqliteRow &ic :
                db.query("SELECT name FROM pragma_index_info(?) ORDER BY seqno", { ix.textValue("name").value() }))
                keyCols << ic.textValue("name").value();
            uniques << "unique(" + keyCols.join(", ") + ")";
        }
        // Sorted, so the order the indexes are listed in does not matter; the columns keep their
        // declared order.
        uniques.sort();
        lines << table + ": " + cols.join(", ") + (uniques.isEmpty() ? QString() : "; " + uniques.join("; "));
    }
    for (const SqliteRow &v : db.query("SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY name"))
        lines << "view " + v.textValue("name").value();
    return lines;
}
