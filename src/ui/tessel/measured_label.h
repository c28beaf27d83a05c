#pragma once

#include <QLabel>
#include <QRectF>
#include <QSize>
#include <QString>

class QColor;
class QFont;
class QPainter;
struct TextKey;

// Draws `text` in `box` as QPainter::drawText does. The second time a text is
// drawn alike (font, colour, flags, box size and its place within a pixel,
// pixel ratio) it is kept as a picture, shared by the whole process and drawn
// from then on: a caption on every page built is shaped twice, not at every
// paint, and a name shown once costs nothing more.
void drawKeptText(QPainter &painter, const QRectF &box, int flags, const QString &text, const QFont &font,
    const QColor &colour, qreal pixelRatio);

// A label whose plain text is measured and drawn from tables the whole
// process shares: the captions, session names and times a page shows at
// every scan are laid out once per text, font and box rather than on every
// page built and every paint. Anything else (rich text, a picture, a frame,
// selectable text) is QLabel's own. It measures and draws what QLabel does.
class MeasuredLabel : public QLabel
{
    Q_OBJECT

public:
    explicit MeasuredLabel(const QString &text = QString(), QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Whether the text is plain and drawn as QLabel draws it without a frame,
    // margin or indent: what the tables answer for.
    bool simplePlainText() const;
    enum class Measure { size, least, height };
    TextKey measureKey(Measure measure, int width) const;
};
