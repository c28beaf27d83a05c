#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <optional>

// How a picture is scaled into the box it is shown in; never enlarged.
enum class ImageFit {
    inside, // the whole picture fits the box
    cover,  // the picture covers the box (its caller crops what is outside)
};

// The most a picture may weigh, as sent or as counted while it arrives.
constexpr qint64 kNetworkImageMaxBytes = 16 * 1024 * 1024;
// The most pixels a picture may have, as its header gives them.
constexpr qint64 kNetworkImageMaxPixels = 24 * 1000 * 1000;

// The limits of every picture the kiosk shows or takes (a downloaded one, a
// picked photo): at most kNetworkImageMaxBytes, and a header that claims at
// most kNetworkImageMaxPixels. False as well for bytes that are no picture.
bool pictureWithinLimits(const QByteArray &bytes);

// A picture decoded at the size it is shown in `box` (in pixels), or a null
// image when it is over the limits of pictureWithinLimits or no picture.
// Takes long on a large picture: for a pool thread.
QImage decodeBoundedImage(const QByteArray &bytes, QSize box, ImageFit fit);

// A picture from a web address (http and https only), through a disk cache
// and the pixmap cache, decoded on a pool thread at the size it is shown
// (`box` in points, times the screen's pixel ratio), so the cache holds that
// size only. A null pixmap when the address is not http(s), the request
// fails, the answer or the picture is over its cap, or the data is no
// picture; failures are printed only. An answer is counted as it arrives and
// never held beyond its cap, and a refused one is taken out of the disk cache.
// A second load of the same address and size while one runs waits for that one.
QCoro::Task<QPixmap> loadNetworkImage(QString address, QSize box, ImageFit fit = ImageFit::inside);
// Makes the loader ready for its first picture on a pool thread: the disk
// cache learns its size (a walk of its folder) and the decoder is loaded, so
// neither falls on the GUI thread within the first check-in. Called when a
// page opens that shows photos soon after; later calls do nothing.
void prepareNetworkImages();
// The same picture already decoded for `box` and held by the pixmap cache;
// none when it has not been loaded (or has left the cache).
std::optional<QPixmap> cachedNetworkImage(const QString &address, QSize box, ImageFit fit = ImageFit::inside);
