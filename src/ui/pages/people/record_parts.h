#pragma once

#include "db/rows/people_rows.h"

#include <QFrame>
#include <QString>
#include <optional>

class QLabel;
class QVBoxLayout;
class ShrinkLabel;

// A collapsible section of a record screen: a tap on its header opens or
// closes it; the body shows only while it is open. Closed at first.
// Object names: "<name>" for the panel, "<name>Header", "<name>Title", "<name>Body".
class RecordPanel : public QFrame
{
    Q_OBJECT

public:
    RecordPanel(const QString &name, const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    void toggle() { setOpen(!m_open); }
    // Replaces what the body holds.
    void clearBody();
    QVBoxLayout *body() const { return m_bodyLayout; }
    QWidget *bodyWidget() const { return m_body; }
    // The texts of the labels in the body, in order.
    QStringList bodyTexts() const;

signals:
    void toggled(bool open);

private:
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_icon = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    bool m_open = false;
};

// White text with a small square bullet in the primary colour.
QWidget *bulletItem(const QString &text, QWidget *parent);
// A bold label in the secondary colour followed by a white value.
QWidget *labelValueLine(const QString &label, const QString &value, QWidget *parent);
// A bold label in the secondary colour on its own line.
QLabel *sectionLabel(const QString &label, QWidget *parent);
// The centred empty text of a list panel.
QWidget *emptyText(const QString &text, QWidget *parent);

// The "tel" or "sms" link of a contact's number (percent-encoded as a path);
// the bare scheme for an empty number, none without a number.
std::optional<QString> contactLink(const QString &scheme, const std::optional<QString> &phone);
// Opens an address with the platform's launcher; a failure shows nothing
// and is printed without the address (it may hold a phone number).
void openAddress(const QString &address);

// The emergency-contacts panel's entries, white lines 2 units thick between them.
void fillContacts(RecordPanel *panel, const QList<GetEmergencyContactRow> &contacts);

// The record screens' header row: a back chevron (safePop), the name with an
// optional line under it, and a settings gear (pushes "SettingsMain").
// Object names: RecordBack, RecordName, RecordSubtitle, RecordSettings.
QWidget *recordHeader(QWidget *page, ShrinkLabel **name, const QString &subtitle);
