#pragma once

class FFParameters;
class QWidget;

// The pages of the kiosk's mode chooser, birth-date pickers, location QR code
// and registration results, built from their route parameters.
QWidget *buildSelfCheckInModes(const FFParameters &params);
QWidget *buildMonthPage(const FFParameters &params);
QWidget *buildDayPage(const FFParameters &params);
QWidget *buildSelectProfile(const FFParameters &params);
QWidget *buildQRCodeLocation(const FFParameters &params);
QWidget *buildQRCode(const FFParameters &params);
QWidget *buildSuccessRegistration(const FFParameters &params);
QWidget *buildFailedRegistration(const FFParameters &params);
