/*
 * Tests the sound options page. It checks the page's labels and icon bar, and how the master
 * switch and the success and failure checkboxes show the stored "ff_Settings" record, including
 * its nested "SoundsIndividual" record, which is kept as a JSON string. It also checks that every
 * tap is stored at once and read the same way by resultSoundEnabled, and that the demo buttons
 * play sounds without changing the record. SoundOptionsTest watches ResultSoundNotifier::started
 * and appends each started sound to sounds. Both gtest fixtures start that watch after
 * setUpSettings and destroy it before tearDownSettings.
 */
#include "settings_fixture.h"
#include "signal_watch.h"

#include "ui/components/result_sounds.h"
#include "ui/pages/settings/settings_controls.h"
#include "ui/pages/settings/sound_options_widget.h"

#include <QLabel>
#include <optional>

namespace {

class SoundOptionsTest : public SettingsTest
{
public:
    // Records every sound the notifier reports as started, in order, into sounds.
    void startSounds()
    {
        m_watch.emplace(&ResultSoundNotifier::instance(), &ResultSoundNotifier::started,
            [this](ResultSound s) { sounds.append(s); });
    }
    // Destroys the watch; both fixtures call this before the settings teardown runs.
    void stopSounds() { m_watch.reset(); }

    QAbstractButton *button(const char *name) const { return control<QAbstractButton>(QLatin1String(name)); }

