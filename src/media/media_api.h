#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QDialog;
class QLabel;
class QObject;
class QPushButton;
class QWidget;

// What the media module (loaded at run time, see ui/media/media_module.h)
// offers: plain functions over Qt's own classes, so that nothing of the
// executable is needed by the module, nor of Qt Multimedia by the executable.
struct MediaApi
{
    int version;
    QObject *(*newSound)(QObject *parent);
    bool (*soundLoading)(const QObject *sound);
    bool (*soundPlaying)(const QObject *sound);
    void (*playSound)(QObject *sound, const QUrl &source, bool reload);
    void (*stopSound)(QObject *sound);
    void (*onPlayingChanged)(QObject *sound, QObject *context, std::function<void()> changed);
    bool (*cameraAvailable)();
    QWidget *(*attachCamera)(QDialog *dialog, QLabel *status, QPushButton *take,
        std::function<QString()> fileForPicture, std::function<void(const QString &)> saved);
};

inline constexpr int kMediaApiVersion = 1;
// The one symbol the module exports.
inline constexpr const char *kMediaApiSymbol = "rostela_media_api";
