/*
 * Tests the settings menu page, opened through the fixture's router. The first tests cover which
 * switches start on for a new installation or an empty stored record, and which labels and
 * icon-bar buttons the page shows. Further tests check that each leading row or arrow pushes its
 * route above the menu, that the PIN row runs the old-PIN then new-PIN flow, and that a switch
 * writes to both the app state and the stored "ff_Settings" record on every tap. Each test that
 * needs a record calls restoreState before openAt, so the page is built from that record. The
 * biometric tests check that turning the switch on asks through a confirm dialog and that turning
 * it off asks nothing.
 */
#include "settings_fixture.h"

#include "platform/keep_awake.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/pages/settings/settings_controls.h"
#include "ui/pages/settings/settings_main_widget.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Looks up a SettingsSwitch by object name through the fixture's typed control lookup; callers
// dereference the result directly, so the name must exist on the open page.
SettingsSwitch *toggle(const SettingsTest &t, const char *name)
{
    return t.control<SettingsSwitch>(QLatin1String(name));
}

TEST_F(Settings, NewInstallationShowsPersonImageOnAndTheOthersOff)
{
    openAt(QStringLiteral("SettingsMain"));
    ASSERT_NE(page<SettingsMainWidget>(), nullptr);
    // No record is restored, so these are the values for a new installation: only the person image
    // switch is on.
    EXPECT_TRUE(toggle(*this, "SettingsPersonImage")->isChecked());
    EXPECT_FALSE(toggle(*this, "SettingsScreenAwake")->isChecked());
    EXPECT_FALSE(toggle(*this, "SettingsBiometricAuth")->isChecked());
}

TEST_F(Settings, UnsetFieldsReadAsTheRecordReadsThem)
{
    // An empty JSON object, a stored record with no fields set, which is not the same case as
    // having no record at all.
    restoreState({ { QStringLiteral("ff_Settings"), QStringLiteral("{}") } });
    openAt(QStringLiteral("SettingsMain"));
    // Compared with the new-installation test, only the biometric switch reads differently here.
    EXPECT_TRUE(toggle(*this, "SettingsPersonImage")->isChecked());
    EXPECT_FALSE(toggle(*this, "SettingsScreenAwake")->isChecked());
    EXPECT_TRUE(toggle(*this, "SettingsBiometricAuth")->isChecked()); // unset biometric counts as on
}

