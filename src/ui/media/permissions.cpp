#include "ui/media/permissions.h"

QCoro::Task<bool> getPermissionStatus(Permission permission)
{
    co_return permission == Permission::photoLibraryPermission;
}

QCoro::Task<void> requestPermission(Permission)
{
    co_return;
}
