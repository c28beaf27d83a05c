#pragma once

#include "ui/tessel/tessel_overlay.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The kit's dialog: a card with its title, its text, an optional body and a row
// of buttons, over the dimmed layer of the kit's overlays, laid over the page
// of its context (so the dialog goes with its page). Open it with
// openAndAwait(); a button or done() closes it.
class TesselDialog : public TesselOverlay
{
    Q_OBJECT

public:
    enum class Placement { centre, bottom };
    enum class ButtonLook { filled, outlined };

    // `context`: any widget of the page (or the window) the dialog belongs to.
    TesselDialog(QWidget *context, const QString &title, const QString &text = QString());
    ~TesselDialog() override;

    // A plain alert: title, text and one button that closes it (Accepted).
    static TesselDialog *alert(QWidget *context, const QString &objectName, const QString &title,
        const QString &text, const QString &buttonText, bool barrierDismissible);

    QString title() const;
    QString text() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }
    QFrame *card() const { return m_card; }

    // What the dialog shows between its text and its buttons; owned by the
    // dialog. A body the window has no room for scrolls; the buttons stay.
    void setBody(QWidget *body);
    // A button at the end of the row; a click closes the dialog with `result`
    // (keepOpen: the caller connects what it does).
    static constexpr int keepOpen = -1;
    QPushButton *addButton(const QString &text, int result, ButtonLook look, const QString &objectName);
    const QList<QPushButton *> &buttons() const { return m_buttons; }

    // Whether a tap on the dimmed layer beside the card, or Esc, closes the
    // dialog (Rejected). Off: only its buttons close it.
    void setBarrierDismissible(bool on) { m_barrierDismissible = on; }
    bool barrierDismissible() const { return m_barrierDismissible; }
    // Centred card (dialogs) or a card across the foot of the page (sheets).
    void setPlacement(Placement placement);
    void setCardColor(const QColor &color);

protected:
    void followHost() override;
    void pressed(QMouseEvent *event) override;
    void keyPressed(QKeyEvent *event) override;

private:
    void styleCard();

    QFrame *m_card = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_bodyScroll = nullptr; // holds the body
    QList<QPushButton *> m_buttons;
    QColor m_cardColor;
    Placement m_placement = Placement::centre;
    bool m_barrierDismissible = true;
};
