/*
 * Builds the bodies of result sheets: a transparent widget whose layout pushes one panel to its
 * bottom, the panel drawn with rounded top corners and holding a one-line shrinking message over a
 * large round face button. SuccessWidget and FailedWidget only choose the face and its colour, tie
 * a model to the widget and, on their first show, play their sound when the settings allow it. The
 * success sound is started on the shared player without waiting; the failure player lives in the
 * FailedModel. Every app state change restyles the panel, repainting the frame only when its
 * background colour has changed.
 */
#include "ui/components/result_widgets.h"

#include "core/app_state.h"
#include "core/async.h"
#include "ui/components/result_sounds.h"
#include "ui/components/shrink_label.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Draws its background with only the top corners rounded.
class PanelFrame : public QWidget
{
public:
    using QWidget::QWidget;
    // Set by restyle before the first paint; both the plain fill and the corner path use it.
    QColor background;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = rect();
        const int radius = 16;
        // The body below the corners is a plain fill: a path as wide as the
        // window costs many times more to rasterise, for the same pixels.
        p.fillRect(r.adjusted(0, radius, 0, 0), background);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The corners are quadratic curves from the left edge, radius down, through the top-left
        // corner, and likewise on the right; right()+1 is used because QRect::right() is one pixel
        // short of the edge: at width 400, right() is 399 and the path reaches x = 400.
        path.moveTo(r.left(), r.top() + radius);
        path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
        path.lineTo(r.right() + 1 - radius, r.top());
        path.quadTo(r.right() + 1, r.top(), r.right() + 1, r.top() + radius);
        path.closeSubpath();
        p.fillPath(path, background);
    }
};

// The message: 24 points, weight 600, in the theme's text colour.
TextStyle messageStyle(const TesselTheme &theme)
{
    TextStyle style = theme.bodyMedium().override({ .color = theme.primaryText() });
    style.fontSize = 24;
    style.fontWeight = 600;
    return style;
}
}

FailedModel::~FailedModel() = default;

// Destroying the FailureSoundPlayer hands its player to the application's scope, where it lives on
// until the sound stops or its longest length has passed.
void FailedModel::dispose()
{
    // The player is not released with the sheet: it stays until its sound ends.
    soundPlayer.reset();
}

ResultPanelWidget::ResultPanelWidget(const QString &message, char32_t face, const QColor &faceColor, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *frame = new PanelFrame(this);
    frame->setObjectName(QStringLiteral("ResultPanel"));
    // restyle casts m_panel back to PanelFrame, so it must only ever hold this frame.
    m_panel = frame;
    auto *panel = new QVBoxLayout(frame);
    panel->setContentsMargins(16, 24, 16, 24);
    panel->setSpacing(16);
    // Shrinks from the style's 24 points down to 12 on a single line; text still too wide at 12 is
    // elided.
    m_text = new ShrinkLabel(message, messageStyle(TesselTheme::of(this)), 12, 1, frame);
    m_text->setObjectName(QStringLiteral("ResultMessage"));
    TesselIconButton::Style faceStyle;
    faceStyle.buttonSize = 130;
    // Half the button size, so the button is a circle.
    faceStyle.borderRadius = 65;
    m_face = new TesselIconButton(
        TesselIcon::regular(face, 120, faceColor),
        []() -> QCoro::Task<void> {
            qCDebug(lcUi) << "IconButton pressed ...";
            co_return;
        },
        faceStyle, frame);
    m_face->setObjectName(QStringLiteral("ResultFace"));
    panel->addWidget(m_text);
    panel->addWidget(m_face, 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes all the height above the frame, leaving the frame at the bottom and the
    // translucent area above it.
    layout->addStretch(1);
    layout->addWidget(frame);
    // Styled once before any app state change, so the first paint already has the theme's colours;
    // the connection ends with this widget.
    restyle();
    connect(&FFAppState::instance(), &FFAppState::changed, this, [this] { restyle(); });
}

QString ResultPanelWidget::message() const
{
    return m_text->text();
}

void ResultPanelWidget::setMessage(const QString &message)
{
    m_text->setShrinkText(message);
}

// An app state that changed something else repaints nothing here.
void ResultPanelWidget::restyle()
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *frame = static_cast<PanelFrame *>(m_panel);
    if (frame->background != theme.secondaryBackground()) {
        frame->background = theme.secondaryBackground();
        frame->update();
    }
    // Always passed on: the label's fit cache and its font and palette checks keep an unchanged
    // style cheap.
    m_text->setStyle(messageStyle(theme));
}

SuccessWidget::SuccessWidget(const QString &message, SuccessModel *provided, QWidget *parent)
    : ResultPanelWidget(message, U'\uF5B8', QColor(0xFF04A24C), parent)
    , m_model(createModel<SuccessModel>(this, provided))
{
    setObjectName(QStringLiteral("SuccessWidget"));
}

void SuccessWidget::showEvent(QShowEvent *event)
{
    ResultPanelWidget::showEvent(event);
    // Once, when the sheet first shows; the sheet does not wait for the sound.
    if (std::exchange(m_shownOnce, true))
        return;
    if (resultSoundEnabled(ResultSound::success))
        fireAndForget(playSuccessSound(), QStringLiteral("success sound"));
}

SuccessWidget::~SuccessWidget() = default;

FailedWidget::FailedWidget(FailedModel *provided, QWidget *parent)
    : ResultPanelWidget(QStringLiteral("Looks like there's a problem"), U'\uF119', QColor(0xFFE21C3D), parent)
    , m_model(createModel<FailedModel>(this, provided))
{
    setObjectName(QStringLiteral("FailedWidget"));
}

void FailedWidget::showEvent(QShowEvent *event)
{
    ResultPanelWidget::showEvent(event);
    // std::exchange returns the old flag and sets it, so only the first show goes on to the sound;
    // a later hide and show plays nothing.
    if (std::exchange(m_shownOnce, true))
        return;
    if (resultSoundEnabled(ResultSound::failure))
        playFailureSound();
}

FailedWidget::~FailedWidget() = default;

void FailedWidget::playFailureSound()
{
    // Without a model there is nowhere to keep the player, so no sound plays.
    FailedModel *m = m_model.get();
    if (!m)
        return;
    // The player is made on the first play and kept in the model without a Qt parent; later plays
    // on the same sheet reuse it, restarting the sound.
    if (!m->soundPlayer)
        m->soundPlayer = std::make_unique<FailureSoundPlayer>();
    m->soundPlayer->play();
}
