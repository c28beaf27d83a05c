#pragma once

#include "db/rows/admin_rows.h"

#include "ui/tessel/tessel_tap_frame.h"

#include <QColor>
#include <QStringList>
#include <QTimer>

class StudentImageModel;
class TesselTheme;

// A tile's border colour: prospect, cancelled, suspended, DD, else any other person.
QColor registerTileColour(const QryAdminAttendanceRow &row, const TesselTheme &theme);

// One person of the register: photo, name, status and tag icons. A tap
// (released on the tile, or Return or Space) and a hold of half a second (or
// the menu key) are the page's to act on.
class RegisterTile : public TesselTapFrame
{
    Q_OBJECT

public:
    // `theme` is the page's: the tile is built before it joins the page's window.
    RegisterTile(const QryAdminAttendanceRow &row, StudentImageModel *imageModel, const TesselTheme &theme,
        QWidget *parent = nullptr);

    // Replaces the tag place by one icon per tag colour.
    void showTags(const QStringList &colours);

    QColor border;
    QWidget *tags = nullptr;
    int statusIcons = 0;
    int tagCount = -1;

signals:
    void tapped(qint64 personId);
    void held(qint64 personId);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void whenTapped() override;
    void paintEvent(QPaintEvent *e) override;

private:
    qint64 m_personId;
    QColor m_background;
    QTimer m_hold;
    bool m_held = false;
};
