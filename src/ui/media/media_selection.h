#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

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

// Picks one picture (or video) with the desktop's file selector, or takes a
// picture with the camera for `camera` where Qt Multimedia finds one (without
// one the user is told so and nothing is picked). nullopt when nothing was
// picked; a file that cannot be read throws std::runtime_error.
QCoro::Task<std::optional<QList<SelectedFile>>> selectMedia(
    QWidget *context, MediaSource mediaSource, bool isVideo = false);
// Asks for the source ("Gallery" or "Camera") first; Esc or closing picks nothing.
QCoro::Task<std::optional<QList<SelectedFile>>> selectMediaWithSourceBottomSheet(QWidget *context);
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
// then its content must be a picture Qt can read or an MP4 video; otherwise
// a snack bar says so and it gives false.
bool validatePickedPhoto(const SelectedFile &file, QWidget *context);

// The storage name of a picked file, from the clock and the picked name.
QString storageNameFor(const QString &originalFilename, bool isVideo);
// Reads a picked file into a SelectedFile (throws when it cannot be read).
// The storage name's extension is the content's type's when the bytes are a
// picture Qt can read or an MP4 video of another type than the name says, or
// when the name says picture or video and the bytes show something else.
SelectedFile selectedFileFromPath(const QString &path, bool isVideo);

// Tests stand in for the file selector: it returns the picked path, or an
// empty text for "cancelled". An empty function restores the dialog.
using FilePickerHook = std::function<QString(QWidget *context, bool isVideo)>;
void setFilePickerHook(FilePickerHook hook);
