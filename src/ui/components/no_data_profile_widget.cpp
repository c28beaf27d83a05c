/*
 * Builds the empty-state line of a record screen's section: a single centred label in the theme's
 * body style, set in the Ubuntu family and white, whose current text text() returns.
 */
#include "ui/components/no_data_profile_widget.h"

#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_theme.h"

#include <QLabel>
#include <QVBoxLayout>

NoDataProfileWidget::NoDataProfileWidget(const QString &text, NoDataProfileModel *provided, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<NoDataProfileModel>(this, provided))
{
    setObjectName(QStringLiteral("NoDataProfile"));
    auto *layout = new QVBoxLayout(this);
    // An empty text falls back to the fixed wording only here; there is no setter, so the label
    // keeps this text for the widget's life.
    m_text = new MessageLabel(text.isEmpty() ? QStringLiteral("Data not found") : text, this);
    m_text->setObjectName(QStringLiteral("NoDataProfileText"));
    m_text->setAlignment(Qt::AlignCenter);
    TextStyle style = TesselTheme::of(this).bodyMedium();
    style.fontFamily = QStringLiteral("Ubuntu");
    style.color = QColor(Qt::white);
    m_text->setFont(style.font());
    // setFont takes only the font from the style, so the white colour is set through the style
    // sheet.
    m_text->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(m_text);
}

NoDataProfileWidget::~NoDataProfileWidget() = default;

QString NoDataProfileWidget::text() const
{
    return m_text->text();
}