    QList<ResultSound> sounds;
    // Held in an optional so it is created in SetUp and destroyed in TearDown, not together with
    // the fixture object.
    std::optional<SignalWatch> m_watch;
};

// Plain fixture; SoundOptionsParam below repeats the same SetUp and TearDown order for
// parameterised tests.
class SoundOptions : public ::testing::Test, public SoundOptionsTest
{
protected:
    void SetUp() override
    {
        setUpSettings();
        startSounds();
    }
    void TearDown() override
    {
        stopSounds();
        tearDownSettings();
    }
};

template <typename T> class SoundOptionsParam : public ::testing::TestWithParam<T>, public SoundOptionsTest
{
protected:
    void SetUp() override
    {
        setUpSettings();
        startSounds();
    }
    void TearDown() override
    {
        stopSounds();
        tearDownSettings();
    }
};

TEST_F(SoundOptions, PageTextsAsGiven)
{
    openAt(QStringLiteral("SoundOptions"));
    ASSERT_NE(page<SoundOptionsWidget>(), nullptr);
    QStringList texts;
    for (QLabel *l : page<SoundOptionsWidget>()->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            texts << l->text();
    // Matching is exact, so the spaces around "Demo" and "Failed Sound" must be present in the
    // label texts.
    for (const char *e : { "Sound Options", "Allow", "Sound", "Demo  ", "Success Sound", "  Failed Sound  " })
        EXPECT_TRUE(texts.contains(QLatin1String(e))) << e;
    EXPECT_NE(control("IconBarBack"), nullptr);
    // Unlike the settings menu, this page's bar has only a back button.
    EXPECT_EQ(control("IconBarLogOut"), nullptr);
    EXPECT_EQ(control("IconBarSettings"), nullptr);
    EXPECT_EQ(control("IconBarRefresh"), nullptr);
}

// ---- what the page shows of a stored record

struct ShownCase
{
    const char *label;
    std::optional<const char *> stored; // the stored "ff_Settings"; none: a new installation
    // Expected checked state of the master switch and of each checkbox.
    bool allSounds, success, failure;
};

void PrintTo(const ShownCase &c, std::ostream *os)
{
    *os << c.label;
}

class SoundOptionsShown : public SoundOptionsParam<ShownCase>
{
};

TEST_P(SoundOptionsShown, ControlsShowTheRecord)
{
    const ShownCase &c = GetParam();
    if (c.stored)
        restoreState({ { QStringLiteral("ff_Settings"), QString::fromUtf8(*c.stored) } });
    openAt(QStringLiteral("SoundOptions"));
    EXPECT_EQ(button("SoundOptionsSwitch")->isChecked(), c.allSounds);
    EXPECT_EQ(button("SuccessSoundCheckbox")->isChecked(), c.success);
    EXPECT_EQ(button("FailedSoundCheckbox")->isChecked(), c.failure);
    // The same reading as the result sheets'.
    EXPECT_EQ(resultSoundEnabled(ResultSound::success), c.allSounds && c.success);
    EXPECT_EQ(resultSoundEnabled(ResultSound::failure), c.allSounds && c.failure);
}

// Unset fields, whether in the outer or the inner record, read as on. For example, in "SuccessOff"
// the switch is on and success is off, so resultSoundEnabled(success) is true && false, which
// gives false.
INSTANTIATE_TEST_SUITE_P(Records, SoundOptionsShown,
    ::testing::Values(ShownCase { "NewInstallation", std::nullopt, true, true, true },
        ShownCase { "NothingSet", "{}", true, true, true },
        ShownCase { "InnerRecordEmpty", R"({"SoundsIndividual":"{}"})", true, true, true },
        ShownCase { "AllOff", R"({"SoundOptionsEnabled":"false"})", false, true, true },
        ShownCase { "SuccessOff", R"({"SoundsIndividual":"{\"SuccessfulAttendance\":\"false\"}"})", true, false, true },
        ShownCase {
            "FailureOff", R"({"SoundsIndividual":"{\"UnsuccessfulAttendance\":\"false\"}"})", true, true, false }),
    [](const auto &info) { return std::string(info.param.label); });

// ---- changes stored and read by the result sheets

struct ChangeCase
{
    const char *label;
    std::optional<const char *> stored;
    // Object names of the controls to tap, in order.
    QList<const char *> taps;
    std::optional<bool> allSounds, success, failure; // the stored fields afterwards
    // What resultSoundEnabled must return afterwards for each sound.
    bool successPlays, failurePlays;
};

void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.label;
}

class SoundOptionsChanges : public SoundOptionsParam<ChangeCase>
{
};

TEST_P(SoundOptionsChanges, StoredAtOnceAndReadByTheResultSheets)
{
    const ChangeCase &c = GetParam();
    if (c.stored)
        restoreState({ { QStringLiteral("ff_Settings"), QString::fromUtf8(*c.stored) } });
    openAt(QStringLiteral("SoundOptions"));
    // Each tap goes through the fixture's click, in list order.
    for (const char *name : c.taps)
        click(button(name));
    const std::optional<SettingsStruct> stored = storedSettings();
    ASSERT_TRUE(stored);
    // Both sides are optional<bool>, so a field expected to stay unset must also be nullopt in the
    // stored record.
    EXPECT_EQ(stored->SoundOptionsEnabled, c.allSounds);
    const std::optional<SoundOptionsStruct> inner = stored->SoundsIndividual;
    // With no inner record, the field is compared as nullopt.
    EXPECT_EQ(inner ? inner->SuccessfulAttendance : std::nullopt, c.success);
    EXPECT_EQ(inner ? inner->UnsuccessfulAttendance : std::nullopt, c.failure);
    // The in-memory app state must hold exactly the record that was stored.
    EXPECT_EQ(FFAppState::instance().Settings(), *stored);
    EXPECT_EQ(resultSoundEnabled(ResultSound::success), c.successPlays);
    EXPECT_EQ(resultSoundEnabled(ResultSound::failure), c.failurePlays);
    EXPECT_TRUE(sounds.isEmpty()); // changing a switch plays nothing
}

// In "KeptCheckboxTakesEffectWhenOnAgain", turning the switch off, clearing failure and turning
// the switch on again stores true, true, false, so only success plays. Starting from a new
// installation, the stored record afterwards holds explicit values for all three fields.
INSTANTIATE_TEST_SUITE_P(Taps, SoundOptionsChanges,
    ::testing::Values(
        ChangeCase { "AllOffSilencesBoth", std::nullopt, { "SoundOptionsSwitch" }, false, true, true, false, false },
        ChangeCase { "AllOffAndOnAgain", std::nullopt, { "SoundOptionsSwitch", "SoundOptionsSwitch" }, true, true, true,
            true, true },
        ChangeCase { "SuccessCleared", std::nullopt, { "SuccessSoundCheckbox" }, true, false, true, false, true },
        ChangeCase { "FailureCleared", std::nullopt, { "FailedSoundCheckbox" }, true, true, false, true, false },
        ChangeCase { "CheckboxesChangeWhileAllOff", std::nullopt, { "SoundOptionsSwitch", "FailedSoundCheckbox" },
            false, true, false, false, false },
        ChangeCase { "KeptCheckboxTakesEffectWhenOnAgain", std::nullopt,
            { "SoundOptionsSwitch", "FailedSoundCheckbox", "SoundOptionsSwitch" }, true, true, false, true, false },
        ChangeCase { "SuccessTickedAgain", std::nullopt, { "SuccessSoundCheckbox", "SuccessSoundCheckbox" }, true, true,
            true, true, true },
        // Without an inner record the first change makes one with only that field.
        ChangeCase { "FirstChangeMakesTheInnerRecord", "{}", { "FailedSoundCheckbox" }, std::nullopt, std::nullopt,
            false, true, false },
        ChangeCase { "SwitchAloneLeavesNoInnerRecord", "{}", { "SoundOptionsSwitch" }, false, std::nullopt,
            std::nullopt, false, false }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(SoundOptions, DemonstrationsPlayWhateverTheSwitchesSay)
{
    // A record with every sound setting off, so the demonstrations below play regardless of the
    // switches.
    restoreState({ { QStringLiteral("ff_Settings"),
        QStringLiteral(R"({"SoundOptionsEnabled":"false","SoundsIndividual":"{\"SuccessfulAttendance\":\"false\",)"
                       R"(\"UnsuccessfulAttendance\":\"false\"}"})") } });
    openAt(QStringLiteral("SoundOptions"));
    const std::optional<SettingsStruct> before = storedSettings();
    SoundOptionsModel *m = page<SoundOptionsWidget>()->model();
    EXPECT_EQ(m->successPlayer, nullptr); // made at the first tap
    click(button("SuccessSoundDemo"));
    click(button("FailedSoundDemo"));
    // Each demo tap emits started once, even with all sounds off.
    EXPECT_EQ(sounds, (QList<ResultSound> { ResultSound::success, ResultSound::failure }));
    ASSERT_NE(m->successPlayer, nullptr);
    ASSERT_NE(m->failurePlayer, nullptr);
    // Each player is tied to its own sound.
    EXPECT_EQ(m->successPlayer->sound(), ResultSound::success);
    EXPECT_EQ(m->failurePlayer->sound(), ResultSound::failure);

    // A second tap starts the same sound again on the same player.
    ResultSoundPlayer *first = m->successPlayer;
    click(button("SuccessSoundDemo"));
    EXPECT_EQ(m->successPlayer, first);
    EXPECT_EQ(sounds.size(), 3);
    EXPECT_EQ(sounds.last(), ResultSound::success);
    EXPECT_EQ(storedSettings(), before); // the demonstrations change nothing
}

TEST_F(SoundOptions, LeavingKeepsTheChanges)
{
    openAt(QStringLiteral("SoundOptions"));
    click(button("SuccessSoundCheckbox"));
    // The page was opened directly above Home, so back lands there.
    click(control("IconBarBack"));
    EXPECT_EQ(m_router->currentRouteName(), "Home");
    // A newly pushed page must show the change made before leaving, and the untouched checkbox
    // still on.
    m_router->push(QStringLiteral("SoundOptions"));
    flush();
    EXPECT_FALSE(button("SuccessSoundCheckbox")->isChecked());
    EXPECT_TRUE(button("FailedSoundCheckbox")->isChecked());
}

}
