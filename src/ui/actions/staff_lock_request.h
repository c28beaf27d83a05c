#pragma once

class VarnFooterWidget;

// Opens the staff lock (navBioPin) on each of the footer's lock requests; the
// footer counts the lock as running until it has closed. Returns `footer`.
VarnFooterWidget *openStaffLockOnRequest(VarnFooterWidget *footer);
