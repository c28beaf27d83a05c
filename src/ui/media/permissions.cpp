/*
 * Grants camera permission only when a camera is available, grants every other one, and asks
 * nothing.
 */
#include "ui/media/permissions.h"

#include "ui/media/camera_capture.h"

QCoro::Task<bool> getPermissionStatus(Permission permission)
{
    if (permission == Permission::cameraPermission)
        co_return cameraAvailable();
    co_return true;
}

QCoro::Task<void> requestPermission(Permission)
{
    co_return;
}
