/*
 * Shows a full-window PIN pad over the app, either checking a PIN (openVerify) or asking for a new
 * one twice (openCreate). Digits come from the on-screen keys, or from the keyboard through
 * PinKeyPace, which passes a person's digits to pressDigit and sends a scanner's code on as
 * scanTyped; each completed entry goes to entryComplete. Wrong PINs feed the shared
 * PinAttemptLimit, and while that asks for a wait, showWait disables the keys and counts down.
 * finish() is the single way out: it wipes the entry, emits finished so any pad it hid comes back,
 * and closes the pad, which deletes itself.
 */
#include "ui/lock/pin_pad_widget.h"

#include "ui/lock/pin_attempt_limit.h"
#include "ui/lock/pin_key_pace.h"

#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// One dot per digit, filled as digits are entered.
class PinDotsWidget : public QWidget
{
public:
    explicit PinDotsWidget(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("PinDots"));
    }

    // Called with the filled count after each change; refused draws all the dots in the theme's
    // error colour.
    void setState(int total, int filled, bool refused)
    {
        m_total = total;
        m_filled = filled;
        m_refused = refused;
        updateGeometry();
        update();
    }
    bool refused() const { return m_refused; }
    // At least one slot wide, so a pad with no digits still has a dots row 36 wide.
    QSize sizeHint() const override { return QSize(qMax(1, m_total) * 36, 28); }
    // Never squashed: the dots stay round however little room the window has.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int d = 18;
        const int step = 36;
        // Centres the row: 4 dots in a widget 200 wide take 144, so the first slot starts at 28
        // and its dot at 37, then 73, 109 and 145.
        const int x0 = (width() - m_total * step) / 2 + (step - d) / 2;
        const QColor line = m_refused ? TesselTheme::of(this).error() : QColor(Qt::white);
        for (int i = 0; i < m_total; ++i) {
            const QRect r(x0 + i * step, (height() - d) / 2, d, d);
            p.setPen(QPen(line, 2));
            p.setBrush(i < m_filled ? QBrush(line) : Qt::NoBrush);
            p.drawEllipse(r);
        }
    }

private:
    int m_total = 0;
    int m_filled = 0;
    bool m_refused = false;
};

namespace {
// A key of the pad: a ring drawn as a circle (a style sheet's round corners
// flattened and brightened it where it met the key's edges), filled while pressed.
class PinKey : public QPushButton
{
public:
    PinKey(const QString &text, QWidget *parent)
        : QPushButton(text, parent)
    {
    }
    bool ring = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by 1 so the pen, 2 wide, stays inside the key.
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(ring ? QPen(QColor(255, 255, 255, 179), 2) : Qt::NoPen);
        p.setBrush(isDown() ? QBrush(QColor(255, 255, 255, 64)) : Qt::NoBrush);
        p.drawEllipse(circle);
        // Dimmed text marks a key disabled, during a wait or when no PIN is set.
        p.setPen(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 110));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

constexpr int kKeySide = 72;
constexpr int kKeyGap = 18;

PinKey *keyButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new PinKey(text, parent);
    b->setObjectName(name);
    b->setFixedSize(kKeySide, kKeySide);
    // No focus, so the pad itself keeps the keyboard and its keyPressEvent sees every key.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    QFont f = TextStyle {}.font();
    f.setPixelSize(28);
    b->setFont(f);
    return b;
}
}

PinPadWidget *PinPadWidget::openVerify(
    QWidget *context, const QString &title, const QString &pin, bool showBiometricKey)
{
    // Parented to the window, so setGeometry and the event filter make it cover the whole window.
    // An empty PIN gives zero digits, so pressDigit takes none.
    auto *pad = new PinPadWidget(context->window(), Mode::Verify, int(pin.size()));
    pad->m_pin = pin;
    pad->build(showBiometricKey);
    pad->setTitle(title);
    if (pin.isEmpty()) {
        // Without a PIN nothing could be matched; say so rather than unlock on nothing.
        pad->m_status->setText(QStringLiteral("No app PIN is set up for this installation."));
        pad->m_status->show();
        pad->setKeysEnabled(false);
    } else {
        // Picks up a wait still running from an earlier pad, since the limit is shared.
        pad->showWait();
    }
    pad->coverPadsBelow();
    pad->show();
    pad->raise();
    pad->setFocus();
    return pad;
}

