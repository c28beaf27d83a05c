#pragma once

#include <QWidget>

class QLabel;

// The camera-scan view. This desktop build has no camera scanning, so it
// shows a notice whatever its parameters.
class MobileScan : public QWidget
{
    Q_OBJECT

public:
    MobileScan(double width, double height, qint64 locationId, QWidget *parent = nullptr);

    qint64 locationId() const { return m_locationId; }
    QString notice() const;

private:
    void restyle();

    qint64 m_locationId;
    QLabel *m_notice = nullptr;
};
