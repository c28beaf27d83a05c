#pragma once

#include "ui/pages/main/home_model.h"

#include <QCoroTask>
#include <QWidget>

class FFButtonWidget;
class FirstShowOpening;
class IconBarWidget;
class QLabel;
class QVBoxLayout;
class ShimmerOverlay;

// The home page (route "Home"): the current school, the ways to the kiosk,
// the location QR code and the administration side, the footer's PIN lock.
// Object names: HomeVersionNotice, HomeSchoolName, HomeSchoolId, HomeLogoBox,
// HomeSelfCheckIn, HomeDisplayQRCode, HomeAdminMode.
class HomeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit HomeWidget(QWidget *parent = nullptr);
    ~HomeWidget() override;

    HomeModel *model() const { return m_model.get(); }
    bool openingDone() const;
    QWidget *versionNotice() const { return m_notice; }

signals:
    void openingFinished();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildVersionNotice();
    QWidget *buildSchool();
    QWidget *buildLogoBox();
    void addWaysOn(QVBoxLayout *body);
    void refresh();
    QCoro::Task<void> openWithLessons(bool forQrCode, QString route);

    TesselModelHandle<HomeModel> m_model;
    QWidget *m_notice = nullptr;
    ShimmerOverlay *m_noticeShimmer = nullptr;
    bool m_noticeShown = false;
    QLabel *m_name = nullptr;
    QLabel *m_id = nullptr;
    FirstShowOpening *m_opening = nullptr;
};
