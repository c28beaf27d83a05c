#pragma once

#include "ui/components/network_image.h"
#include "ui/media/media_picker.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

class QWidget;

enum class MediaSource { photoGallery, videoGallery, camera };

// One picked file.
struct SelectedFile
{
    QString storagePath; // ends in "<microseconds since epoch>.<extension>"
    QByteArray bytes;
    std::optional<double> height; // not filled
    std::optional<double> width; // not filled
    std::optional<QString> blurHash; // not filled
    QString originalFilename;
};

// The MIME types a picked file may have.
const QStringList &acceptedMimeTypes();

// The most a picked file may weigh (a picture's cap): one larger is refused
// before it is read, with pickedFileTooLargeText() in a snack bar.
constexpr qint64 kPickedFileMaxBytes = kNetworkImageMaxBytes;
class PickedFileTooLarge : public std::runtime_error
{
public:
    explicit PickedFileTooLarge(const QString &path);
};
QString pickedFileTooLargeText();
// What a snack bar says of a picked picture over the limits of pictures shown.
QString pictureTooLargeText();

// Picks one picture (or video) with `picker`'s file selector, or takes a
// picture with its camera for `camera` (without one the user is told so and
// nothing is picked); no picker: the system's. The file is read on a pool
// thread. nullopt when nothing was picked or the file is over the cap (a
// snack bar says so); a file that cannot be read throws std::runtime_error.
QCoro::Task<std::optional<QList<SelectedFile>>> selectMedia(QWidget *context, MediaSource mediaSource,
    bool isVideo = false, std::shared_ptr<MediaPicker> picker = {});
// Asks for the source ("Gallery" or "Camera") first; Esc or closing picks nothing.
QCoro::Task<std::optional<QList<SelectedFile>>> selectMediaWithSourceBottomSheet(
    QWidget *context, std::shared_ptr<MediaPicker> picker = {});
// The MIME type of the text after the path's last "." (lower case); nullopt without one.
std::optional<QString> mimeTypeOfPath(const QString &path);
// True for an accepted type; otherwise shows "Invalid file format: <type>"
// (or "null") in a snack bar and gives false.
bool validateFileFormat(const QString &path, QWidget *context);
// The MIME type that a file's bytes show; nullopt when they show none we know.
std::optional<QString> mimeTypeOfContent(const QByteArray &bytes);
// True when Qt can read the bytes as a picture.
bool isReadablePicture(const QByteArray &bytes);
// For a file about to be uploaded: validateFileFormat on its storage path,
// then its content must be a picture Qt can read within the limits of the
// pictures shown (pictureWithinLimits) or an MP4 video; otherwise a snack bar
// says so and it gives false.
bool validatePickedPhoto(const SelectedFile &file, QWidget *context);

// The storage name of a picked file, from the clock and the picked name.
QString storageNameFor(const QString &originalFilename, bool isVideo);
// Reads a picked file into a SelectedFile (throws when it cannot be read, and
// PickedFileTooLarge over the cap). Waits for the disk: for a pool thread.
// The storage name's extension is the content's type's when the bytes are a
// picture Qt can read or an MP4 video of another type than the name says, or
// when the name says picture or video and the bytes show something else.
SelectedFile selectedFileFromPath(const QString &path, bool isVideo);
