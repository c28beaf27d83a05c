/*
 * Builds the parts of the new-person form, each parented to `form` and styled from that widget's
 * theme. textField creates a line edit and gives it its first border through styleField. Callers
 * can recolour that border later: an empty message gives the normal border and any other text
 * gives a red one, with the "errorShown" property recording which. optInRow creates an indicator
 * label and writes it through `indicator`; showConsent later sets that label's icon and its
 * "consent" property. capitaliseOnEdit hooks a field so each user edit is rewritten through
 * toCapitalization.
 */
#include "ui/pages/people_new/new_person_fields.h"

#include "core/utilities.h"
#include "ui/components/page_common.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_check_box.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const QColor kErrorRed(0xFFE21C3D);
}

namespace NewPersonFields {

// The label and the optional star sit flush, with no margins or spacing. The trailing stretch
// keeps them packed at the left instead of spread across the row.
QWidget *labelRow(QWidget *form, const QString &text, bool required)
{
    const TesselTheme &theme = TesselTheme::of(form);
    auto *row = new QWidget(form);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *label = styledLabel(text, theme.bodyMedium(), row);
    label->setObjectName(QStringLiteral("Label"));
    l->addWidget(label);
    if (required) {
        // The star reuses the label's text style with only its colour changed, so the two match in
        // size and weight.
        TextStyle red = theme.bodyMedium();
        red.color = theme.errorText();
        auto *star = styledLabel(QStringLiteral("*"), red, row);
        star->setObjectName(QStringLiteral("RequiredMark"));
        l->addWidget(star);
    }
    l->addStretch(1);
    return row;
}

QLineEdit *textField(QWidget *form, const QString &name, const QString &hint)
{
    auto *field = new QLineEdit(form);
    // The given name becomes the object name, so the field can be found by it.
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setFont(TesselTheme::of(form).bodyMedium().font());
    field->setMinimumHeight(kFieldHeight);
    // An empty message starts the field in its normal, non-error border.
    styleField(form, field, QString());
    return field;
}

QLabel *errorLabel(QWidget *form, const QString &name)
{
    TextStyle red = TesselTheme::of(form).bodySmall();
    // The message size is fixed at 12 points, whatever size bodySmall has.
    red.fontSize = 12;
    red.color = TesselTheme::of(form).errorText();
    auto *label = new MessageLabel(red, form);
    label->setObjectName(name);
    // A line kept while no message shows: nothing on the form moves when one appears.
    label->keepRoomForLines(1);
    label->hide();
    return label;
}

void styleField(QWidget *form, QLineEdit *field, const QString &message)
{
    const TesselTheme &theme = TesselTheme::of(form);
    // With no message, the border uses the theme's text colour at rest and its primary colour with
    // focus. With any message, both states use kErrorRed, so the field stays red even while it is
    // being edited.
    const QColor enabled = message.isEmpty() ? theme.primaryText() : kErrorRed;
    const QColor focused = message.isEmpty() ? theme.primary() : kErrorRed;
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 4px 8px; }"
                                        "QLineEdit:focus { border: 2px solid %2; }")
                             .arg(enabled.name(), focused.name()));
    // Records on the widget whether the red border is currently applied.
    field->setProperty("errorShown", !message.isEmpty());
}

// `indicator` must point to writable storage: it receives a new label parented to `form`. With a
// field, the field takes all spare width (stretch 1) and the box and indicator sit at the right.
// Without one, the trailing stretch keeps them at the left.
QCheckBox *optInRow(QWidget *form, QVBoxLayout *column, const QString &name, QWidget *field, QLabel **indicator)
{
    auto *row = new QHBoxLayout;
    if (field)
        row->addWidget(field, 1);
    // The words are the box's own: a tap on them ticks it too.
    auto *box = new TesselCheckBox(QStringLiteral("Opt In   "), form);
    box->setObjectName(name);
    box->setFont(TesselTheme::of(form).bodyMedium().font());
    row->addWidget(box);
    *indicator = new QLabel(form);
    (*indicator)->setObjectName(name + QStringLiteral("Consent"));
    row->addWidget(*indicator);
    if (!field)
        row->addStretch(1);
    column->addLayout(row);
    return box;
}

void capitaliseOnEdit(QLineEdit *field)
{
    // textEdited fires only for user edits, not for setText, so the rewrite below does not trigger
    // itself again.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        const QString capitalised = toCapitalization(text);
        // Text that is already capitalised is left untouched, so the cursor is not disturbed.
        if (capitalised == text)
            return;
        // setText moves the cursor to the end, so its position is saved here and put back after
        // the rewrite.
        const int cursor = field->cursorPosition();
        field->setText(capitalised);
        field->setCursorPosition(cursor);
    });
}

void showConsent(QLabel *indicator, bool consent)
{
    const TesselTheme &theme = TesselTheme::of(indicator);
    // Both the icon and its colour follow `consent`. The pixmap is made at the label's device
    // pixel ratio so it stays sharp on high-density screens.
    const TesselIcon icon = TesselIcon::regular(consent ? 0xF164 : 0xF165, 24);
    indicator->setPixmap(icon.pixmap(consent ? theme.accent1() : theme.alternate(), indicator->devicePixelRatioF()));
    // Leaves the shown state readable on the widget itself.
    indicator->setProperty("consent", consent);
}
}