TEST_F(Settings, PageTextsAsGiven)
{
    openAt(QStringLiteral("SettingsMain"));
    // Only non-empty label texts are collected, and the check below is containment, so extra
    // labels or a different order do not fail it.
    QStringList texts;
    for (QLabel *l : page<SettingsMainWidget>()->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            texts << l->text();
    // Every visible row title and subtitle of the menu, matched exactly, punctuation included.
    const QStringList expected { "Settings", "Person Image", "Display student or prospect photos in admin mode",
        "Screen Awake", "Prevent the screen from sleeping", "Biometric Authentication",
        "Enable fingerprint or facial recognition", "Sync", "Syncing data", "Diagnostics Upload",
        "Send database to support", "PIN", "Set up or change app PIN code", "Message Display Time",
        "Duration of attendance success/failure message on screen", "Sound Options",
        "Enable sound for attendance status messages", "About" };
    for (const QString &e : expected)
        EXPECT_TRUE(texts.contains(e)) << e.toStdString();
    // The bar: back and log-out, no settings or refresh.
    EXPECT_NE(control("IconBarBack"), nullptr);
    EXPECT_NE(control("IconBarLogOut"), nullptr);
    // The absence checks rely on control returning null for an unknown object name.
    EXPECT_EQ(control("IconBarSettings"), nullptr);
    EXPECT_EQ(control("IconBarRefresh"), nullptr);
}

// The title's letters, tails included, end above its divider with room to spare.
TEST_F(Settings, TheTitleKeepsClearOfItsDivider)
{
    openAt(QStringLiteral("SettingsMain"));
    auto *page = this->page<SettingsMainWidget>();
    ASSERT_NE(page, nullptr);
    QCoreApplication::sendPostedEvents(); // the layout places them
    auto *title = page->findChild<QLabel *>(QStringLiteral("SettingsTitle"));
    auto *divider = page->findChild<QFrame *>(QStringLiteral("SettingsDivider"));
    ASSERT_TRUE(title && divider);
    const QRect text = title->contentsRect();
    // Bottom of the drawn letters in page coordinates: the rect's top plus half of the rect height
    // and font height together. For example, a mapped top of 10, a rect height of 40 and a font
    // height of 18 give 10 + (40 + 18) / 2 = 39, so a divider at y 45 passes and one at 44 fails.
    const int lettersBottom = title->mapTo(page, QPoint(0, text.top())).y()
        + (text.height() + title->fontMetrics().height()) / 2; // the text is centred in its rect
    EXPECT_GE(divider->mapTo(page, QPoint(0, 0)).y() - lettersBottom, 6);
}

// ---- the rows that lead on

struct RowCase
{
    // Route name that is appended to the control's object-name prefix and is expected on top of
    // the router stack afterwards.
    const char *route;
    bool arrow; // the arrow button rather than the row itself
};

// gtest calls this to print the parameter in failure messages, for example "Sync arrow".
void PrintTo(const RowCase &c, std::ostream *os)
{
    *os << c.route << (c.arrow ? " arrow" : " row");
}

class SettingsRows : public SettingsParam<RowCase>
{
};

TEST_P(SettingsRows, PushTheirRouteAboveTheMenu)
{
    const RowCase &c = GetParam();
    openAt(QStringLiteral("SettingsMain"));
    const QString prefix = c.arrow ? QStringLiteral("SettingsArrow_") : QStringLiteral("SettingsRow_");
    // The object name is the prefix plus the route, for example "SettingsArrow_Sync" or
    // "SettingsRow_About".
    click(control(prefix + QLatin1String(c.route)));
    // The expected stack shows that openAt leaves the menu above Home, with the new route pushed
    // on top of both.
    EXPECT_EQ(m_router->stackRouteNames(), (QStringList { "Home", "SettingsMain", QLatin1String(c.route) }));
    EXPECT_TRUE(m_router->currentLocation().startsWith(QLatin1Char('/')));
    // Popping the pushed route must bring back a live menu page rather than an empty window.
    m_router->pop();
    EXPECT_NE(page<SettingsMainWidget>(), nullptr); // back returns to the menu
}

// Five routes, each reached once by its arrow and once by its row; the generator builds names such
// as "SyncArrow" and "AboutRow", which are valid gtest names because the routes hold only letters.
INSTANTIATE_TEST_SUITE_P(Routes, SettingsRows,
    ::testing::Values(RowCase { "Sync", true }, RowCase { "Sync", false }, RowCase { "DiagnosticsPage", true },
        RowCase { "DiagnosticsPage", false }, RowCase { "MessageDisplayTime", true },
        RowCase { "MessageDisplayTime", false }, RowCase { "SoundOptions", true }, RowCase { "SoundOptions", false },
        RowCase { "About", true }, RowCase { "About", false }),
    [](const auto &info) { return std::string(info.param.route) + (info.param.arrow ? "Arrow" : "Row"); });

TEST_F(Settings, ADoubleTapOpensOnePage)
{
    openAt(QStringLiteral("SettingsMain"));
    QWidget *row = control("SettingsRow_About");
    ASSERT_NE(row, nullptr);
    // The first tap goes through the fixture's click; the second is a raw QTest click on the same
    // row widget, now covered by the About page.
    click(row);
    // The menu now lies under "About": its row starts nothing more.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    // Pending events are processed so that a second push, if any happened, would already show in
    // the stack.
    flush();
    EXPECT_EQ(m_router->stackRouteNames(), (QStringList { "Home", "SettingsMain", "About" }));
}

TEST_F(Settings, PinRowChangesTheAppPin)
{
    // A stored PIN of 1357 is what the old-PIN screen checks against below.
    restoreState({ { QStringLiteral("ff_Settings"), QStringLiteral(R"({"PIN":"1357"})") } });
    openAt(QStringLiteral("SettingsMain"));
    EXPECT_EQ(control("SettingsArrow_PIN"), nullptr); // an icon only, no button
    click(control("SettingsRow_PIN"));
    // Pads are searched across the whole window, not only under the settings page.
    const auto pad = [this](const char *name) { return m_window->findChild<PinPadWidget *>(QLatin1String(name)); };
    // The lock screen may appear after a delay, so it is polled for up to 2000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pad("PinLockScreen") != nullptr; }, 2000));
    EXPECT_EQ(pad("PinLockScreen")->title(), "Enter old app PIN");
    // Each digit is pressed on the key whose object name is "PinKey" followed by that digit, for
    // example "PinKey8".
    const auto enter = [](PinPadWidget *p, const QString &digits) {
        for (QChar d : digits)
            QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("PinKey") + d), Qt::LeftButton);
    };
    enter(pad("PinLockScreen"), "1357");
    ASSERT_NE(pad("PinCreateScreen"), nullptr);
    // The new PIN is entered twice on the create screen: once to choose it and once to confirm it.
    enter(pad("PinCreateScreen"), "8642");
    enter(pad("PinCreateScreen"), "8642");
    // Both pads must be gone before the stored record is read; flush runs inside each poll so
    // their closing events are delivered.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            flush();
            return pad("PinLockScreen") == nullptr && pad("PinCreateScreen") == nullptr;
        },
        2000));
    EXPECT_EQ(storedSettings()->PIN, QString("8642"));
    EXPECT_NE(page<SettingsMainWidget>(), nullptr); // back on the menu
}

