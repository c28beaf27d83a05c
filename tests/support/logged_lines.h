#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The log lines written from its making to its end, for what the product
// says it did (a scan dropped); they are kept, not printed. One at a time.
class LoggedLines
{
public:
    LoggedLines()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(keep);
    }
    ~LoggedLines() { qInstallMessageHandler(m_previous); }
    LoggedLines(const LoggedLines &) = delete;
    LoggedLines &operator=(const LoggedLines &) = delete;

    const QStringList &all() const { return lines(); }
    QStringList containing(const QString &part) const { return lines().filter(part); }

private:
    static QStringList &lines()
    {
        static QStringList kept;
        return kept;
    }
    static void keep(QtMsgType, const QMessageLogContext &, const QString &message) { lines().append(message); }

    QtMessageHandler m_previous = nullptr;
};
