/*
 * Shows a person's photo as a rounded 100-unit square with a badge, and replaces it on tap. redraw
 * chooses the source: a decoded upload, a network address, a placeholder, or the badge alone. It
 * then starts loadNetwork or decodeShown, and both share m_loads as a generation counter so that
 * only the latest request sets m_picture. A tap runs the pick, upload, answer check and store in
 * order, guarded by m_busy. On success it puts the picked file into the model's shownFile so that
 * the next redraw decodes it.
 */
#include "ui/pages/people/editable_student_photo_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "ui/components/network_image.h"
#include "ui/components/page_common.h"
#include "ui/components/snack_bar.h"
#include "ui/media/media_selection.h"
#include "ui/media/permissions.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QCoroFuture>
#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSysInfo>

namespace {
constexpr int kSide = 100;
constexpr double kRadius = 8;
constexpr int kSnackMs = 4000;

// Decoding and scaling a camera-sized picture takes long: it runs on a pool
// thread, with the cap of any picture shown.
QImage decodeCover(const QByteArray &bytes)
{
    // The picture is scaled to cover the square before it is rounded. Undecodable bytes give a
    // null image, which decodeShown turns into the error picture.
    const QImage source = decodeBoundedImage(bytes, QSize(kSide, kSide), ImageFit::cover);
    return source.isNull() ? QImage() : roundedCover(source, kSide, kRadius);
}

// Kernels reported as winnt or darwin get the file selector; any other kernel gets the source
// sheet.
bool pickWithFileSelector()
{
    const QString kernel = QSysInfo::kernelType();
    return kernel == QLatin1String("winnt") || kernel == QLatin1String("darwin");
}
}

QCoro::Task<std::optional<FFUploadedFile>> pickMediaBasedOnPlatform(
    QWidget *context, std::shared_ptr<MediaPicker> picker)
{
    // The widget may be destroyed while the picker is open; the guarded pointer is then null and
    // the pick is dropped.
    QPointer<QWidget> ctx(context);
    std::optional<QList<SelectedFile>> picked;
    if (pickWithFileSelector()) {
        auto picking = selectMedia(ctx, MediaSource::photoGallery, false, std::move(picker));
        picked = co_await picking;
    } else {
        auto picking = selectMediaWithSourceBottomSheet(ctx, std::move(picker));
        picked = co_await picking;
    }
    if (!picked || !ctx)
        co_return std::nullopt;
    // Judged by content too: what is uploaded must be what it says it is.
    for (const SelectedFile &f : *picked)
        if (!validatePickedPhoto(f, ctx))
            co_return std::nullopt;
    // An empty list gives no file, and of several picked files only the first is used.
    if (picked->isEmpty())
        co_return std::nullopt;
    const SelectedFile &first = picked->constFirst();
    FFUploadedFile file;
    // The name is the last path segment: for "a/b/c.jpg" it is "c.jpg", and a path without a slash
    // is used whole.
    file.name = first.storagePath.section(QLatin1Char('/'), -1);
    file.bytes = first.bytes;
    file.height = first.height;
    file.width = first.width;
    file.originalFilename = QString();
    co_return file;
}

FFUploadedFile compressImage(const FFUploadedFile &file)
{
    return file;
}

EditableStudentPhotoWidget::EditableStudentPhotoWidget(std::optional<QString> imageUrl, qint64 personId,
    qint64 clientId, EditableStudentPhotoModel *provided, QWidget *parent)
    : TesselTapFrame(parent)
    , m_imageUrl(std::move(imageUrl))
    , m_personId(personId)
    , m_clientId(clientId)
    , m_model(createModel<EditableStudentPhotoModel>(this, provided))
{
    setObjectName(QStringLiteral("EditableStudentPhoto"));
    setFixedSize(kSide, kSide);
    // Any app-state change redraws, so toggling the person-image setting takes effect at once.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &EditableStudentPhotoWidget::redraw);
    redraw();
}

EditableStudentPhotoWidget::~EditableStudentPhotoWidget() = default;

void EditableStudentPhotoWidget::setImageUrl(const std::optional<QString> &imageUrl)
{
    if (imageUrl == m_imageUrl)
        return;
    m_imageUrl = imageUrl;
    redraw();
}

