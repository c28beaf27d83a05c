#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>

// One result row: the columns in select order with their SQLite values
// (qint64, double, QString, QByteArray, or a null QVariant for NULL).
class SqliteRow
{
public:
    using Column = QPair<QString, QVariant>;

    SqliteRow() = default;
    explicit SqliteRow(QList<Column> data) : m_data(std::move(data)) { }
    virtual ~SqliteRow() = default;

    const QList<Column> &data() const { return m_data; }
    bool contains(const QString &column) const;
    // The raw value; a null QVariant for NULL or a column the row lacks.
    QVariant value(const QString &column) const;
    bool isNull(const QString &column) const { return value(column).isNull(); }

    // Typed readers: NULL (or a missing column) gives nullopt; a value of
    // another SQLite type throws std::runtime_error naming the column.
    std::optional<qint64> intValue(const QString &column) const;
    std::optional<double> doubleValue(const QString &column) const;
    std::optional<QString> textValue(const QString &column) const;

protected:
    QList<Column> m_data;
};

Q_DECLARE_METATYPE(SqliteRow)
