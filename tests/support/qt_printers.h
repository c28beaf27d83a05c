/*
 * Each overload writes one Qt type to gtest's stream: strings quoted, lists bracketed and
 * comma-joined, rectangles as position and size, variants as type name and text.
 */
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

// Qt values in failure messages as text, not as bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

// A rectangle at (10,20) sized 30 by 40 prints as "10,20 30x40".
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << (v.isNull() ? std::string("null") : std::string(v.typeName()) + " " + v.toString().toStdString());
}
