#pragma once

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;
class PinDotsWidget;
class PinKeyPace;

// The PIN-pad lock page: laid over the whole window of its context behind an
// 80 % black barrier, with a title, one dot per digit, a keypad with delete
// and a cancel button. Digits, Backspace and Esc work from the keyboard too;
// keys that come as a scan (PinKeyPace) are handed on, never taken as a PIN.
// The entered digits are never shown, logged or exposed.
//
// Verify mode checks the digits against a PIN; Create mode asks for a new PIN
// twice. The page does not close itself on success: its owner decides.
class PinPadWidget : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { Verify, Create };

    // Verify: `pin` is the PIN to check; its length is the number of digits.
    // An empty `pin` cannot be matched: the page says so and offers cancel only.
    static PinPadWidget *openVerify(QWidget *context, const QString &title, const QString &pin, bool showBiometricKey);
    // Create: asks for `digits` digits under `title`, then again under `confirmTitle`.
    static PinPadWidget *openCreate(QWidget *context, const QString &title, const QString &confirmTitle, int digits);

    Mode mode() const { return m_mode; }
    QString title() const;
    int digitCount() const { return m_digits; }
    int enteredCount() const { return int(m_entered.size()); }
    bool biometricKeyShown() const;
    bool isFinished() const { return m_finished; }
    // Verify: true while the pad waits after too many wrong PINs.
    bool waiting() const { return m_waiting; }

    // Clears the entry and starts over (after a successful check that keeps the page).
    void resetEntry();
    // Closes the page; `finished` is emitted once.
    void finish();

signals:
    void opened();
    // Verify: the entered digits equal the PIN.
    void unlocked();
    // Create: both entries alike.
    void pinCreated(const QString &pin);
    void biometricRequested();
    void cancelled();
    void finished();
    // A code scanned while the pad was up; whoever holds scans takes it.
    void scanTyped(const QString &code);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    PinPadWidget(QWidget *window, Mode mode, int digits);
    void build(bool showBiometricKey);
    void pressDigit(int digit);
    void pressDelete();
    void entryComplete();
    void setTitle(const QString &title);
    // Verify: takes no PIN while the attempt limit says wait, and says so.
    void showWait();
    void setKeysEnabled(bool enabled);
    void coverPadsBelow();
    // Sizes the keys to the room the window leaves them.
    void fitKeys();

    Mode m_mode;
    int m_digits;
    QString m_pin; // Verify: the PIN checked against
    QString m_firstEntry; // Create: the first of the two entries
    QString m_createTitle;
    QString m_confirmTitle;
    QString m_entered;
    bool m_finished = false;
    bool m_openedSent = false;
    bool m_waiting = false;
    QTimer *m_waitTick = nullptr;
    PinKeyPace *m_pace = nullptr;
    QGridLayout *m_keys = nullptr;

    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    PinDotsWidget *m_dots = nullptr;
    QPushButton *m_biometricKey = nullptr;
};
