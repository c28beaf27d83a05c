#pragma once

#include "ui/tessel/tessel_model.h"

#include <QPixmap>
#include <QWidget>

class VarnFooterWidget;

class VarnFooterModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;
};

// The maker's banner `width` wide, scaled to fit, with corners of radius 4.
QPixmap varnBannerPixmap(int width, qreal dpr);

// The kiosk's footer banner and the staff's way out: a double tap asks for
// the PIN lock, which the page opens (openStaffLockOnRequest). A single tap
// does nothing; there is no tap or hover highlight.
class VarnFooterWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VarnFooterWidget(VarnFooterModel *provided = nullptr, QWidget *parent = nullptr);
    ~VarnFooterWidget() override;

    VarnFooterModel *model() const { return m_model.get(); }
    // True from an answered lock request until lockClosed(); no request meanwhile.
    bool lockRunning() const { return m_lockRunning; }

public slots:
    // The lock that answered the last request has closed.
    void lockClosed() { m_lockRunning = false; }

signals:
    // A double tap while no lock is up. When something listens, the footer
    // counts the lock as running until lockClosed().
    void lockRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TesselModelHandle<VarnFooterModel> m_model;
    bool m_lockRunning = false;
};
