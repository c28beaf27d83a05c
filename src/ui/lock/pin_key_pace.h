#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The keys typed on the PIN pad, told apart by their pace. A keyboard-wedge
// scanner types a whole code within milliseconds and ends it with Enter; a
// person types a PIN a key at a time. A burst is a run of keys each stamped
// (by the platform, when it was typed) at most kScanPaceMs after the one
// before. A burst ended by Enter, or holding any key that is no digit, is a
// scan and never part of a PIN; any other burst is a person's digits.
class PinKeyPace : public QObject
{
    Q_OBJECT

public:
    static constexpr quint64 kScanPaceMs = 35;
    // A burst without Enter is over when no key follows for this long.
    static constexpr int kQuietMs = 120;

    explicit PinKeyPace(QObject *parent = nullptr);

    // A key with its text (empty for Enter) and the time it was typed.
    void key(const QString &text, bool enter, quint64 typedAt);
    // Ends the burst now, as if the quiet time had passed (a control key came).
    void settle();
    // Forgets the burst: nothing of it goes anywhere (the pad closes).
    void clear();

signals:
    // A person's digits, for the PIN.
    void digitsTyped(const QString &digits);
    // A whole code, without its Enter.
    void scanTyped(const QString &code);
    // Keys that are neither: no digits alone, and no Enter to end them.
    void dropped();

private:
    QTimer m_quiet;
    QString m_burst;
    bool m_digitsOnly = true;
    quint64 m_lastAt = 0;
};
