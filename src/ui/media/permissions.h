#pragma once

#include <QCoroTask>

enum class Permission { cameraPermission, photoLibraryPermission };

// On this desktop build the photo library is the file system, which the
// user can always browse; camera capture is not available, so its
// permission is never granted.
QCoro::Task<bool> getPermissionStatus(Permission permission);
// Nothing to ask on the desktop; completes at once.
QCoro::Task<void> requestPermission(Permission permission);
