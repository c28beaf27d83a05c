/*
 * Sets up a kiosk on the barcode scan page and drives it with a simulated wedge scanner that sends
 * one key every 3 ms to the focused window. The data is four people: three are in today's session
 * 10 and the fourth is in none. setUpRoad must run before scanner(), lookups() or m_profiles are
 * used. tearDownRoad releases the scanner and the lookup recorder before the kiosk is torn down.
 * Each navigation that lands on a profile page appends that page's studentId, or -1, to
 * m_profiles, so tests can compare which profiles opened and in what order.
 */
#pragma once

#include "kiosk_fixture.h"

#include "core/installation_settings.h"
#include "support/scan_lookups.h"

#include <QTimer>
#include <QWindow>
#include <memory>

// A keyboard-wedge scanner: each key goes to the window a few ms after the
// one before, the way the platform delivers it (to whatever has the focus).
class WedgeScanner
{
public:
    explicit WedgeScanner(QWidget *window)
        : m_window(window->windowHandle())
    {
        // 3 ms between keys; the timer keeps firing until next() finds nothing left to send.
        m_timer.setInterval(3);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { next(); });
    }
    // Queues keys; '\n' stands for Enter.
    void type(const QString &keys)
    {
        m_keys += keys;
        // start() on a running timer restarts it; keys already queued keep their place ahead of
        // the new ones.
        m_timer.start();
    }
    void scan(const QString &code) { type(code + QLatin1Char('\n')); }
    // Idle means every queued key has been delivered and no click is in progress.
    bool idle() const { return m_keys.isEmpty() && !m_typing; }
    bool waitIdle()
    {
        // Spins the event loop for up to 10 s and returns false if keys are still queued then.
        return QTest::qWaitFor([&] { return idle(); }, 10000);
    }

private:
    void next()
    {
        // An empty queue stops the timer; so does a tick that arrives while a key is still being
        // clicked.
        if (m_keys.isEmpty() || m_typing) {
            m_timer.stop();
            return;
        }
        m_typing = true;
        const QChar c = m_keys.front();
        m_keys.remove(0, 1);
        // Enter goes out as Key_Return, and every other character as its Latin-1 key.
        if (c == QLatin1Char('\n'))
            QTest::keyClick(m_window, Qt::Key_Return);
        else
            QTest::keyClick(m_window, c.toLatin1());
        m_typing = false;
    }

    // The window handle, not a widget, so each key lands wherever the focus is at that moment.
    QWindow *m_window;
    QTimer m_timer;
    QString m_keys;
    bool m_typing = false;
};

class ScannerRoadFixture : public KioskFixture
{
public:
    void setUpRoad()
    {
        setUpKiosk();
        // One session today for three people; the fourth has none.
        today(10, "Juniors");
        const QStringList codes { "A100", "B200", "C300", "D400" };
        // People 1 to 4 get the codes A100 to D400, and only people 1 to 3 join session 10.
        for (qint64 p = 1; p <= 4; ++p) {
            person(p, "Amy", QString("Pond%1").arg(p));
            barcode(p, codes[p - 1]);
            if (p <= 3)
                sessionPerson(10, p);
        }
        // Records every code the kiosk looks up, in order.
        m_lookups = std::make_unique<ScanLookups>(router());
        QObject::connect(router(), &FFRouter::locationChanged, router(), [this] {
            if (auto *p = page<ProfileWidget>())
                m_profiles.append(p->model()->params().studentId.value_or(-1));
        });
        // Key clicks go to the active window, so it must be active before any scan.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        router()->go("BarcodeScan", { { "locationId", "0" } });
        // The scanner types into whatever has focus, so the code field must have it before the
        // scanner exists.
        ASSERT_TRUE(QTest::qWaitFor([&] { return scanPage() && scanPage()->codeField()->hasFocus(); }, 5000));
        m_scanner = std::make_unique<WedgeScanner>(window());
    }
    void tearDownRoad()
    {
        m_scanner.reset();
        m_lookups.reset();
        // Clears any app PIN a test set, so it does not carry into the next test.
        InstallationSettings::instance().defaultAppPin.clear();
        tearDownKiosk();
    }

    void displayTime(const char *text)
    {
        FFAppState::instance().updateSettingsStruct(
            [text](SettingsStruct &s) { s.MessageDisplayTime = QString::fromLatin1(text); });
    }
    BarcodeScanWidget *scanPage() const { return page<BarcodeScanWidget>(); }
    // Back on the scanner page with nothing running and nothing over it.
    bool kioskIdle() const
    {
        BarcodeScanWidget *p = scanPage();
        return p && !p->model()->lookupRunning() && openResultSheets(window()).isEmpty() && alert() == nullptr;
    }
    bool waitSheet()
    {
        return QTest::qWaitFor([&] { return !openResultSheets(window()).isEmpty(); }, 5000);
    }

    WedgeScanner &scanner() { return *m_scanner; }

    std::unique_ptr<WedgeScanner> m_scanner;
    const QStringList &lookups() const { return m_lookups->codes(); }

    std::unique_ptr<ScanLookups> m_lookups;
    QList<qint64> m_profiles;
};