// ---- the switches

struct SwitchCase
{
    const char *label;
    const char *name;
    // Pointer to an optional<bool> member of SettingsStruct, so one test body can read the same
    // field from the app state and from the stored record.
    std::optional<bool> SettingsStruct::*field;
    bool startsOn;
};

void PrintTo(const SwitchCase &c, std::ostream *os)
{
    *os << c.label;
}

class SettingsSwitches : public SettingsParam<SwitchCase>
{
};

TEST_P(SettingsSwitches, StoreEachChangeAtOnce)
{
    const SwitchCase &c = GetParam();
    // Stored record: everything on, so the biometric question does not come up.
    restoreState({ { QStringLiteral("ff_Settings"),
        QStringLiteral(R"({"PersonImage":"true","ScreenAwake":"true","BiometricAuth":"true","PIN":"1357"})") } });
    openAt(QStringLiteral("SettingsMain"));
    SettingsSwitch *s = toggle(*this, c.name);
    ASSERT_NE(s, nullptr);
    // Precondition: the switch starts on, so the taps below go off, on, off.
    ASSERT_TRUE(s->isChecked());
    for (bool expected : { false, true, false }) {
        click(s);
        EXPECT_EQ(s->isChecked(), expected);
        // An optional<bool> equals a bool only when it holds that value, so an unset field fails
        // this check.
        EXPECT_EQ(FFAppState::instance().Settings().*(c.field), expected);
        const std::optional<SettingsStruct> stored = storedSettings();
        ASSERT_TRUE(stored);
        EXPECT_EQ((*stored).*(c.field), expected);
        EXPECT_EQ(stored->PIN, QString("1357")); // the rest of the record kept
    }
    // Reopened, the page shows what was stored.
    m_router->pop();
    // Pushing the route again builds a new page, which must read the switch state from what was
    // stored and show it off after the three taps.
    m_router->push(QStringLiteral("SettingsMain"));
    flush();
    EXPECT_FALSE(toggle(*this, c.name)->isChecked());
}

