#include "ui/media/camera_capture.h"
#include "ui/tessel/await_dialog.h"

#include "core/clock.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_dialog.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCoroSignal>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <memory>

namespace {
QCameraDevice preferredCamera()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice &c : cameras)
        if (c.position() == QCameraDevice::BackFace)
            return c;
    return QMediaDevices::defaultVideoInput();
}
}

bool cameraAvailable()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

namespace {
// The viewfinder and the capture, wired to the dialog's status and button.
// Without a device the multimedia backend would fall back to a test pattern
// (and could deadlock tearing it down), so none is built then.
QWidget *attachCamera(const QCameraDevice &device, QDialog *dialog, QLabel *status, QPushButton *take,
                      std::shared_ptr<QString> saved)
{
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

    QObject::connect(capture, &QImageCapture::readyForCaptureChanged, take, &QPushButton::setEnabled);
    QObject::connect(take, &QPushButton::clicked, dialog, [capture, take] {
        take->setEnabled(false);
        const qint64 micros = Clock::instance().nowUtc().toMSecsSinceEpoch() * 1000;
        capture->captureToFile(QDir::temp().filePath(QStringLiteral("camera_%1.jpg").arg(micros)));
    });
    QObject::connect(capture, &QImageCapture::imageSaved, dialog, [saved, dialog](int, const QString &fileName) {
        *saved = fileName;
        dialog->accept();
    });
    QObject::connect(capture, &QImageCapture::errorOccurred, dialog,
                     [status, take, capture](int, QImageCapture::Error, const QString &message) {
                         status->setText(QStringLiteral("The picture could not be taken: ") + message);
                         take->setEnabled(capture->isReadyForCapture());
                     });
    QObject::connect(camera, &QCamera::errorOccurred, dialog, [status](QCamera::Error, const QString &message) {
        status->setText(QStringLiteral("The camera could not be started: ") + message);
    });
    camera->start();
    return viewfinder;
}
}

QCoro::Task<QString> capturePictureToFile(QWidget *context)
{
    QPointer<TesselDialog> dialog = new TesselDialog(context, QStringLiteral("Camera"));
    dialog->setObjectName(QStringLiteral("CameraCaptureDialog"));
    // Only its buttons close it: a tap beside it must not lose the picture.
    dialog->setBarrierDismissible(false);

    auto *status = new MessageLabel(QString(), dialog);
    status->setObjectName(QStringLiteral("CameraStatus"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(status);
    dialog->setBody(body);
    dialog->addButton(
        QStringLiteral("Cancel"), QDialog::Rejected, TesselDialog::ButtonLook::outlined, QStringLiteral("CameraCancel"));
    // Closes the dialog only once the picture is saved.
    QPushButton *take = dialog->addButton(
        QStringLiteral("Take Picture"), TesselDialog::keepOpen, TesselDialog::ButtonLook::filled, QStringLiteral("CameraTakePicture"));
    take->setEnabled(false);

    auto saved = std::make_shared<QString>();
    const QCameraDevice device = preferredCamera();
    if (device.isNull())
        status->setText(QStringLiteral("No camera was found on this device."));
    else
        column->insertWidget(0, attachCamera(device, dialog, status, take, saved), 1);
    const int result = co_await openAndAwait(dialog);
    co_return result == QDialog::Accepted ? QString(*saved) : QString();
}
