/*
 * Builds the empty-state notice of lists: a column with equal stretch above and below centres an
 * icon over a label in the theme's title style at size 20, both in the primary text colour.
 * setText changes only the label.
 */
#include "ui/components/no_data_widget.h"

#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"

#include <QLabel>
#include <QVBoxLayout>

NoDataWidget::NoDataWidget(const QString &text, NoDataModel *provided, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<NoDataModel>(this, provided))
{
    setObjectName(QStringLiteral("NoData"));
    const TesselTheme &theme = TesselTheme::of(this);
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("NoDataIcon"));
    // The icon is drawn once here, at the pixel ratio known now, and is not redrawn later.
    icon->setPixmap(TesselIcon::solid(0xF002, 60).pixmap(theme.primaryText(), devicePixelRatioF())); // magnifier
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    m_text = new MessageLabel(text.isEmpty() ? QStringLiteral("Data not found") : text, this);
    m_text->setObjectName(QStringLiteral("NoDataText"));
    m_text->setAlignment(Qt::AlignCenter);
    TextStyle style = theme.titleMedium();
    style.fontFamily = QStringLiteral("Ubuntu");
    style.color = theme.primaryText();
    style.fontSize = 20;
    m_text->setFont(style.font());
    // The colour is passed as a style sheet because setFont carries only the font.
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primaryText().name()));
    column->addWidget(m_text);
    column->addStretch(1);
}

NoDataWidget::~NoDataWidget() = default;

QString NoDataWidget::text() const
{
    return m_text->text();
}

void NoDataWidget::setText(const QString &text)
{
    // Keeps the constructor's fallback, so an empty text never leaves a blank notice.
    m_text->setText(text.isEmpty() ? QStringLiteral("Data not found") : text);
}
