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
    // True while the lock opened by a double tap is up; no request meanwhile.
    bool lockRunning() const { return m_lockRunning; }
    // Set by whoever opened the lock, until it has closed.
    void setLockRunning(bool on) { m_lockRunning = on; }

signals:
    // A double tap while no lock is up.
    void lockRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TesselModelHandle<VarnFooterModel> m_model;
    bool m_lockRunning = false;
};