// Only these two switches share this test; the biometric switch is covered separately because
// turning it on opens a dialog.
INSTANTIATE_TEST_SUITE_P(Fields, SettingsSwitches,
    ::testing::Values(SwitchCase { "PersonImage", "SettingsPersonImage", &SettingsStruct::PersonImage, true },
        SwitchCase { "ScreenAwake", "SettingsScreenAwake", &SettingsStruct::ScreenAwake, true }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Settings, ScreenAwakeSwitchesTheKeepAwakeLock)
{
    openAt(QStringLiteral("SettingsMain"));
    // On a new installation Screen Awake starts off, so the first tap turns it on and the second
    // turns it off again.
    click(toggle(*this, "SettingsScreenAwake"));
    // Polled, because the keep-awake state may change only after the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([] { return screenKeptAwake(); }, 2000));
    click(toggle(*this, "SettingsScreenAwake"));
    EXPECT_TRUE(QTest::qWaitFor([] { return !screenKeptAwake(); }, 2000));
}

// ---- biometric authentication

struct BiometricCase
{
    const char *label;
    int answer; // 1 yes, 0 no, -1 dismissed
    // Expected final switch position and stored value once the dialog is answered.
    bool stored;
};

void PrintTo(const BiometricCase &c, std::ostream *os)
{
    *os << c.label;
}

class BiometricSwitch : public SettingsParam<BiometricCase>
{
};

TEST_P(BiometricSwitch, TurningOnAsksFirst)
{
    const BiometricCase &c = GetParam();
    openAt(QStringLiteral("SettingsMain")); // first start: off
    // Snapshot of the stored record, used for the unchanged check when the answer is not yes.
    const std::optional<SettingsStruct> before = storedSettings();
    SettingsSwitch *s = toggle(*this, "SettingsBiometricAuth");
    click(s);
    EXPECT_TRUE(s->isChecked()); // shows the new position while it asks
    ConfirmDialog *dialog = nullptr;
    // The lambda assigns the found dialog to the outer pointer and returns it, so the wait ends
    // once the pointer is non-null.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (dialog = m_window->findChild<ConfirmDialog *>(QStringLiteral("BiometricAuthDialog"))); }, 2000));
    EXPECT_EQ(dialog->title(), "Biometric Authentication");
    EXPECT_EQ(dialog->content(), "Enable Biometric Authentication?");
    EXPECT_EQ(dialog->noButton()->text(), "No");
    EXPECT_EQ(dialog->yesButton()->text(), "Yes");
    // Yes and No are real button clicks; a dismissal calls reject() and presses neither button.
    if (c.answer == 1)
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
    else if (c.answer == 0)
        QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
    else
        dialog->reject();
    // After No or a dismissal, the switch has to return to off by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s->isChecked() == c.stored; }, 2000));
    flush();
    // Here the app state is read through biometricAuth(), not through the field itself.
    EXPECT_EQ(FFAppState::instance().Settings().biometricAuth(), c.stored);
    const std::optional<SettingsStruct> after = storedSettings();
    // On yes the field must be an explicit true; on any other answer the whole stored record must
    // match the snapshot.
    if (c.stored)
        EXPECT_EQ(after->BiometricAuth, std::optional<bool>(true));
    else
        EXPECT_EQ(after, before); // not touched
}

INSTANTIATE_TEST_SUITE_P(Answers, BiometricSwitch,
    ::testing::Values(
        BiometricCase { "Yes", 1, true }, BiometricCase { "No", 0, false }, BiometricCase { "Dismissed", -1, false }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Settings, TurningBiometricOffAsksNothing)
{
    // Biometric stored as on, so the first tap turns it off.
    restoreState({ { QStringLiteral("ff_Settings"), QStringLiteral(R"({"BiometricAuth":"true"})") } });
    openAt(QStringLiteral("SettingsMain"));
    click(toggle(*this, "SettingsBiometricAuth"));
    EXPECT_EQ(m_window->findChild<ConfirmDialog *>(QStringLiteral("BiometricAuthDialog")), nullptr);
    // Turning off stores an explicit false rather than clearing the field.
    EXPECT_EQ(storedSettings()->BiometricAuth, std::optional<bool>(false));
}

}
