#pragma once

class VarnFooterWidget;

// Opens the staff lock (navBioPin) on each of the footer's lock requests and
// tells the footer when it has closed. Returns `footer`.
VarnFooterWidget *openStaffLockOnRequest(VarnFooterWidget *footer);
