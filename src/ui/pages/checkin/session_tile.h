#pragma once

#include "db/rows/checkin_rows.h"

#include <QAbstractButton>
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class ShrinkLabel;
class QMoveEvent;
class QPaintEvent;
class QResizeEvent;

// A column of a session row as "Profile" reads it: NULL reads as 0.
qint64 sessionRowInt(const QryProfileRow &row, const char *column);

// One session of the list: its status colour, "FULL!" and the name, the time.
class SessionTile : public QAbstractButton
{
    Q_OBJECT

public:
    SessionTile(const QryProfileRow &row, QWidget *parent = nullptr);
    // A tile without its session yet (made ahead), given it by setRow.
    explicit SessionTile(QWidget *parent = nullptr);
    void setRow(const QryProfileRow &row);

    qint64 sessionId() const { return m_sessionId; }
    const QryProfileRow &row() const { return m_row; }
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);
    QString nameText() const;
    QString timeText() const;

    // The room around a tile that its shadow takes (drawn by the list under
    // the tiles, not by an effect that renders the tile twice).
    static constexpr int kShadowRoom = 6;

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void shadowMoved(const QRect &was);

    QryProfileRow m_row;
    qint64 m_sessionId = 0;
    QColor m_colour;
    ShrinkLabel *m_name = nullptr;
    QLabel *m_time = nullptr;
};

// The column the tiles stand in: it draws their shadows under them.
class SessionColumn : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
