#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

class QWidget;

// Whether Qt Multimedia finds a camera on this device.
bool cameraAvailable();

// Takes one picture with the camera (the rear one preferred) in a dialog
// with a viewfinder; the picture is saved as a low-quality JPEG in the
// temporary folder. The saved file's path, or an empty text when the user
// cancelled or no picture could be taken.
QCoro::Task<QString> capturePictureToFile(QWidget *context);

// Tests stand in for the camera: the hook returns the path of the picture
// taken, or an empty text for "cancelled". An empty function restores the camera.
using CameraHook = std::function<QString(QWidget *context)>;
void setCameraHook(CameraHook hook);
bool cameraHookInstalled();
