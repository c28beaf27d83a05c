#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QDialog;
class QLabel;
class QObject;
class QPushButton;
class QWidget;

// Qt Multimedia and the audio system's libraries it brings (some 15 of
// them) are loaded with the module that plays the sounds and runs the
// camera (src/media), when a sound or the camera is first wanted, or ahead
// of that once the interface has started: never before the first frame.
// Without the module there is no sound and no camera, and nothing fails.
namespace media_module {

// Starts loading the module on a thread of its own (once).
void loadAhead();
// Whether the module is there (it is loaded by the first call).
bool available();

// A sound effect (a QSoundEffect, owned by `parent`); null without the module.
QObject *newSound(QObject *parent);
// The effect's state.
bool soundLoading(const QObject *sound);
bool soundPlaying(const QObject *sound);
// Plays `source` from its beginning at full volume; with `reload` the file is
// loaded anew (a sound that is still loading starts once it is).
void playSound(QObject *sound, const QUrl &source, bool reload);
void stopSound(QObject *sound);
// Calls `changed` (in `context`'s thread) each time the effect starts or stops playing.
void onPlayingChanged(QObject *sound, QObject *context, std::function<void()> changed);

// Whether a camera is found on this device.
bool cameraAvailable();
// The viewfinder of the preferred camera (the rear one first) in `dialog`,
// wired to its status line and its button: a press saves the picture to the
// file `fileForPicture` names then, and `saved` is told that file once it is
// written. Null when no camera is found.
QWidget *attachCamera(QDialog *dialog, QLabel *status, QPushButton *take, std::function<QString()> fileForPicture,
    std::function<void(const QString &)> saved);

} // namespace media_module
