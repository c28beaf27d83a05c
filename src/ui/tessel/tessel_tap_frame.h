#pragma once

#include <QFrame>
#include <functional>

// A frame that is a control of its own (a card, a tile, a row, a picture): a
// press released on it is a tap (a finger's drag never is: the kit's finger
// rule ends its press away from it), and so is Return or Space once Tab has
// reached it. Its children show what it is; it takes the tap for them all.
class TesselTapFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TesselTapFrame(QWidget *parent = nullptr);

    // What a tap does, if nothing else is told of it.
    std::function<void()> onTap;

signals:
    void tapped();

protected:
    // What its tap does: `onTap`, then tapped().
    virtual void whenTapped();

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_pressed = false;
};
