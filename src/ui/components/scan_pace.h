#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The pace that tells a keyboard-wedge scanner's keys from a person's, read
// from the time the platform stamped on each key. A scanner types a whole code
// a key every few to some 60 ms, ended by Enter, by Tab or by nothing; a
// person types a key at a time, 80 ms a key or slower, though two quick keys
// of a fast typist may come closer. A burst is a run of keys each stamped at
// most kScanPaceMs after the one before.
struct ScanPace
{
    static constexpr quint64 kScanPaceMs = 70;
    // A burst that no Enter or Tab ends is over when no key follows for this
    // long (wall time, well above a scanner's pace).
    static constexpr int kQuietMs = 200;
    // Text no key has touched for this long has been left: whoever typed it
    // has stopped (the scanner page shows its clear icon after as long).
    static constexpr quint64 kLeftMs = 2000;

    // Whether a key stamped `typedAt` continues the burst of the key stamped `before`.
    static constexpr bool sameBurst(quint64 before, quint64 typedAt) { return typedAt <= before + kScanPaceMs; }
    // Whether a key's text is something typed (not Enter, Tab, Backspace or a shortcut).
    static bool typesText(const QString &text);
};

// The keys of a code being typed, one after another: a scanner's burst is a
// code of its own, so text typed before it and left (no key for kLeftMs) is
// no part of it. The burst is known at its second key; a person's keys,
// however quick, join what was typed before them unless it was left.
class CodeKeys
{
public:
    // A key typing `text`, stamped `typedAt`, where `textBefore` tells whether
    // text stands already. When this key makes a burst begun on text left,
    // returns the burst's keys before this one: they alone are to stand before it.
    std::optional<QString> typed(const QString &text, quint64 typedAt, bool textBefore);
    // A key that types nothing (Enter, Backspace, an arrow): the next key starts a run of its own.
    void edited(quint64 typedAt);
    // The text was set without keys (a whole code, a cleared field): what stands counts as left.
    void set();
    // The text was set to the start of a burst, which the next key continues.
    void begun();

private:
    std::optional<quint64> m_lastAt;
    QString m_run; // the keys since the last pause
    bool m_onLeftText = false; // the run began on text left
    bool m_continues = false;
};