PinPadWidget *PinPadWidget::openCreate(QWidget *context, const QString &title, const QString &confirmTitle, int digits)
{
    auto *pad = new PinPadWidget(context->window(), Mode::Create, digits);
    pad->m_createTitle = title;
    pad->m_confirmTitle = confirmTitle;
    pad->build(false);
    pad->setTitle(title);
    pad->coverPadsBelow();
    pad->show();
    pad->raise();
    pad->setFocus();
    return pad;
}

void PinPadWidget::coverPadsBelow()
{
    // Both barriers are see-through: the pad below, its title above all, would show
    // through this one. It hides until this one has finished.
    for (PinPadWidget *below : parentWidget()->findChildren<PinPadWidget *>(Qt::FindDirectChildrenOnly)) {
        if (below == this || below->m_finished || !below->isVisible())
            continue;
        below->hide();
        // below is the context, so the connection goes away with it; a pad that finished in the
        // meantime stays hidden.
        connect(this, &PinPadWidget::finished, below, [below] {
            if (below->m_finished)
                return;
            below->show();
            below->raise();
            below->setFocus();
        });
    }
}

PinPadWidget::PinPadWidget(QWidget *window, Mode mode, int digits)
    : QWidget(window)
    , m_mode(mode)
    , m_digits(digits)
{
    setObjectName(mode == Mode::Verify ? QStringLiteral("PinLockScreen") : QStringLiteral("PinCreateScreen"));
    // The close() in finish() then deletes the pad.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(window->rect());
    // Follows the window's resizes through eventFilter.
    window->installEventFilter(this);
    m_pace = new PinKeyPace(digits, this);
    connect(m_pace, &PinKeyPace::digitsTyped, this, [this](const QString &digits) {
        // Checked per digit: once the pad has finished, the rest of the burst's digits go nowhere.
        for (QChar c : digits)
            if (!m_finished)
                pressDigit(c.digitValue());
    });
    connect(m_pace, &PinKeyPace::scanTyped, this, [this](const QString &code) {
        qCDebug(lcUi) << "PIN pad: a scan came while it was up; it is no PIN";
        emit scanTyped(code);
    });
    connect(m_pace, &PinKeyPace::dropped, this, [] { qCDebug(lcUi) << "PIN pad: keys that are no PIN were dropped"; });
}

void PinPadWidget::build(bool showBiometricKey)
{
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("PinTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont tf = TextStyle {}.font();
    tf.setPixelSize(24);
    m_title->setFont(tf);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    outer->addWidget(m_title);

    m_dots = new PinDotsWidget(this);
    m_dots->setState(m_digits, 0, false);
    outer->addSpacing(16);
    outer->addWidget(m_dots, 0, Qt::AlignHCenter);

    auto *status = new MessageLabel(QString(), this);
    status->setObjectName(QStringLiteral("PinStatus"));
    status->setAlignment(Qt::AlignCenter);
    status->setStyleSheet(QStringLiteral("color: white;"));
    // Its line is kept while it is empty: the keypad never moves when a message appears.
    status->keepRoomForLines(1);
    status->hide();
    m_status = status;
    outer->addWidget(m_status);
    outer->addSpacing(16);

    auto *grid = new QGridLayout;
    grid->setSpacing(kKeyGap);
    m_keys = grid;
    for (int d = 1; d <= 9; ++d) {
        QPushButton *b = keyButton(QString::number(d), QStringLiteral("PinKey%1").arg(d), this);
        connect(b, &QPushButton::clicked, this, [this, d] { pressDigit(d); });
        // Digits 1 to 9 fill three rows, so 5 goes to row 1, column 1. Row 3 holds the fingerprint
        // key, 0 and delete.
        grid->addWidget(b, (d - 1) / 3, (d - 1) % 3);
    }
    if (showBiometricKey) {
        const TesselIcon fingerprint = TesselIcon::solid(0xF577, 30); // fingerprint
        m_biometricKey = keyButton(fingerprint.glyph(), QStringLiteral("PinKeyBiometric"), this);
        m_biometricKey->setFont(fingerprint.font());
        // The pad only passes the click on; its own state does not change.
        connect(m_biometricKey, &QPushButton::clicked, this, &PinPadWidget::biometricRequested);
        grid->addWidget(m_biometricKey, 3, 0);
    }
    QPushButton *zero = keyButton(QStringLiteral("0"), QStringLiteral("PinKey0"), this);
    connect(zero, &QPushButton::clicked, this, [this] { pressDigit(0); });
    grid->addWidget(zero, 3, 1);
    const TesselIcon backspace = TesselIcon::solid(0xF55A, 26); // delete-left
    PinKey *del = keyButton(backspace.glyph(), QStringLiteral("PinKeyDelete"), this);
    del->setFont(backspace.font());
    del->ring = false;
    connect(del, &QPushButton::clicked, this, &PinPadWidget::pressDelete);
    grid->addWidget(del, 3, 2);

    auto *gridHost = new QWidget(this);
    gridHost->setLayout(grid);
    outer->addWidget(gridHost, 0, Qt::AlignHCenter);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("PinCancel"));
    cancel->setFocusPolicy(Qt::NoFocus);
    cancel->setCursor(Qt::PointingHandCursor);
    QFont cf = TextStyle {}.font();
    cf.setPixelSize(18);
    cancel->setFont(cf);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none; "
                                         "padding: 12px; }"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_finished)
            return;
        // cancelled comes before finished, so a listener learns the reason before the pad goes.
        emit cancelled();
        finish();
    });
    outer->addSpacing(12);
    outer->addWidget(cancel, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

QString PinPadWidget::title() const
{
    return m_title ? m_title->text() : QString();
}

bool PinPadWidget::biometricKeyShown() const
{
    // False when no fingerprint key was built.
    return m_biometricKey && !m_biometricKey->isHidden();
}

void PinPadWidget::setTitle(const QString &title)
{
    m_title->setText(title);
}

void PinPadWidget::setKeysEnabled(bool enabled)
{
    // The fingerprint key stays while the pad waits: the operating system guards its own tries.
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->objectName() != QLatin1String("PinCancel") && (b != m_biometricKey || !m_waiting))
            b->setEnabled(enabled);
}

