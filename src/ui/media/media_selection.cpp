/*
 * Picks a picture or video, reads it, names it for storage and checks it before use.
 * selectMediaWithSourceBottomSheet asks for Gallery or Camera and hands on to selectMedia, which
 * gets a path from a MediaPicker. readPicked then reads that path off the UI thread through
 * selectedFileFromPath. That reader enforces the size cap and gives the file a time-based storage
 * name whose extension follows its content when the content is of a known kind.
 * validatePickedPhoto and validateFileFormat check a selected file later and report each refusal
 * in a snack bar that replaces the current one.
 */
#include "ui/media/media_selection.h"
#include "ui/tessel/await_dialog.h"

#include "core/clock.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/components/snack_bar.h"
#include "core/async.h"
#include "ui/components/network_image.h"
#include "ui/media/camera_capture.h"
#include "ui/tessel/tessel_dialog.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
// A thin grey horizontal rule between the sheet's rows.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #d0d0d0;"));
    return line;
}
}

const QStringList &acceptedMimeTypes()
{
    static const QStringList types { QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
        QStringLiteral("video/mp4"), QStringLiteral("image/gif") };
    return types;
}

QString storageNameFor(const QString &originalFilename, bool isVideo)
{
    // The original name contributes only its extension, case kept: 'cat.JPG' at 42 ms gives
    // '42000.JPG', and a name without a dot gives just '42000'.
    const qint64 micros = Clock::instance().nowUtc().toMSecsSinceEpoch() * 1000;
    QString extension;
    // Videos always get mp4 whatever they were called; other files keep the text after the last
    // dot.
    if (isVideo) {
        extension = QStringLiteral("mp4");
    } else {
        const qsizetype dot = originalFilename.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            extension = originalFilename.mid(dot + 1);
    }
    return extension.isEmpty() ? QString::number(micros) : QString::number(micros) + QLatin1Char('.') + extension;
}

std::optional<QString> mimeTypeOfContent(const QByteArray &bytes)
{
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    // The database's answers for "nothing known" and "no bytes".
    if (!type.isValid() || type.isDefault() || type.name() == QLatin1String("application/x-zerosize"))
        return std::nullopt;
    return type.name();
}

bool isReadablePicture(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Needs a format the reader recognises and a valid, non-empty size from it.
    return reader.canRead() && reader.size().isValid() && !reader.size().isEmpty();
}

SelectedFile selectedFileFromPath(const QString &path, bool isVideo)
{
    QFile file(path);
    // A file that cannot be opened fails with a runtime_error naming the path and the reason.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    // Never more than the cap in memory, even from a file that grows while it is read.
    if (file.size() > kPickedFileMaxBytes)
        throw PickedFileTooLarge(path);
    SelectedFile f;
    // Reading one byte past the cap reveals growth after the size check: a file at the cap that
    // grows by ten bytes yields cap+1 bytes and is refused below.
    f.bytes = file.read(kPickedFileMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    if (f.bytes.size() > kPickedFileMaxBytes)
        throw PickedFileTooLarge(path);
    // Only the name part is kept; storageNameFor takes its last extension.
    f.originalFilename = QFileInfo(path).fileName();
    QString storageName = storageNameFor(f.originalFilename, isVideo);
    // The storage name, and with it the type the upload declares, says what
    // the content is: a picture named ".mp4" is no video, words named ".png"
    // no picture. Other names stay: a guess from a few bytes of text is no better.
    const std::optional<QString> named = mimeTypeOfPath(storageName);
    std::optional<QString> content = mimeTypeOfContent(f.bytes);
    // The content counts only when it is a readable picture or an MP4, or when the name already
    // declares an accepted type.
    const bool known = isReadablePicture(f.bytes) || content == QLatin1String("video/mp4")
        || (named && acceptedMimeTypes().contains(*named));
    if (!known)
        content.reset();
    // Example: a video request names the file '42000.mp4'; PNG bytes give image/png, which differs
    // from video/mp4, so it becomes '42000.png'. Text named '.png' is known through its name and
    // takes the text type's suffix instead.
    if (content && content != named) {
        const QString suffix = QMimeDatabase().mimeTypeForName(*content).preferredSuffix();
        if (!suffix.isEmpty())
            storageName = storageName.section(QLatin1Char('.'), 0, 0) + QLatin1Char('.') + suffix;
    }
    f.storagePath = QStringLiteral("uploads/") + storageName;
    return f;
}

PickedFileTooLarge::PickedFileTooLarge(const QString &path)
    : std::runtime_error(
        QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kPickedFileMaxBytes).toStdString())
{
}

