/*
 * Builds the two scan pages of the kiosk and the "Go to DOB Touchscreen" box they share. On
 * BarcodeScanWidget, the event filter passes each key of the code field through fieldKey before
 * the field sees it. Enter or a whole scan then runs submitField, which holds the window's
 * painting and awaits the model's lookup. When that lookup ends with the page still open and free,
 * the field is refocused with its text selected and readyForScan is emitted. ScanModeV2Widget
 * shows the camera scanner, a camera-facing switch and the way to the birth-date pickers. Both
 * pages hide their footer while the platform's input panel is visible and drop focus on a tap on
 * the bare page.
 */
#include "ui/pages/checkin/scan_pages.h"

#include "core/app_state.h"
#include "core/async.h"
#include "ui/actions/staff_lock_request.h"
#include "ui/components/mobile_scan.h"
#include "ui/components/network_image.h"
#include "ui/components/page_common.h"
#include "ui/components/paint_hold.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/checkin/kiosk_nav.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace {
// The 18-point, weight-600 Ubuntu heading in the theme's primary text colour, used for the notices
// of both pages.
TextStyle headingStyle(const QWidget *context)
{
    const TesselTheme &theme = TesselTheme::of(context);
    return TesselFonts::fontService(QStringLiteral("Ubuntu"), 600)
        .override({ .color = theme.primaryText(), .fontSize = 18.0, .fontWeight = 600 });
}

// A centred label holding one solid icon glyph at `size`, coloured with the primary text of
// `parent`'s theme.
QLabel *iconLabel(char32_t codePoint, double size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(TesselIcon::solid(codePoint, size).pixmap(TesselTheme::of(parent).primaryText()));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Clears the focus of the page's focused child, if it has one; a page with no focused child is
// left as it is.
void dropFocus(QWidget *page)
{
    if (QWidget *f = page->focusWidget())
        f->clearFocus();
}
}

// ---- "Go to DOB Touchscreen"

DobTouchscreenBox::DobTouchscreenBox(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("GoToDobTouchscreen"));
    setText(label());
    // paintEvent relies on this height: the label fills the band from y 4 to 40 and the icon is
    // centred in the 38 pixels below y 40.
    setFixedSize(319, 80);
    setCursor(Qt::PointingHandCursor);
}

void DobTouchscreenBox::paintEvent(QPaintEvent *)
{
    const TesselTheme &theme = TesselTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by one pixel so that the 2-pixel border, which is stroked centred on the path, stays
    // inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    p.fillPath(path, theme.secondaryBackground());
    p.setPen(QPen(theme.primary(), 2));
    p.drawPath(path);
    TextStyle style = TesselFonts::fontService(QStringLiteral("Ubuntu"), 700);
    style.fontSize = 24;
    style.fontWeight = 700;
    p.setFont(style.font());
    p.setPen(theme.primaryText());
    p.drawText(QRect(0, 4, width(), 36), Qt::AlignCenter, text());
    const TesselIcon keyboard = TesselIcon::solid(U'\uF11C', 40);
    // Drawn at the widget's device pixel ratio; deviceIndependentSize then gives its size in
    // layout units, so a 2x pixmap 80 pixels high still counts as 40.
    const QPixmap icon = keyboard.pixmap(theme.primaryText(), devicePixelRatioF());
    const QSizeF s = icon.deviceIndependentSize();
    // The icon is centred across the width and within the lower band; an icon 32 units high has
    // its top at 40 + (38 - 32) / 2 = 43.
    p.drawPixmap(QPointF((width() - s.width()) / 2, 40 + (38 - s.height()) / 2), icon);
}

// ---- "BarcodeScan"

