#include "ui/pages/kiosk/qr_code_image.h"

#include <QPainter>
#include <qrencode.h>

QrMatrix encodeQrCode(const QByteArray &data)
{
    QrMatrix out;
    // Version 0 asks for the smallest that holds the data; the byte hint keeps
    // every character as it is (case included).
    QRcode *code = QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code)
        return out; // too long, or not encodable
    out.width = code->width;
    out.dark.reserve(code->width * code->width);
    for (int i = 0; i < code->width * code->width; ++i)
        out.dark.append((code->data[i] & 1) != 0);
    QRcode_free(code);
    return out;
}

QImage renderQrCode(const QrMatrix &matrix, int side, const QColor &colour)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (matrix.isNull())
        return img;
    // Whole pixels per module and a quiet zone of four modules, where room allows.
    const int module = qMax(1, side / (matrix.width + 8));
    const int offset = (side - module * matrix.width) / 2;
    QPainter p(&img);
    for (int y = 0; y < matrix.width; ++y)
        for (int x = 0; x < matrix.width; ++x)
            if (matrix.isDark(x, y))
                p.fillRect(offset + x * module, offset + y * module, module, module, colour);
    return img;
}

QrCodeView::QrCodeView(const QString &payload, int side, const QColor &colour, QWidget *parent)
    : QWidget(parent), m_bytes(payload.toUtf8())
{
    setObjectName(QStringLiteral("QrCodeView"));
    setFixedSize(side, side);
    // Bytes with a NUL inside cannot travel as the encoder's text.
    if (!m_bytes.contains('\0'))
        m_matrix = encodeQrCode(m_bytes);
    m_image = renderQrCode(m_matrix, side, colour);
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}
