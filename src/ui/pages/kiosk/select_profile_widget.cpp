/*
 * Shows the persons to pick from as tappable tiles and routes a tap to the Profile page. The page
 * reads the list on construction and again on each app-state change. Each read carries a
 * generation number and only the newest read's result is shown, so a slow older read cannot
 * overwrite a newer one. Each tile loads its own photo and refits its name on every resize, and
 * the back button goes to DayPage with the same location.
 */
#include "ui/pages/kiosk/select_profile_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "core/utilities.h"
#include "ui/components/company_logo_widget.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/network_image.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/page_common.h"
#include "ui/pages/kiosk/day_page_widget.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Photo side in pixels, used for the label, the download size and both fallback images.
constexpr int kPhotoSide = 90;
// Names start at size 22, and fitName shrinks them one step at a time down to 16.
constexpr double kNameLargest = 22;
constexpr double kNameSmallest = 16;
}

// An absent or empty name shows as "default", and maybeHandleOverflow is then applied with 25.
QString profileTileName(const std::optional<QString> &name)
{
    const QString shown = name && !name->isEmpty() ? *name : QStringLiteral("default");
    return maybeHandleOverflow(shown, 25);
}

// ---- tile ----

ProfileTile::ProfileTile(std::optional<QString> imageUrl, const QString &shownName, QWidget *parent)
    : TesselTapFrame(parent), m_shownName(shownName)
{
    setObjectName(QStringLiteral("ProfileTile"));
    // A students' page: its keys are a scanner's, which end codes with Tab and Return.
    setFocusPolicy(Qt::NoFocus);
    const TesselTheme &theme = TesselTheme::of(this);
    setStyleSheet(QStringLiteral("QFrame#ProfileTile { background-color: %1; border: 1px solid %2; border-radius: 14px; }")
                      .arg(theme.secondaryBackground().name(), theme.secondary().name()));
    castShadow(this, 4, QColor(0, 0, 0, 0x33));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    m_photo = new QLabel(this);
    m_photo->setObjectName(QStringLiteral("ProfileTilePhoto"));
    m_photo->setFixedSize(kPhotoSide, kPhotoSide);
    m_photo->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    row->addWidget(m_photo);
    // Made at the largest size, and fitName sets the real size once the tile has a width.
    m_name = styledLabel(shownName, ubuntuStyle(kNameLargest, 600, theme.primaryText()), this);
    m_name->setObjectName(QStringLiteral("ProfileTileName"));
    m_name->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    // A minimum width of 1 lets the layout shrink the label below its text width, so fitName can
    // shorten the name instead of the tile growing.
    m_name->setMinimumWidth(1);
    row->addWidget(m_name, 1);

    // Only a non-empty address starts a download. Otherwise the placeholder is final and the tile
    // counts as settled at once.
    if (imageUrl && !imageUrl->isEmpty()) {
        m_address = emptyIfNull(imageUrl);
        fireAndForget(loadPhoto(m_address), QStringLiteral("ProfileTile photo"));
    } else {
        m_photo->setPixmap(kioskImage(QStringLiteral("Gi1.png"), kPhotoSide, 8));
        m_placeholder = true;
        m_settled = true;
    }
}

QCoro::Task<void> ProfileTile::loadPhoto(QString address)
{
    QPointer<ProfileTile> self(this);
    // The address is a by-value parameter, so the coroutine keeps its own copy across the await.
    const QPixmap photo = co_await loadNetworkImage(address, QSize(kPhotoSide, kPhotoSide), ImageFit::cover);
    // The tile may be deleted during the download, for example when the list is rebuilt, and then
    // nothing is touched.
    if (!self)
        co_return;
    // A null pixmap counts as a failed download and shows the error image with m_error set.
    if (photo.isNull()) {
        m_photo->setPixmap(kioskImage(QStringLiteral("error_image.png"), kPhotoSide, 10));
        m_error = true;
    } else {
        m_photo->setPixmap(roundedCover(photo, kPhotoSide, 10));
    }
    // Set on either outcome, so it marks that the photo has finished, not that it succeeded.
    m_settled = true;
}

void ProfileTile::resizeEvent(QResizeEvent *event)
{
    TesselTapFrame::resizeEvent(event);
    // Refits after the base class has handled the resize, because the label's width is what the
    // fit measures.
    fitName();
}

void ProfileTile::fitName()
{
    // Shrinks in steps of 1 where the name does not fit; cut at the smallest.
    const int room = m_name->width();
    TextStyle style = ubuntuStyle(kNameLargest, 600, TesselTheme::of(this).primaryText());
    // Example: if the name fits at 19 but not at 20, the loop stops at 19. If it fits at no size,
    // the loop stops at 16 and elidedText cuts the rest.
    for (double size = kNameLargest; size >= kNameSmallest; size -= 1) {
        style.fontSize = size;
        if (QFontMetrics(style.font()).horizontalAdvance(m_shownName) <= room || size == kNameSmallest)
            break;
    }
    m_nameSize = style.fontSize;
    m_name->setFont(style.font());
    // qMax keeps the elide width at least 1 while the label has no width yet.
    m_name->setText(QFontMetrics(style.font()).elidedText(m_shownName, Qt::ElideRight, qMax(room, 1)));
}

