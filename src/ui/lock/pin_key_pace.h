#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The keys typed on the PIN pad, told apart by their pace (ScanPace): a
// burst, the Enter or Tab that ends it included, that holds a key that is no
// digit, ends with Enter or Tab, or holds more digits than the PIN is a scan,
// judged over the whole code, and never part of a PIN. Any other burst is a
// person's digits; a key alone that is no digit is dropped.
class PinKeyPace : public QObject
{
    Q_OBJECT

public:
    // `pinDigits`: the number of digits of the PIN the pad asks for.
    explicit PinKeyPace(int pinDigits, QObject *parent = nullptr);

    // A key with its text (empty for Enter and Tab) and the time it was typed;
    // `ends` for Enter and Tab.
    void key(const QString &text, bool ends, quint64 typedAt);
    // Ends the burst now, as if the quiet time had passed (a control key came).
    void settle();
    // Forgets the burst: nothing of it goes anywhere (the pad closes).
    void clear();

signals:
    // A person's digits, for the PIN.
    void digitsTyped(const QString &digits);
    // A whole code, without its Enter or Tab.
    void scanTyped(const QString &code);
    // A key alone that is no digit.
    void dropped();

private:
    void reset();

    int m_pinDigits;
    QTimer m_quiet;
    QString m_burst;
    int m_keys = 0; // in the burst, an ending key included
    quint64 m_lastAt = 0;
};
