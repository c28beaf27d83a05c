#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

class QWidget;

// Where a picked file comes from: the desktop's file selector and the camera.
// Each page that picks holds one, the system's unless it is given another
// (tests give their own, which answer at once).
class MediaPicker
{
public:
    virtual ~MediaPicker();

    // The path of the file picked with the file selector (pictures or, with
    // `isVideo`, videos); an empty text when the user cancelled.
    virtual QCoro::Task<QString> pickFile(QWidget *context, bool isVideo);
    // Whether a camera is there to take a picture.
    virtual bool hasCamera();
    // The path of the picture taken with the camera; an empty text when the
    // user cancelled or no picture could be taken.
    virtual QCoro::Task<QString> takePicture(QWidget *context);

    // The system's: the file selector and the camera Qt Multimedia finds.
    static std::shared_ptr<MediaPicker> system();
};
