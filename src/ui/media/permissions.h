#pragma once

#include <QCoroTask>

enum class Permission { cameraPermission, photoLibraryPermission };

// The desktop asks the user for neither: the photo library is the file
// system, which the user can always browse, and a camera that Qt Multimedia
// finds can be used, so its permission counts as granted exactly when one is there.
QCoro::Task<bool> getPermissionStatus(Permission permission);
// Nothing to ask on the desktop; completes at once.
QCoro::Task<void> requestPermission(Permission permission);