namespace {
// The picked file read on a pool thread (a camera's picture or a video may be
// large, and the disk slow), under the cap; one over it is refused with a
// message and picks nothing.
QCoro::Task<std::optional<QList<SelectedFile>>> readPicked(QPointer<QWidget> ctx, QString path, bool isVideo)
{
    // Only PickedFileTooLarge is caught in this coroutine.
    QFuture<SelectedFile> reading = onPoolThread([path, isVideo] { return selectedFileFromPath(path, isVideo); });
    try {
        SelectedFile file = co_await reading;
        co_return QList<SelectedFile> { std::move(file) };
    } catch (const PickedFileTooLarge &) {
        // The message is shown only while the context still exists; either way nothing is picked.
        if (ctx) {
            hideCurrentSnackBar(ctx);
            showSnackBar(ctx, pickedFileTooLargeText());
        }
    }
    co_return std::nullopt;
}
}

QString pickedFileTooLargeText()
{
    // Whole megabytes, rounded down: were the cap 20 971 520 bytes, the text would say 20 MB.
    return QStringLiteral("The file is too large: at most %1 MB can be used.").arg(kPickedFileMaxBytes / (1024 * 1024));
}

QCoro::Task<std::optional<QList<SelectedFile>>> selectMedia(
    QWidget *context, MediaSource mediaSource, bool isVideo, std::shared_ptr<MediaPicker> picker)
{
    QPointer<QWidget> ctx(context);
    // A null picker falls back to the shared system one.
    if (!picker)
        picker = MediaPicker::system();
    if (mediaSource == MediaSource::camera) {
        if (picker->hasCamera()) {
            // A camera takes pictures only; a video request from it picks nothing.
            if (isVideo)
                co_return std::nullopt;
            QCoro::Task<QString> taking = picker->takePicture(ctx);
            const QString taken = co_await taking;
            if (taken.isEmpty())
                co_return std::nullopt;
            QCoro::Task<std::optional<QList<SelectedFile>>> reading = readPicked(ctx, taken, false);
            co_return co_await reading;
        }
        // Without a camera the user is told so, and nothing is picked once the alert closes.
        QPointer<TesselDialog> box = TesselDialog::alert(ctx, QStringLiteral("CameraUnavailableDialog"),
            QStringLiteral("Camera"),
            QStringLiteral("No camera was found on this device. Please choose a picture from a file instead."),
            QStringLiteral("OK"), true);
        co_await openAndAwait(box);
        co_return std::nullopt;
    }
    QCoro::Task<QString> picking = picker->pickFile(ctx, isVideo);
    const QString path = co_await picking;
    // An empty path from the picker means the user cancelled.
    if (path.isEmpty())
        co_return std::nullopt;
    QCoro::Task<std::optional<QList<SelectedFile>>> reading = readPicked(ctx, path, isVideo);
    co_return co_await reading;
}

