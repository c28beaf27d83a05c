#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// An endless circular progress indicator in one colour, centred in a box of
// the given size.
class MyCircularProgressIndicator : public QWidget
{
    Q_OBJECT

public:
    MyCircularProgressIndicator(double width, double height, const QColor &colour, QWidget *parent = nullptr);

    QColor colour() const { return m_colour; }
    QSize sizeHint() const override { return m_size; }
    // Turning while on show only: a hidden one asks for no frames.
    bool turning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QSize m_size;
    QColor m_colour;
    QVariantAnimation *m_turn = nullptr;
    qreal m_angle = 0;
};