BarcodeScanWidget::BarcodeScanWidget(const QVariantMap &params, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<BarcodeScanModel>(
          this, nullptr, [&] { return new BarcodeScanModel(optionalInt(params.value(QStringLiteral("locationId")))); }))
{
    setObjectName(QStringLiteral("BarcodeScan"));
    paintPageBackground(this);
    if (FFAppState::instance().Settings().personImage())
        prepareNetworkImages(); // the first scan's photo comes soon

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(16, 0, 16, 0);
    page->setSpacing(0);
    // The page's content goes into the body that scrollingBody builds in `page`; the footer is
    // added to `page` afterwards, outside that body.
    QVBoxLayout *layout = scrollingBody(this, page);
    layout->setContentsMargins(0, 50, 0, 0);
    layout->setSpacing(30);

    auto *scanText = new QLabel(QStringLiteral("Scan your membership card using the external scanning device"), this);
    scanText->setAlignment(Qt::AlignCenter);
    scanText->setWordWrap(true);
    scanText->setStyleSheet(headingStyle(this).styleSheet());
    layout->addWidget(scanText);
    layout->addWidget(iconLabel(U'\uF02A', 200, this));
    auto *manual = new QLabel(QStringLiteral("Or enter code manually below"), this);
    manual->setAlignment(Qt::AlignCenter);
    manual->setStyleSheet(headingStyle(this).styleSheet());
    layout->addWidget(manual);

    layout->addLayout(buildCodeRow());

    m_dob = new DobTouchscreenBox(this);
    connect(m_dob, &QAbstractButton::clicked, this,
        [this] { fireAndForget(goToTouchscreen(), QStringLiteral("Go to DOB Touchscreen")); });
    layout->addWidget(m_dob, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    m_footer = openStaffLockOnRequest(new VarnFooterWidget(wrapWithModel(m_model->varnFooterModel), this));
    page->addWidget(m_footer);

    // Starts from the panel's current visibility, because visibleChanged reports only later
    // changes.
    if (QInputMethod *im = QGuiApplication::inputMethod()) {
        m_keyboardVisible = im->isVisible();
        connect(im, &QInputMethod::visibleChanged, this, [this, im] { setKeyboardVisible(im->isVisible()); });
    }
    // An answer releases the paint hold at once instead of letting it run out at kPaintHoldMs.
    connect(m_model.get(), &BarcodeScanModel::lookupAnswered, this, [this] { m_lookupHold.reset(); });
    // Must come after m_clear and m_footer exist, because rebuild dereferences both of them.
    rebuild();
}

BarcodeScanWidget::~BarcodeScanWidget() = default;

// The code field (typing waits for a pause and looks nothing up) and "Enter".
QHBoxLayout *BarcodeScanWidget::buildCodeRow()
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("txtBarcode"));
    m_field->setFixedWidth(200);
    m_field->setFixedHeight(40);
    m_field->setStyleSheet(theme.bodyMedium().override({ .color = theme.primaryText() }).styleSheet());
    m_clear = m_field->addAction(
        QIcon(TesselIcon::solid(U'\uF00D', 14).pixmap(theme.primaryText())), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("clearBarcode"));
    // Clearing empties the field and calls set() on m_fieldKeys, as takeScan does when the text is
    // set other than by typing.
    connect(m_clear, &QAction::triggered, this, [this] {
        m_field->clear();
        m_fieldKeys.set();
        rebuild();
    });
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    // Each text change restarts the timer, so the clear icon is redrawn 2000 ms after the last
    // change; a ten-key scan typed within that time gives a single redraw.
    m_debounce->setInterval(2000);
    connect(m_debounce, &QTimer::timeout, this, [this] { rebuild(); });
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The model follows every change at once; only the redraw waits for the pause.
        m_model->txtBarcodeText = text;
        m_debounce->start(); // typing never looks anything up
    });
    connect(m_field, &QLineEdit::returnPressed, this, &BarcodeScanWidget::submitField);
    m_field->installEventFilter(this);
    FFButtonOptions enter;
    enter.textStyle = theme.titleSmall().override({ .color = QColor(Qt::white) });
    enter.height = 40;
    enter.color = theme.primary();
    enter.padding = QMargins(24, 0, 24, 0);
    enter.borderRadius = FFBorderRadius::circular(8);
    m_enter = new FFButtonWidget(
        QStringLiteral("Enter"), enter,
        [this]() -> QCoro::Task<void> {
            // The Enter button does not go through submitField, so the field keeps its focus;
            // lookUp holds the painting itself.
            QCoro::Task<void> lookup = lookUp();
            co_await lookup;
        },
        this);
    m_enter->setObjectName(QStringLiteral("Enter"));
    row->addStretch();
    row->addWidget(m_field);
    row->addWidget(m_enter);
    row->addStretch();
    return row;
}

bool BarcodeScanWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only observes. It never consumes the key, so the field still inserts it after
    // fieldKey may have replaced the text.
    if (watched == m_field && event->type() == QEvent::KeyPress)
        fieldKey(static_cast<const QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

// Before the field takes the key: once a burst is known, the text a person
// left in the field goes, and the burst's keys stand alone.
void BarcodeScanWidget::fieldKey(const QKeyEvent *key)
{
    if (ScanPace::typesText(key->text())) {
        // When typed returns a string, the field's text is replaced by it before the field inserts
        // this key, so the key lands after that string.
        if (std::optional<QString> burst = m_fieldKeys.typed(key->text(), key->timestamp(), !m_field->text().isEmpty()))
            m_field->setText(*burst); // the cursor at its end, for the key
        return;
    }
    // A scanner's Shift between its letters is no part of the pace.
    const int k = key->key();
    // Only Enter and the deleting keys are reported as edits, with their time; every other key
    // that types nothing leaves the tracker as it is.
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Backspace || k == Qt::Key_Delete)
        m_fieldKeys.edited(key->timestamp());
}

void BarcodeScanWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The field has the focus when the page opens.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        m_field->setFocus(Qt::OtherFocusReason);
    }
    // While the kiosk waits for a scan, the page a scan opens is made ready:
    // a check-in then only fills it in.
    QTimer::singleShot(0, this, [this] {
        if (FFRouter *router = routerForOpenPage(this))
            router->prepareSpare(QStringLiteral("Profile"));
    });
    // Emitted on every show; ScannerKeyCapture::follow connects it to attach.
    emit shown();
}

void BarcodeScanWidget::submitField()
{
    // The hold must come before clearFocus, or the field's loss of focus would be painted.
    holdPaintingForLookup();
    m_field->clearFocus();
    fireAndForget(lookUp(), QStringLiteral("barcode lookup"));
}

// The answer comes within a few milliseconds and replaces the page by
// "Profile" with its sheet, or lays an alert over it: painting the field's
// loss of focus meanwhile would be a repaint thrown away. The window is held,
// not the page: a held page still has the window flushed around it, which
// costs a trip to the display server for nothing. A slow answer shows the
// page as it is after kPaintHoldMs.
void BarcodeScanWidget::holdPaintingForLookup()
{
    // A second Enter while a hold is still holding keeps the existing hold and does not restart
    // its timer; nothing is held while a lookup runs or the page is leaving.
    if (m_model->lookupRunning() || m_model->leaving() || (m_lookupHold && m_lookupHold->holding()))
        return;
    m_lookupHold = std::make_unique<PaintHold>(window(), kPaintHoldMs);
}

QCoro::Task<void> BarcodeScanWidget::lookUp()
{
    // The lookup can navigate away and delete this page and its model while it is awaited, so both
    // are tracked and checked after it.
    QPointer<BarcodeScanWidget> self(this);
    QPointer<BarcodeScanModel> model(m_model.get());
    // This is needed for the Enter button, which skips submitField; a call from submitField
    // returns early because its hold is already holding.
    holdPaintingForLookup();
    QCoro::Task<void> lookup = model->submitBarcode(this);
    co_await lookup;
    // Nothing more when the page went, a code was found, or this call came
    // while another lookup ran (that one follows up).
    if (!self || !model || model->leaving() || model->lookupRunning())
        co_return;
    // Its alert has closed: an unattended kiosk must take the next scan.
    self->prepareForNextCode();
    emit self->readyForScan();
}

bool BarcodeScanWidget::canTakeScan() const
{
    if (!routerForOpenPage(this) || !isVisible() || m_model->lookupRunning() || m_model->leaving())
        return false;
    // A sheet, an alert or the staff lock over the page takes the keys meanwhile.
    for (const QWidget *child : window()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isAncestorOf(this))
            return false;
    return true;
}

void BarcodeScanWidget::takeScan(const QString &code)
{
    // The code follows the same path as Enter in the field: the painting is held, the focus is
    // dropped and the lookup runs.
    m_field->setText(code);
    m_fieldKeys.set();
    submitField();
}

void BarcodeScanWidget::beginCode(const QString &start)
{
    m_field->setText(start); // the cursor stands at its end, nothing selected
    m_fieldKeys.begun(); // the rest of the burst comes next
    m_field->setFocus(Qt::OtherFocusReason);
}

void BarcodeScanWidget::prepareForNextCode()
{
    // A page that is not the router's open page leaves the focus alone.
    if (!routerForOpenPage(this))
        return;
    m_field->setFocus(Qt::OtherFocusReason);
    // With the old code selected, the next typed key replaces it.
    m_field->selectAll();
}

void BarcodeScanWidget::setKeyboardVisible(bool visible)
{
    m_keyboardVisible = visible;
    rebuild();
}

void BarcodeScanWidget::rebuild()
{
    // The clear icon is shown only while the field has text, and the footer only while no input
    // panel is visible.
    m_clear->setVisible(!m_field->text().isEmpty());
    m_footer->setVisible(!m_keyboardVisible);
}

void BarcodeScanWidget::mousePressEvent(QMouseEvent *event)
{
    // A tap on the bare page ends editing in the field before the base handling runs.
    dropFocus(this);
    QWidget::mousePressEvent(event);
}

