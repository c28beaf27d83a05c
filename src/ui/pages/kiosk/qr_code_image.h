#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

// The modules of one QR code (ISO/IEC 18004): error correction L, the
// smallest version that holds the data, the data taken as bytes.
struct QrMatrix
{
    int width = 0;          // modules per side; 0 when nothing could be encoded
    QList<bool> dark;       // row by row
    bool isNull() const { return width == 0; }
    bool isDark(int x, int y) const { return dark[y * width + x]; }
};

QrMatrix encodeQrCode(const QByteArray &data);
// The code drawn in `colour` on a transparent square of `side` pixels, with a
// quiet zone; a null matrix gives a transparent square.
QImage renderQrCode(const QrMatrix &matrix, int side, const QColor &colour);

// A QR code of a text (its UTF-8 bytes) in a square of fixed side, without the
// text under it. When the text cannot be encoded the square stays empty.
class QrCodeView : public QWidget
{
    Q_OBJECT

public:
    QrCodeView(const QString &payload, int side, const QColor &colour, QWidget *parent = nullptr);

    // The bytes handed to the encoder.
    const QByteArray &encodedBytes() const { return m_bytes; }
    const QrMatrix &matrix() const { return m_matrix; }
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QByteArray m_bytes;
    QrMatrix m_matrix;
    QImage m_image;
};