QCoro::Task<std::optional<QList<SelectedFile>>> selectMediaWithSourceBottomSheet(
    QWidget *context, std::shared_ptr<MediaPicker> picker)
{
    QPointer<QWidget> ctx(context);
    // A sheet across the foot of the page; a tap above it dismisses it.
    QPointer<TesselDialog> sheet = new TesselDialog(ctx, QString());
    sheet->setObjectName(QStringLiteral("MediaSourceSheet"));
    sheet->setPlacement(TesselDialog::Placement::bottom);
    sheet->setCardColor(QColor(0xFFF5F5F5));
    sheet->card()->layout()->setContentsMargins(0, 12, 0, 10);
    sheet->card()->layout()->setSpacing(0);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *title = new QLabel(QStringLiteral("Choose Source"), body);
    title->setObjectName(QStringLiteral("MediaSourceTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont tf(QStringLiteral("Roboto"));
    tf.setPixelSize(20);
    tf.setWeight(QFont::Medium);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: rgba(17, 20, 23, 166); padding: 8px;"));
    column->addWidget(title);
    column->addWidget(divider(body));

    auto row = [&](const QString &text, const QString &name, int code) {
        auto *b = new QPushButton(text, body);
        b->setObjectName(name);
        QFont f(QStringLiteral("Roboto"));
        f.setPixelSize(20);
        f.setWeight(QFont::DemiBold);
        b->setFont(f);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { color: #111417; padding: 14px 40px; border: none; }"
                                        "QPushButton:pressed { background-color: rgba(17, 20, 23, 20); }"));
        // Each row closes the sheet with its own code: 1 for Gallery, 2 for Camera.
        QObject::connect(b, &QPushButton::clicked, sheet, [s = sheet.data(), code] { s->done(code); });
        column->addWidget(b);
        column->addWidget(divider(body));
        return b;
    };
    row(QStringLiteral("Gallery"), QStringLiteral("MediaSourceGallery"), 1);
    row(QStringLiteral("Camera"), QStringLiteral("MediaSourceCamera"), 2);
    sheet->setBody(body);

    const int result = co_await openAndAwait(sheet);
    // Any result other than the two codes, or a context destroyed while the sheet was open, picks
    // nothing.
    if (!ctx || (result != 1 && result != 2))
        co_return std::nullopt;
    const MediaSource source = result == 1 ? MediaSource::photoGallery : MediaSource::camera;
    QCoro::Task<std::optional<QList<SelectedFile>>> picking
        = selectMedia(ctx, source, source == MediaSource::videoGallery, std::move(picker));
    co_return co_await picking;
}

std::optional<QString> mimeTypeOfPath(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const QString extension = path.mid(dot + 1).toLower();
    // A slash after the last dot means the dot belongs to a folder: 'a.b/c' yields 'b/c' and no
    // type.
    if (extension.isEmpty() || extension.contains(QLatin1Char('/')))
        return std::nullopt;
    // The lowered extension goes on a dummy name: 'photo.JPG' looks up 'f.jpg' and answers with
    // the first match, image/jpeg.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("f.") + extension);
    if (types.isEmpty())
        return std::nullopt;
    return types.constFirst().name();
}

bool validatePickedPhoto(const SelectedFile &file, QWidget *context)
{
    // The declared type must be accepted before the content is looked at.
    if (!validateFileFormat(file.storagePath, context))
        return false;
    // MP4 content passes without the picture checks.
    if (mimeTypeOfContent(file.bytes) == QLatin1String("video/mp4"))
        return true;
    if (isReadablePicture(file.bytes)) {
        // The limit of every picture shown: one the kiosk could not show is not uploaded either.
        if (pictureWithinLimits(file.bytes))
            return true;
        hideCurrentSnackBar(context);
        showSnackBar(context, pictureTooLargeText());
        return false;
    }
    // Content that is neither MP4 nor a readable picture is refused even when its name is
    // accepted.
    hideCurrentSnackBar(context);
    showSnackBar(context, QStringLiteral("Invalid file format: not a picture that can be read"));
    return false;
}

QString pictureTooLargeText()
{
    // Whole millions, rounded down.
    return QStringLiteral("The picture is too large: at most %1 million pixels can be used.")
        .arg(kNetworkImageMaxPixels / 1000000);
}

bool validateFileFormat(const QString &path, QWidget *context)
{
    const std::optional<QString> type = mimeTypeOfPath(path);
    if (type && acceptedMimeTypes().contains(*type))
        return true;
    hideCurrentSnackBar(context);
    // A name with no recognised type shows 'null' as its type.
    showSnackBar(context, QStringLiteral("Invalid file format: ") + type.value_or(QStringLiteral("null")));
    return false;
}