QCoro::Task<void> BarcodeScanWidget::goToTouchscreen()
{
    FFRouter *router = routerForOpenPage(this);
    if (!router)
        co_return;
    // The location is read before the pop, while this page is still the router's top.
    const std::optional<qint64> location = m_model->locationId();
    // Pops the scan page when something lies under it and then pushes the pickers; withoutNulls
    // drops locationId when no location is set.
    if (router->canPop())
        router->pop();
    router->push(QStringLiteral("MonthPage"),
        withoutNulls({ textParam(QStringLiteral("originalPage"), QStringLiteral("BarcodeScan")),
            intParam(QStringLiteral("locationId"), location) }));
}

// ---- "ScanModeV2"

ScanModeV2Widget::ScanModeV2Widget(const QVariantMap &params, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<ScanModeV2Model>(this))
    , m_locationId(optionalInt(params.value(QStringLiteral("locationId"))))
{
    setObjectName(QStringLiteral("ScanModeV2"));
    paintPageBackground(this);
    if (FFAppState::instance().Settings().personImage())
        prepareNetworkImages();
    const TesselTheme &theme = TesselTheme::of(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(16, 0, 16, 0);
    page->setSpacing(0);
    QVBoxLayout *layout = scrollingBody(this, page);
    layout->setContentsMargins(0, 50, 0, 0);
    layout->setSpacing(20);

    // The scanner is given location 0 when the page got no locationId.
    auto *scan = new MobileScan(280, 280, m_locationId.value_or(0), this);
    scan->setFixedSize(280, 280);
    layout->addWidget(scan, 0, Qt::AlignHCenter);

    FFButtonOptions o;
    o.textStyle = theme.titleSmall().override({ .color = QColor(Qt::white) });
    o.height = 40;
    o.color = theme.primary();
    o.padding = QMargins(16, 0, 16, 0);
    o.borderRadius = FFBorderRadius::circular(8);
    m_switch = new FFButtonWidget(
        QString(), TesselIcon::solid(U'\uE0D8', 24), o,
        [this]() -> QCoro::Task<void> {
            FFAppState &s = FFAppState::instance();
            // Flips the camera facing in the app state; rebuild itself redraws only the footer.
            s.setCameraFacingBack(!s.cameraFacingBack());
            rebuild();
            co_return;
        },
        this);
    m_switch->setObjectName(QStringLiteral("CameraSwitch"));
    layout->addWidget(m_switch, 0, Qt::AlignHCenter);

    auto *text
        = new QLabel(QStringLiteral("Scan your Student QR Code or Barcode using the camera on this device, or"), this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(headingStyle(this).styleSheet());
    layout->addWidget(text);

    m_dob = new DobTouchscreenBox(this);
    connect(m_dob, &QAbstractButton::clicked, this, [this] {
        if (FFRouter *router = routerForOpenPage(this))
            router->go(QStringLiteral("MonthPage"),
                withoutNulls({ textParam(QStringLiteral("originalPage"), QStringLiteral("ScanModeV2")),
                    intParam(QStringLiteral("locationId"), m_locationId) }));
    });
    layout->addWidget(m_dob, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    m_footer = openStaffLockOnRequest(new VarnFooterWidget(wrapWithModel(m_model->varnFooterModel), this));
    page->addWidget(m_footer);

    // Every app-state change redraws the page.
    connect(&FFAppState::instance(), &FFAppState::changed, this, [this] { rebuild(); });
    if (QInputMethod *im = QGuiApplication::inputMethod()) {
        m_keyboardVisible = im->isVisible();
        connect(im, &QInputMethod::visibleChanged, this, [this, im] { setKeyboardVisible(im->isVisible()); });
    }
    // After the first frame: forget any code a camera scan left behind.
    QTimer::singleShot(0, this, [this] {
        FFAppState &s = FFAppState::instance();
        s.deleteScannedCodeV2();
        s.setScannedCodeV2(QString());
        rebuild();
    });
    // Sets the footer from the input panel's visibility read above.
    rebuild();
}

ScanModeV2Widget::~ScanModeV2Widget() = default;

void ScanModeV2Widget::setKeyboardVisible(bool visible)
{
    m_keyboardVisible = visible;
    rebuild();
}

void ScanModeV2Widget::rebuild()
{
    // The footer is the only part that depends on the state.
    m_footer->setVisible(!m_keyboardVisible);
}

void ScanModeV2Widget::mousePressEvent(QMouseEvent *event)
{
    dropFocus(this);
    QWidget::mousePressEvent(event);
}