void PinPadWidget::showWait()
{
    const qint64 ms = PinAttemptLimit::shared().waitMs();
    if (ms <= 0) {
        // Only a pad that was waiting restores its keys and clears the message; otherwise nothing
        // changes.
        if (m_waiting) {
            m_waiting = false;
            m_waitTick->stop();
            m_status->hide();
            m_dots->setState(m_digits, 0, false);
            setKeysEnabled(true);
        }
        return;
    }
    if (!m_waiting) {
        m_waiting = true;
        // Half-typed digits are dropped when a wait begins.
        m_entered.clear();
        setKeysEnabled(false);
        // Made once and reused; each tick calls showWait again until the wait is over.
        if (!m_waitTick) {
            m_waitTick = new QTimer(this);
            connect(m_waitTick, &QTimer::timeout, this, &PinPadWidget::showWait);
        }
    }
    // Rounded up: with 61500 ms left it shows 62 s, written as 1 min 2 s.
    const qint64 seconds = (ms + 999) / 1000;
    const QString left = seconds < 60 ? QStringLiteral("%1 s").arg(seconds)
                                      : QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    m_status->setText(QStringLiteral("Too many wrong PINs. Try again in %1.").arg(left));
    m_status->show();
    // Tick on the next whole second of the wait, so the count and the end are on time.
    m_waitTick->start(int(ms % 1000 == 0 ? 1000 : ms % 1000));
}

void PinPadWidget::resetEntry()
{
    m_entered.clear();
    m_dots->setState(m_digits, 0, false);
}

void PinPadWidget::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Wipe the digits before the page goes.
    m_entered.fill(QLatin1Char('0'));
    m_entered.clear();
    // The pace's pending burst is wiped too, so nothing buffered is emitted after the pad has
    // finished.
    m_pace->clear();
    // finished goes out before close(), so the pads hidden below show again while this one is
    // still in place.
    emit finished();
    close();
}

void PinPadWidget::pressDigit(int digit)
{
    // Ignored after finish, during a wait, without a PIN, or once the entry is full; the last
    // guard keeps a burst from overfilling it.
    if (m_finished || m_waiting || m_digits <= 0 || m_entered.size() >= m_digits)
        return;
    // In create mode, a mismatch message goes away with the next digit; in verify mode the status
    // line is left as it is.
    if (m_status->isVisible() && m_mode == Mode::Create)
        m_status->hide();
    m_entered.append(QChar(u'0' + digit));
    m_dots->setState(m_digits, int(m_entered.size()), false);
    if (m_entered.size() == m_digits)
        entryComplete();
}

