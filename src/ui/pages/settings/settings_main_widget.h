#pragma once

#include "ui/pages/settings/settings_main_model.h"

#include <QCoroTask>
#include <QWidget>

class QBoxLayout;
class SettingsSwitch;

// The settings menu (route "SettingsMain"): three switches that change the
// settings record at once and six rows that lead on. Object names: the
// switches SettingsPersonImage, SettingsScreenAwake, SettingsBiometricAuth;
// the rows "SettingsRow_<route>" ("SettingsRow_PIN" for the PIN change) and
// their arrow buttons "SettingsArrow_<route>"; the biometric question
// BiometricAuthDialog.
class SettingsMainWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsMainWidget(QWidget *parent = nullptr);
    ~SettingsMainWidget() override;

    SettingsMainModel *model() const { return m_model.get(); }

    // The routes of the navigation rows, top to bottom.
    static QStringList rowRoutes();

private:
    void refresh();
    SettingsSwitch *addSwitchRow(
        QBoxLayout *column, const QString &name, const QString &label, const QString &description);
    void addNavigationRow(
        QBoxLayout *column, const QString &route, const QString &label, const QString &description, bool arrowButton);
    void open(const QString &route);
    QCoro::Task<void> screenAwakeChanged(bool on);
    QCoro::Task<void> biometricAuthChanged(bool on);
    QCoro::Task<void> changePin();
    // A second request while one runs is ignored.
    QCoro::Task<void> logOutOnce();

    TesselModelHandle<SettingsMainModel> m_model;
    SettingsSwitch *m_personImage = nullptr;
    SettingsSwitch *m_screenAwake = nullptr;
    SettingsSwitch *m_biometricAuth = nullptr;
    bool m_pinChanging = false;
    bool m_loggingOut = false;
};
