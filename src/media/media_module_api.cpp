// The media module: Qt Multimedia's sound effect and camera behind the plain
// functions of MediaApi. Loaded at run time by ui/media/media_module.cpp.
#include "media/media_api.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDialog>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QSoundEffect>
#include <QVideoWidget>
#include <QtGlobal>

namespace {

QSoundEffect *effect(QObject *sound)
{
    // qobject_cast gives null for a null pointer or for any object that is not a QSoundEffect, so
    // each function below then does nothing or answers false.
    return qobject_cast<QSoundEffect *>(sound);
}

const QSoundEffect *effect(const QObject *sound)
{
    return qobject_cast<const QSoundEffect *>(sound);
}

QObject *newSound(QObject *parent)
{
    return new QSoundEffect(parent);
}

bool soundLoading(const QObject *sound)
{
    const QSoundEffect *e = effect(sound);
    // Only the Loading status counts; a sound that is ready, in error or without a source answers
    // false.
    return e && e->status() == QSoundEffect::Loading;
}

bool soundPlaying(const QObject *sound)
{
    const QSoundEffect *e = effect(sound);
    return e && e->isPlaying();
}

void playSound(QObject *sound, const QUrl &source, bool reload)
{
    QSoundEffect *e = effect(sound);
    if (!e)
        return;
    // A sound that is playing is stopped first, so play starts it again from the beginning.
    if (e->isPlaying())
        e->stop();
    e->setVolume(1.0);
    if (reload)
        e->setSource(QUrl());
    // An unchanged URL is not set again, so a repeat play without reload uses the sound already
    // loaded.
    if (e->source() != source)
        e->setSource(source);
    e->play();
}

void stopSound(QObject *sound)
{
    if (QSoundEffect *e = effect(sound))
        e->stop();
}

void onPlayingChanged(QObject *sound, QObject *context, std::function<void()> changed)
{
    if (QSoundEffect *e = effect(sound))
        QObject::connect(e, &QSoundEffect::playingChanged, context, std::move(changed));
}

bool cameraAvailable()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

QCameraDevice preferredCamera()
{
    // The first back-facing camera wins; otherwise the system default, which may be null.
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice &c : cameras)
        if (c.position() == QCameraDevice::BackFace)
            return c;
    return QMediaDevices::defaultVideoInput();
}

// Without a device the multimedia backend would fall back to a test pattern
// (and could deadlock tearing it down), so none is built then.
QWidget *attachCamera(QDialog *dialog, QLabel *status, QPushButton *take, std::function<QString()> fileForPicture,
    std::function<void(const QString &)> saved)
{
    const QCameraDevice device = preferredCamera();
    if (device.isNull())
        return nullptr;
    // Every multimedia object is parented to the dialog and is destroyed with it.
    auto *camera = new QCamera(device, dialog);
    auto *capture = new QImageCapture(dialog);
    capture->setFileFormat(QImageCapture::JPEG);
    capture->setQuality(QImageCapture::VeryLowQuality); // the picker's quality 15 of 100
    auto *session = new QMediaCaptureSession(dialog);
    auto *viewfinder = new QVideoWidget(dialog);
    viewfinder->setMinimumSize(480, 360);
    session->setCamera(camera);
    session->setImageCapture(capture);
    session->setVideoOutput(viewfinder);

    // The take button follows the capture's readiness, on and off.
    QObject::connect(capture, &QImageCapture::readyForCaptureChanged, take, &QPushButton::setEnabled);
    QObject::connect(take, &QPushButton::clicked, dialog, [capture, take, fileForPicture] {
        // Disabled on click so a second capture cannot start while one is running; readiness or
        // the error handler enables it again.
        take->setEnabled(false);
        capture->captureToFile(fileForPicture());
    });
    QObject::connect(capture, &QImageCapture::imageSaved, dialog,
        [saved](int, const QString &fileName) { saved(fileName); });
    QObject::connect(capture, &QImageCapture::errorOccurred, dialog,
        [status, take, capture](int, QImageCapture::Error, const QString &message) {
            status->setText(QStringLiteral("The picture could not be taken: ") + message);
            // After a failure the button matches whether the capture is ready now.
            take->setEnabled(capture->isReadyForCapture());
        });
    QObject::connect(camera, &QCamera::errorOccurred, dialog, [status](QCamera::Error, const QString &message) {
        status->setText(QStringLiteral("The camera could not be started: ") + message);
    });
    camera->start();
    return viewfinder;
}

// Fields in MediaApi's declared order: the version, then the eight function pointers.
const MediaApi kApi { kMediaApiVersion, newSound, soundLoading, soundPlaying, playSound, stopSound,
    onPlayingChanged, cameraAvailable, attachCamera };

} // namespace

// extern "C" keeps the name unmangled so the loader can find it by kMediaApiSymbol; the table it
// returns lives as long as the module stays loaded.
extern "C" Q_DECL_EXPORT const MediaApi *rostela_media_api()
{
    return &kApi;
}
