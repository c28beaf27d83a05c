#pragma once

#include "ui/tessel/tessel_theme.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// The new-person form's building blocks. `form` is the page they go on: it
// parents them and gives the theme.
namespace NewPersonFields {
// The height of the form's text fields and drop-downs.
constexpr int kFieldHeight = kTextFieldHeight;
// A field's label, with a red star when the field is required.
QWidget *labelRow(QWidget *form, const QString &text, bool required);
QLineEdit *textField(QWidget *form, const QString &name, const QString &hint);
// The red message under a field; hidden while empty.
QLabel *errorLabel(QWidget *form, const QString &name);
// The field's border: red while `message` is shown.
void styleField(QWidget *form, QLineEdit *field, const QString &message);
// A check box with its "Opt In" text and consent indicator ("<name>Consent"),
// after `field` when there is one, as a row of `column`.
QCheckBox *optInRow(QWidget *form, QVBoxLayout *column, const QString &name, QWidget *field, QLabel **indicator);
// Every edit of a name field rewritten with capitals, the cursor kept.
void capitaliseOnEdit(QLineEdit *field);
// The consent indicator beside a check box: thumbs up when given, down when not.
void showConsent(QLabel *indicator, bool consent);
}