void EditableStudentPhotoWidget::redraw()
{
    const EditableStudentPhotoModel *m = m_model.get();
    // A decoded upload outranks the address: while shownFile holds bytes, neither the address nor
    // the setting is consulted.
    if (m && m->shownFile && m->shownFile->bytes) {
        // Once the picked file or its error picture is shown, later redraws keep it rather than
        // decoding again. runTap sets m_shown to placeholder to force a fresh decode.
        if (m_shown != Shown::pickedFile && m_shown != Shown::errorImage) {
            // Bumping m_loads makes any load in flight discard its result. Clearing m_requested
            // lets the address be asked for again later.
            ++m_loads;
            m_requested.clear();
            fireAndForget(decodeShown(*m->shownFile->bytes), QStringLiteral("EditableStudentPhoto decode"));
        }
        return;
    }
    if (!m_imageUrl) {
        ++m_loads;
        m_requested.clear();
        m_shown = Shown::placeholder;
        m_picture = kioskImage(QStringLiteral("Gi1.png"), kSide, kRadius);
        update();
        emit pictureChanged();
        return;
    }
    // With the person-image setting off, only the badge is drawn.
    if (!FFAppState::instance().Settings().personImage()) {
        ++m_loads;
        m_requested.clear();
        m_shown = Shown::badgeOnly;
        m_picture = QPixmap();
        update();
        emit pictureChanged();
        return;
    }
    // The address is built from m_imageUrl with a crop query for the 100-by-100 square.
    const QString address = emptyIfNullImageUrl(m_imageUrl, QStringLiteral("?width=100&height=100&mode=crop"));
    // Asked already: its answer is shown or on its way.
    if (address == m_requested)
        return;
    m_requested = address;
    fireAndForget(loadNetwork(address), QStringLiteral("EditableStudentPhoto load"));
}

QCoro::Task<void> EditableStudentPhotoWidget::loadNetwork(QString address)
{
    QPointer<EditableStudentPhotoWidget> self(this);
    // The load's generation number is incremented first, so it outranks every earlier load and
    // decode. For example, load A takes 3 and load B takes 4; when A's late answer arrives, 3 != 4
    // and it is ignored.
    const int load = ++m_loads;
    auto loading = loadNetworkImage(address, QSize(kSide, kSide), ImageFit::cover);
    const QPixmap picture = co_await loading;
    if (!self || load != m_loads)
        co_return;
    if (picture.isNull()) {
        m_shown = Shown::errorImage;
        m_picture = kioskImage(QStringLiteral("error_image.png"), kSide, kRadius);
    } else {
        m_shown = Shown::networkImage;
        m_picture = roundedCover(picture, kSide, kRadius);
    }
    update();
    emit pictureChanged();
}

QCoro::Task<void> EditableStudentPhotoWidget::decodeShown(QByteArray bytes)
{
    QPointer<EditableStudentPhotoWidget> self(this);
    // Unlike loadNetwork, this does not bump the counter: redraw already did so before starting
    // it, so the decode takes the current value.
    const int load = m_loads;
    // The bytes are moved into the pool-thread lambda, which touches only them and never the
    // widget.
    QFuture<QImage> decoding = onPoolThread([bytes = std::move(bytes)] { return decodeCover(bytes); });
    const QImage image = co_await decoding;
    if (!self || load != m_loads)
        co_return;
    if (image.isNull()) {
        m_shown = Shown::errorImage;
        m_picture = kioskImage(QStringLiteral("error_image.png"), kSide, kRadius);
    } else {
        m_shown = Shown::pickedFile;
        m_picture = QPixmap::fromImage(image);
    }
    update();
    emit pictureChanged();
}

QCoro::Task<void> EditableStudentPhotoWidget::tap()
{
    // A second tap while a pick or upload runs would upload twice.
    if (m_busy)
        co_return;
    QPointer<EditableStudentPhotoWidget> self(this);
    // An exception from runTap is printed and shown as the failure snack bar instead of escaping.
    // m_busy is cleared only if the widget still exists.
    m_busy = true;
    try {
        auto running = runTap();
        co_await running;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Changing the photo failed: ") + QString::fromUtf8(e.what());
        if (self)
            showSnackBar(self, QStringLiteral("Image failed to upload to Kelvo"), kSnackMs);
    }
    if (!self)
        co_return;
    m_busy = false;
    emit tapFinished();
}

