/*
 * Shows a consent flag as a centred 24-by-24 icon label; the glyph, colour and tooltip all follow
 * the current value.
 */
#include "ui/pages/people/consent_given_widget.h"

#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"

namespace {
constexpr char32_t kThumbsUp = 0xF164;
constexpr char32_t kThumbsDown = 0xF165;
}

ConsentGivenWidget::ConsentGivenWidget(bool consent, ConsentGivenModel *provided, QWidget *parent)
    : QLabel(parent)
    , m_model(createModel<ConsentGivenModel>(this, provided))
{
    setObjectName(QStringLiteral("ConsentGiven"));
    setFixedSize(24, 24);
    setAlignment(Qt::AlignCenter);
    // m_consent is first set to the opposite value so that setConsent's equality check cannot
    // return early. For example, with consent true, m_consent becomes false, then true, and the
    // icon and tooltip get drawn.
    m_consent = !consent;
    setConsent(consent);
}

ConsentGivenWidget::~ConsentGivenWidget() = default;

void ConsentGivenWidget::setConsent(bool consent)
{
    if (consent == m_consent)
        return;
    m_consent = consent;
    // glyph() and colour() both read m_consent, so it must be assigned before this line.
    setPixmap(TesselIcon::regular(glyph(), 24).pixmap(colour(), devicePixelRatioF()));
    setToolTip(consent ? QStringLiteral("Given") : QStringLiteral("Not given"));
}

char32_t ConsentGivenWidget::glyph() const
{
    return m_consent ? kThumbsUp : kThumbsDown;
}

QColor ConsentGivenWidget::colour() const
{
    const TesselTheme &theme = TesselTheme::of(this);
    return m_consent ? theme.accent1() : theme.alternate();
}
