#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

// Keys as the platform hands them to the widget with the focus, each stamped
// with the moment it was typed on a clock of the test's own, so that a
// scanner's pace (a few ms a key) and a person's (a quarter of a second) are
// what the keys say, however busy the machine is.
class TimedKeys
{
public:
    static constexpr int kScannerGapMs = 2;
    static constexpr int kPersonGapMs = 250;

    // Types `keys` ('\n' is Enter, '\t' Tab), `gapMs` apart, starting `gapMs` after the last key.
    void type(const QString &keys, int gapMs)
    {
        for (QChar c : keys) {
            m_now += quint64(gapMs);
            if (c == QLatin1Char('\n'))
                click(Qt::Key_Return, QString());
            else if (c == QLatin1Char('\t'))
                click(Qt::Key_Tab, QStringLiteral("\t"));
            else
                click(QTest::asciiToKey(c.toLatin1()), QString(c));
        }
    }
    void scannerTypes(const QString &keys) { type(keys, kScannerGapMs); }
    void personTypes(const QString &keys) { type(keys, kPersonGapMs); }
    // Time passes without a key.
    void pause(int ms) { m_now += quint64(ms); }

private:
    void click(int key, const QString &text)
    {
        send(QEvent::KeyPress, key, text);
        send(QEvent::KeyRelease, key, text);
    }
    void send(QEvent::Type type, int key, const QString &text)
    {
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        if (!to)
            return;
        QKeyEvent e(type, key, Qt::NoModifier, text);
        e.setTimestamp(m_now);
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::sendEvent(to, &e);
    }

    quint64 m_now = 1'000'000;
};
