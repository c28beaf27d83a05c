#pragma once

#include "db/data_guard.h"
#include "db/database_error.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTime>
#include <optional>

// What a page says after the data guard ran: one sentence, the same on every
// path that empties, drops or moves the device's data.
namespace KeptCopyTexts {
// Rows waiting for upload were kept in a copy before the data went.
inline QString kept(const QString &copyPath)
{
    return QStringLiteral("Records not yet sent were kept in a copy of this device's data: %1")
        .arg(QFileInfo(copyPath).fileName());
}
// The same for what the guard did; a file found damaged was kept whole, and is said to be damaged.
inline QString kept(const GuardOutcome &outcome)
{
    if (outcome.damage.isEmpty())
        return kept(outcome.keptPath);
    return QStringLiteral("This device's data was found damaged, so all of it was kept in a copy: %1")
        .arg(QFileInfo(outcome.keptPath).fileName());
}
// A file that could not be used was moved aside whole: what it was, where it
// is, and that what waited in it stays there.
inline QString movedAside(const QString &keptPath, DatabaseTrouble trouble)
{
    const QFileInfo kept(keptPath);
    return QStringLiteral("The %1file was kept aside, unchanged, as %2 in %3; records in it that were not yet sent "
                          "will not be sent from this device.")
        .arg(trouble == DatabaseTrouble::damaged ? QStringLiteral("damaged ") : QString(), kept.fileName(),
            QDir::toNativeSeparators(kept.absolutePath()));
}
// The copy failed, so the step was not taken.
inline const QString kNotKept
    = QStringLiteral("Records not yet sent could not be kept in a copy, so nothing has been deleted.");
// The same, with the words of what happened to the copy where they are known
// (a full disk, a folder that takes no new file).
inline QString notKept(DatabaseTrouble trouble)
{
    if (trouble != DatabaseTrouble::diskFull && trouble != DatabaseTrouble::notWritable)
        return kNotKept;
    return QStringLiteral("Records not yet sent could not be kept in a copy (%1), so nothing has been deleted.")
        .arg(trouble == DatabaseTrouble::diskFull ? QStringLiteral("the disk is full")
                                                  : QStringLiteral("it cannot be written beside the file"));
}
// The reason a page gives for a step that would have destroyed rows it could not keep.
inline QString notKeptReason(const QString &why)
{
    return kNotKept + QLatin1Char('\n') + why;
}

// Why the data could not be changed, in a few words.
inline QString troubleWords(DatabaseTrouble trouble)
{
    switch (trouble) {
    case DatabaseTrouble::inUse:
        return QStringLiteral("another program is using the file");
    case DatabaseTrouble::damaged:
        return QStringLiteral("the file is damaged");
    case DatabaseTrouble::diskFull:
        return QStringLiteral("the disk is full");
    case DatabaseTrouble::notWritable:
        return QStringLiteral("the file cannot be written");
    case DatabaseTrouble::unknownVersion:
        return QStringLiteral("the file is of another version");
    case DatabaseTrouble::other:
        break;
    }
    return QStringLiteral("the file cannot be changed");
}

// The sign-in page could not empty the device: nothing was reset, and nobody
// signs in until it is done; `nextTry`, when it is known, is when that is tried again.
inline QString notEmptied(DatabaseTrouble trouble, bool copyFailed, std::optional<QTime> nextTry = std::nullopt)
{
    const QString blocked = nextTry
        ? QStringLiteral("Nobody can sign in until this device's data is emptied; that is tried again by itself at %1.")
              .arg(nextTry->toString(QStringLiteral("HH:mm:ss")))
        : QStringLiteral("Nobody can sign in until this device's data is emptied; that is tried again by itself.");
    if (copyFailed)
        return notKept(trouble) + QLatin1Char(' ') + blocked;
    return QStringLiteral("This device's data could not be emptied (%1), so nothing has been deleted. ")
               .arg(troubleWords(trouble))
        + blocked;
}

// What the page shows for a file the kiosk cannot use.
struct ProblemTexts
{
    QString title;
    QString explanation;
    QString keepAside; // the button
};
inline ProblemTexts problemTexts(DatabaseTrouble trouble)
{
    const QString again = QStringLiteral(
        "It can be kept aside, unchanged, and the kiosk started again with new data: sign in, and the school is "
        "downloaded again.");
    const QString keepAside = QStringLiteral("Keep the file aside and start again");
    switch (trouble) {
    case DatabaseTrouble::damaged:
        return { QStringLiteral("The local data could not be opened"),
            QStringLiteral("The file that holds this device's school data is damaged. ") + again,
            QStringLiteral("Keep the damaged file aside and start again") };
    case DatabaseTrouble::diskFull:
        return { QStringLiteral("The disk is full"),
            QStringLiteral("The disk that holds this device's school data is full, so nothing can be saved; the data "
                           "itself is not damaged. Free some space and start the kiosk again. Or: ")
                + again,
            keepAside };
    case DatabaseTrouble::notWritable:
        return { QStringLiteral("The local data cannot be written"),
            QStringLiteral("The file that holds this device's school data, or its folder, takes no changes; the data "
                           "itself is not damaged. Make it writable and start the kiosk again. Or: ")
                + again,
            keepAside };
    case DatabaseTrouble::unknownVersion:
        return { QStringLiteral("The local data is of another version"),
            QStringLiteral("The file that holds this device's school data was written by another version of the "
                           "kiosk and lacks what this one needs; it is not damaged. ")
                + again,
            keepAside };
    case DatabaseTrouble::inUse:
    case DatabaseTrouble::other:
        break;
    }
    return { QStringLiteral("The local data could not be opened"),
        QStringLiteral("The file that holds this device's school data cannot be used. ") + again, keepAside };
}
}
