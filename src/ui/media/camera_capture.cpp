/*
 * Shows a camera dialog and completes with the path of the picture taken. The camera module puts a
 * viewfinder into the dialog and takes over its status line and Take Picture button. Its save
 * callback records the file name and accepts the dialog, and the coroutine returns that name only
 * on acceptance.
 */
#include "ui/media/camera_capture.h"
#include "ui/tessel/await_dialog.h"

#include "core/clock.h"
#include "ui/media/media_module.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_dialog.h"

#include <QCoroSignal>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

bool cameraAvailable()
{
    return media_module::cameraAvailable();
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
    // Starts disabled; the button is handed to the camera module together with the dialog.
    take->setEnabled(false);

    // Shared between the save callback, which the module keeps, and this coroutine, which reads it
    // after the dialog closes.
    auto saved = std::make_shared<QString>();
    QWidget *viewfinder = media_module::attachCamera(
        dialog, status, take,
        [] {
            // Milliseconds times 1000, so the name always ends in 000: a clock reading of 1234 ms
            // gives camera_1234000.jpg.
            const qint64 micros = Clock::instance().nowUtc().toMSecsSinceEpoch() * 1000;
            return QDir::temp().filePath(QStringLiteral("camera_%1.jpg").arg(micros));
        },
        [saved, dialog = QPointer<TesselDialog>(dialog)](const QString &fileName) {
            *saved = fileName;
            if (dialog)
                dialog->accept();
        });
    if (viewfinder)
        column->insertWidget(0, viewfinder, 1);
    else
        status->setText(QStringLiteral("No camera was found on this device."));
    const int result = co_await openAndAwait(dialog);
    // Cancel rejects the dialog, so only a saved picture, which accepts it, yields a path.
    co_return result == QDialog::Accepted ? QString(*saved) : QString();
}
