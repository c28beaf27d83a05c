/*
 * Implements the system MediaPicker: a file dialog for pictures or videos, and the camera dialog
 * from camera_capture for pictures.
 */
#include "ui/media/media_picker.h"

#include "ui/media/camera_capture.h"
#include "ui/tessel/await_dialog.h"

#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

MediaPicker::~MediaPicker() = default;

QCoro::Task<QString> MediaPicker::pickFile(QWidget *context, bool isVideo)
{
    // Held by QPointer because the dialog may be destroyed while awaited; a destroyed dialog
    // counts as cancelled.
    QPointer<QFileDialog> dialog
        = new QFileDialog(context, isVideo ? QStringLiteral("Choose a video") : QStringLiteral("Choose a picture"));
    dialog->setObjectName(QStringLiteral("MediaFileDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Opens in the user's pictures folder, for videos too.
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->setNameFilter(isVideo ? QStringLiteral("Videos (*.mp4 *.MP4)")
                                  : QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.PNG *.JPG *.JPEG *.GIF)"));
    const int result = co_await openAndAwait(dialog);
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return QString();
    // ExistingFile mode allows one file, so the first selected is the pick.
    co_return dialog->selectedFiles().constFirst();
}

bool MediaPicker::hasCamera()
{
    return cameraAvailable();
}

QCoro::Task<QString> MediaPicker::takePicture(QWidget *context)
{
    QCoro::Task<QString> taking = capturePictureToFile(context);
    co_return co_await taking;
}

std::shared_ptr<MediaPicker> MediaPicker::system()
{
    // One instance for the process, built on the first call and shared by every caller.
    static const std::shared_ptr<MediaPicker> picker = std::make_shared<MediaPicker>();
    return picker;
}
