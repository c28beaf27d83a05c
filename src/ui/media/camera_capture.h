#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// Whether Qt Multimedia finds a camera on this device.
bool cameraAvailable();

// Takes one picture with the camera (the rear one preferred) in a dialog
// with a viewfinder; the picture is saved as a low-quality JPEG in the
// temporary folder. The saved file's path, or an empty text when the user
// cancelled or no picture could be taken.
QCoro::Task<QString> capturePictureToFile(QWidget *context);