QCoro::Task<void> EditableStudentPhotoWidget::runTap()
{
    QPointer<EditableStudentPhotoWidget> self(this);
    // A person id of zero or below stops the tap with a message before any permission is asked.
    if (m_personId <= 0) {
        showSnackBar(this,
            QStringLiteral("A photo can only be added when the person has been registered with the VARN servers."),
            kSnackMs);
        co_return;
    }
    // Each permission is requested only when its status check is false. The request's result is
    // not checked, and the tap goes on to the picker either way.
    for (const Permission p : { Permission::cameraPermission, Permission::photoLibraryPermission }) {
        auto status = getPermissionStatus(p);
        if (!co_await status) {
            auto request = requestPermission(p);
            co_await request;
        }
    }
    if (!self)
        co_return;
    auto picking = pickMediaBasedOnPlatform(this, m_model ? m_model->mediaPicker : MediaPicker::system());
    std::optional<FFUploadedFile> picked = co_await picking;
    if (!self)
        co_return;
    // The model is guarded on its own, because the widget check does not cover it, so its fields
    // are set only while it exists.
    QPointer<EditableStudentPhotoModel> model(m_model.get());
    // Every pick is recorded, and a cancelled one is recorded as none.
    if (model)
        model->pickedFile = picked;
    if (!picked)
        co_return;
    compressImage(*picked);

    auto uploading = EditableStudentPhotoModel::upload(m_clientId, *picked, m_personId);
    ApiCallResponse response = co_await uploading;
    // The raw response is kept on the model even when the widget has gone.
    if (model)
        model->photoResponse = response;
    if (!self)
        co_return;
    using Kind = EditableStudentPhotoModel::Answer::Kind;
    const EditableStudentPhotoModel::Answer answer = EditableStudentPhotoModel::readAnswer(response, m_personId);
    if (answer.kind != Kind::person) {
        // An answer that is no person record leaves the old picture without a word.
        if (answer.kind != Kind::notAPerson)
            showSnackBar(this, QStringLiteral("Image failed to upload to Kelvo"), kSnackMs);
        // For any answer but a person record, the redraw keeps the old picture.
        redraw();
        co_return;
    }
    auto storing = EditableStudentPhotoModel::storePerson(*answer.person);
    const bool stored = co_await storing;
    if (self && !stored)
        showSnackBar(self, QStringLiteral("The photo reached Kelvo but could not be saved on this device."), kSnackMs);
    if (!stored)
        co_return;
    if (!self)
        co_return;
    // shownFile is set only after the person was stored, so a failed store leaves the old picture
    // in place.
    if (model)
        model->shownFile = picked;
    m_shown = Shown::placeholder; // forces the decode of the new picture
    redraw();
    showSnackBar(this, QStringLiteral("Image Updated Successfully"), kSnackMs);
}

void EditableStudentPhotoWidget::whenTapped()
{
    // Taps start tap() without waiting for it; tap's own busy check turns away repeat taps.
    fireAndForget(tap(), QStringLiteral("EditableStudentPhoto tap"));
}

void EditableStudentPhotoWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_picture.isNull())
        p.drawPixmap(QRect(0, 0, kSide, kSide), m_picture);
    // The camera badge near the lower right corner.
    const QRectF badge(65, 65, 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFFF0F1F4));
    p.drawEllipse(badge);
    // The embedded icon font has no outlined camera (the regular face would draw a
    // box): the solid one, small enough to stay inside the badge's circle.
    const QPixmap camera = TesselIcon::solid(0xF030, 18).pixmap(TesselTheme::of(this).accent1(), devicePixelRatioF());
    // Centring with the device-independent size keeps the icon in the middle of the 30-unit badge
    // on high-density screens.
    const QSizeF iconSize = camera.deviceIndependentSize();
    p.drawPixmap(
        QPointF(badge.center().x() - iconSize.width() / 2, badge.center().y() - iconSize.height() / 2), camera);
}