// ---- page ----

SelectProfileWidget::SelectProfileWidget(std::optional<QString> originalPage, std::optional<qint64> locationId,
                                         QWidget *parent)
    : QWidget(parent)
    , m_originalPage(std::move(originalPage))
    , m_locationId(locationId)
    , m_model(createModel<SelectProfileModel>(this))
{
    setObjectName(QStringLiteral("SelectProfile"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    const TesselTheme &theme = TesselTheme::of(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("SelectProfileScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("SelectProfileContent"));
    paintPageBackground(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    // The button is made for this page, then moved into the scrolling content so it scrolls with
    // the rest.
    m_back = makeKioskBackButton(this, 40, [this] { goBack(); });
    m_back->setParent(content);
    column->addWidget(m_back, 0, Qt::AlignLeft);
    column->addWidget(new CompanyLogoWidget(wrapWithModel(m_model->companyLogoModel), content), 0, Qt::AlignHCenter);
    QLabel *title = styledLabel(QStringLiteral("Select your profile"), ubuntuStyle(24, 600, theme.primaryText()), content);
    title->setObjectName(QStringLiteral("SelectProfileTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    m_progress = new MyCircularProgressIndicator(50, 50, theme.primary(), content);
    m_progress->setObjectName(QStringLiteral("SelectProfileProgress"));
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    // Made hidden up front, and load shows it only when the read failed.
    m_failed = new NoDataWidget(SelectProfileModel::readFailedText(), nullptr, content);
    m_failed->setObjectName(QStringLiteral("SelectProfileReadFailed"));
    m_failed->hide();
    column->addWidget(m_failed);
    // Tiles go into this nested layout, which sits above the final stretch, so showRows can add
    // them below the spinner.
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    column->addLayout(m_list);
    column->addStretch(1);
    scroll->setWidget(content);

    // Any app-state change rereads the list, since the query takes the state's client, day and
    // month.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &SelectProfileWidget::rebuild);
    rebuild();
}

SelectProfileWidget::~SelectProfileWidget() = default;

void SelectProfileWidget::rebuild()
{
    // Pre-increment: this read's number becomes the current one, which makes every earlier pending
    // read stale.
    fireAndForget(load(++m_generation), QStringLiteral("SelectProfile"));
}

QCoro::Task<void> SelectProfileWidget::load(quint64 generation)
{
    QPointer<SelectProfileWidget> self(this);
    QCoro::Task<std::optional<QList<ProfileChoice>>> reading = SelectProfileModel::readProfiles(m_locationId);
    const std::optional<QList<ProfileChoice>> people = co_await reading;
    // Drops the result if the page is gone or a newer read has started.
    if (!self || generation != m_generation)
        co_return;
    if (!people) {
        // Never an empty list, nor a circle that turns for ever.
        showRows({});
        // showRows hides m_failed, so it has to be shown after showRows returns.
        m_failed->show();
        co_return;
    }
    showRows(*people);
}

void SelectProfileWidget::showRows(const QList<ProfileChoice> &people)
{
    for (ProfileTile *old : std::as_const(m_tiles)) {
        // Hidden at once so the old tiles vanish now, even though their deletion waits for the
        // event loop.
        old->hide();
        old->deleteLater(); // may be inside its own tap
    }
    m_tiles.clear();
    // Tiles are parented to the content widget that also holds the spinner.
    QWidget *content = m_progress->parentWidget();
    for (const ProfileChoice &person : people) {
        auto *tile = new ProfileTile(person.imageUrl, profileTileName(person.name), content);
        // The person is captured by value, so the tap keeps its data after people goes out of
        // scope.
        connect(tile, &ProfileTile::tapped, this, [this, person] { pick(person); });
        m_list->addWidget(tile);
        m_tiles.append(tile);
    }
    m_progress->hide();
    m_failed->hide();
    // Also set after a failed read, since load calls showRows with an empty list then.
    m_loaded = true;
}

void SelectProfileWidget::pick(const ProfileChoice &person)
{
    // Without a router from routerForOpenPage the tap does nothing.
    FFRouter *router = routerForOpenPage(this);
    if (!router)
        return;
    // Passes the picked person on, along with the page's own origin and location, and absent
    // optionals go through textParam and intParam as they are.
    router->push(QStringLiteral("Profile"),
                 {{QStringLiteral("studentId"), intParam(person.personId)},
                  {QStringLiteral("studentImage"), textParam(person.imageUrl)},
                  {QStringLiteral("studentFullName"), textParam(person.name)},
                  {QStringLiteral("previousPage"), textParam(m_originalPage)},
                  {QStringLiteral("locationId"), intParam(m_locationId)},
                  {QStringLiteral("isProspect"), boolParam(person.isProspect)}});
}

void SelectProfileWidget::goBack()
{
    if (FFRouter *router = routerForOpenPage(this))
        router->go(QStringLiteral("DayPage"), {{QStringLiteral("locationId"), intParam(m_locationId)}});
}