void PinPadWidget::pressDelete()
{
    if (m_finished || m_waiting || m_entered.isEmpty())
        return;
    m_entered.chop(1);
    m_dots->setState(m_digits, int(m_entered.size()), false);
}

void PinPadWidget::entryComplete()
{
    // Copied and cleared before any signal, so a listener sees an empty entry and the next digit
    // starts afresh.
    const QString entry = m_entered;
    m_entered.clear();
    if (m_mode == Mode::Verify) {
        if (entry == m_pin) {
            PinAttemptLimit::shared().accepted();
            m_dots->setState(m_digits, 0, false);
            emit unlocked();
        } else {
            m_dots->setState(m_digits, 0, true);
            // The dots turn red first. From the fifth wrong PIN in a row, refused() starts a wait,
            // and showWait then disables the keys and shows the countdown.
            PinAttemptLimit::shared().refused();
            showWait();
        }
        return;
    }
    // Empty until the first of the two entries has been stored.
    if (m_firstEntry.isEmpty()) {
        m_firstEntry = entry;
        setTitle(m_confirmTitle);
        m_dots->setState(m_digits, 0, false);
        return;
    }
    if (entry == m_firstEntry) {
        m_firstEntry.clear();
        m_dots->setState(m_digits, 0, false);
        emit pinCreated(entry);
        return;
    }
    // A mismatch starts over from the first entry, with red dots and the create title again.
    m_firstEntry.clear();
    setTitle(m_createTitle);
    m_dots->setState(m_digits, 0, true);
    m_status->setText(QStringLiteral("The two PINs were not the same. Please try again."));
    m_status->show();
}

void PinPadWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 204)); // the screen below stays visible behind it
}

void PinPadWidget::keyPressEvent(QKeyEvent *event)
{
    // Nothing reaches the page below while the lock is up.
    event->accept();
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Escape) {
        // A pending burst is settled first, so digits typed just before land ahead of the delete
        // or the cancel.
        m_pace->settle();
        if (key == Qt::Key_Backspace) {
            pressDelete();
        } else if (!m_finished) {
            emit cancelled();
            finish();
        }
        return;
    }
    // Enter and Tab end a scanner's code.
    const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
    // Keys with no text that end nothing, such as Shift or the arrows, are ignored. The event
    // timestamp is what PinKeyPace compares bursts by.
    if (ends || !event->text().isEmpty())
        m_pace->key(ends ? QString() : event->text(), ends, event->timestamp());
}

bool PinPadWidget::focusNextPrevChild(bool)
{
    // Tab (a scanner's end of code) never takes the focus to the page below the lock.
    return false;
}

bool PinPadWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the pad the window's size; the event still goes on to the window.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void PinPadWidget::fitKeys()
{
    if (!m_keys || !layout())
        return;
    // What the window leaves for the keypad's four rows once the title, the
    // dots, the message line and the cancel button have theirs: a small or
    // scaled screen gets smaller keys, never less than a finger's.
    const int others = layout()->minimumSize().height() - m_keys->minimumSize().height();
    const int room = height() - others;
    int gap = kKeyGap;
    // Example: room of 400 gives (400 - 54) / 4 = 86 with the 18 gap, clamped to 72. Room of 250
    // gives 49, so the gap shrinks to 10 and the side becomes 55.
    int side = (room - 3 * gap) / 4;
    if (side < kKeySide) {
        gap = 10;
        side = (room - 3 * gap) / 4;
    }
    // Clamped both ways: never larger than the designed 72, and never below kTouchHeight + 4,
    // whatever the room.
    side = std::clamp(side, kTouchHeight + 4, kKeySide);
    m_keys->setSpacing(gap);
    // Every widget in the grid, the fingerprint and delete keys included, gets the same side.
    for (int i = 0; i < m_keys->count(); ++i)
        if (QWidget *key = m_keys->itemAt(i)->widget())
            key->setFixedSize(side, side);
}

void PinPadWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Refitted after each resize, which the event filter causes whenever the window changes size.
    fitKeys();
}

void PinPadWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Sent once: a pad hidden and shown again by a pad above does not report opening twice.
    if (!m_openedSent) {
        m_openedSent = true;
        emit opened();
    }
}
