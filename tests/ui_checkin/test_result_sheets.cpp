/*
 * Tests the check-in result sheets and the alerts that share their rules, using the kiosk
 * fixture's window(), router() and the recorded lists m_sounds (sounds started) and m_sheets
 * (sheets opened). They cover which sounds start under each combination of sound settings, how a
 * sheet covers the window and ignores input, the failure sheet's fixed content, how the message
 * display time is read, and the outcomes of the person photo widget. They also check that an alert
 * or sheet opens only for a page the router has on top, and that the next "Profile" page is built
 * while a sheet shows only on the way back to the scan page. Tests that start sounds wait for the
 * samples to finish loading before closing their sheets.
 */
#include "kiosk_fixture.h"

#include "core/app_scope.h"
#include "ui/components/student_image_widget.h"
#include "ui/tessel/tessel_icon_button.h"
#include "ui/tessel/tessel_overlay.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSoundEffect>
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// True only while the pointer still holds the sheet and its content is visible, so a sheet already
// deleted reads as not shown instead of being dereferenced.
bool shown(const QPointer<ResultSheet> &sheet)
{
    return sheet && sheet->content()->isVisible();
}

// Whether the shared success player and the failure players of these sheets are past loading: a sample still
// loading when the process ends hangs its exit, so a test that starts sounds ends only after that.
bool soundsLoaded(const QList<QPointer<ResultSheet>> &sheets)
{
    // findChildren searches recursively, so every sound effect anywhere under the app scope object
    // is counted, not only its direct children.
    QList<QSoundEffect *> effects = AppScope::object()->findChildren<QSoundEffect *>();
    for (const QPointer<ResultSheet> &sheet : sheets) {
        // Sheets already deleted, or whose content is not a FailedWidget, add no effects.
        auto *failed = sheet ? qobject_cast<FailedWidget *>(sheet->content()) : nullptr;
        if (failed && failed->model()->soundPlayer)
            effects += failed->model()->soundPlayer->findChildren<QSoundEffect *>();
    }
    // Ready and Error both count as past loading, and an empty list passes at once.
    return std::none_of(
        effects.begin(), effects.end(), [](QSoundEffect *e) { return e->status() == QSoundEffect::Loading; });
}

// ---- sounds by the settings

struct SoundCase
{
    const char *label;
    std::optional<bool> allSounds;
    std::optional<std::pair<std::optional<bool>, std::optional<bool>>> individual; // success, failure
    // The values resultSoundEnabled must return for each sound, and whether that sound is expected
    // in m_sounds.
    bool success;
    bool failure;
};

// Lets gtest print a case by its label.
void PrintTo(const SoundCase &c, std::ostream *os)
{
    *os << c.label;
}

class ResultSounds : public KioskParam<SoundCase>
{
};

TEST_P(ResultSounds, FollowTheSwitches)
{
    const SoundCase &c = GetParam();
    FFAppState::instance().updateSettingsStruct([&](SettingsStruct &s) {
        s.SoundOptionsEnabled = c.allSounds;
        // Cleared first so that a case with no individual switches really has none and keeps
        // nothing from the case before.
        s.SoundsIndividual.reset();
        if (c.individual) {
            SoundOptionsStruct o;
            o.SuccessfulAttendance = c.individual->first;
            o.UnsuccessfulAttendance = c.individual->second;
            s.SoundsIndividual = o;
        }
    });
    EXPECT_EQ(resultSoundEnabled(ResultSound::success), c.success);
    EXPECT_EQ(resultSoundEnabled(ResultSound::failure), c.failure);

    QPointer<ResultSheet> ok = ResultSheet::open(window(), new SuccessWidget("Saved"));
    // Both sheets open at once on the same window; their sounds are recorded in the order they
    // first show.
    QPointer<ResultSheet> bad = ResultSheet::open(window(), new FailedWidget());
    // Each sheet's sound starts, or not, when its content first shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(ok) && shown(bad); }, 5000));
    QList<ResultSound> expected;
    if (c.success)
        expected.append(ResultSound::success);
    if (c.failure)
        expected.append(ResultSound::failure);
    // An exact comparison, so a sound started while switched off, or started twice, fails.
    EXPECT_EQ(m_sounds, expected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return soundsLoaded({ ok, bad }); }, 5000));
    closeResultSheet(ok);
    closeResultSheet(bad);
}

using Pair = std::pair<std::optional<bool>, std::optional<bool>>;

// The master switch wins when off: AllOff gives no sound even with both individual switches on. A
// switch left unset reads as on: NothingSet and NoIndividualSwitches both expect both sounds.
INSTANTIATE_TEST_SUITE_P(Cases, ResultSounds,
    ::testing::Values(SoundCase { "AllOff", false, Pair { true, true }, false, false },
        SoundCase { "SuccessOff", true, Pair { false, true }, false, true },
        SoundCase { "FailureOff", true, Pair { true, false }, true, false },
        SoundCase { "NoIndividualSwitches", true, std::nullopt, true, true },
        SoundCase { "NothingSet", std::nullopt, Pair { std::nullopt, std::nullopt }, true, true }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Kiosk, TwoSuccessSheetsRestartTheSharedSound)
{
    QPointer<ResultSheet> a = ResultSheet::open(window(), new SuccessWidget("One"));
    QPointer<ResultSheet> b = ResultSheet::open(window(), new SuccessWidget("Two"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(a) && shown(b); }, 5000));
    // Each success sheet records its own start of the success sound, so two sheets give two
    // entries.
    EXPECT_EQ(m_sounds, (QList<ResultSound> { ResultSound::success, ResultSound::success }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return soundsLoaded({ a, b }); }, 5000));
    closeResultSheet(a);
    closeResultSheet(b);
}

TEST_F(Kiosk, AFailureSoundOutlivesItsSheet)
{
    QPointer<ResultSheet> sheet = ResultSheet::open(window(), new FailedWidget());
    ASSERT_TRUE(sheet);
    auto *failed = qobject_cast<FailedWidget *>(sheet->content());
    ASSERT_NE(failed, nullptr);
    // The failure player is not there when open returns; it appears some time later, so the wait
    // polls for up to 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed->model()->soundPlayer != nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return soundsLoaded({ sheet }); }, 5000));
    closeResultSheet(sheet);
    // Closing defers the deletion; flushing DeferredDelete events here makes it happen now, so the
    // QPointer can be checked for null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
}

// ---- the sheet itself

TEST_F(Kiosk, ASheetCoversTheWindowAndIgnoresKeysAndTaps)
{
    QPointer<ResultSheet> sheet = ResultSheet::open(window(), new SuccessWidget("You're all set for Juniors"));
    ASSERT_TRUE(sheet);
    // The sheet fills the window at open and follows it when the window is resized.
    EXPECT_EQ(sheet->geometry(), window()->rect());
    window()->resize(900, 700);
    EXPECT_EQ(sheet->geometry(), window()->rect());
    auto *success = qobject_cast<SuccessWidget *>(sheet->content());
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->message(), "You're all set for Juniors");
    // The face is checked by icon code point and font source, not by its picture.
    EXPECT_EQ(success->face()->effectiveIcon().codePoint, U'\uF5B8');
    EXPECT_EQ(success->face()->effectiveIcon().source, TesselIcon::Source::FontAwesomeRegular);
    // The panel stands at the bottom of the sheet.
    const QPoint panelBottom = success->panel()->mapTo(sheet.data(), success->panel()->rect().bottomLeft());
    // Allows two pixels of slack between the panel's bottom edge and the sheet's.
    EXPECT_GE(panelBottom.y(), sheet->height() - 2);
    QTest::keyClick(sheet.data(), Qt::Key_Escape);
    QTest::mouseClick(sheet.data(), Qt::LeftButton, {}, QPoint(5, 5));
    // Neither Escape nor a tap near the corner closes the sheet; only closeResultSheet does.
    EXPECT_TRUE(sheet && sheet->isVisible());
    closeResultSheet(sheet);
    closeResultSheet(sheet); // a second close does nothing
    EXPECT_TRUE(openResultSheets(window()).isEmpty());
}

TEST_F(Kiosk, FailedSheetShowsItsFixedTextAndFrown)
{
    FailedWidget failed;
    EXPECT_EQ(failed.message(), "Looks like there's a problem");
    EXPECT_EQ(failed.face()->effectiveIcon().codePoint, U'\uF119');
    // The colour is given as ARGB with full alpha.
    EXPECT_EQ(failed.face()->iconColor(), QColor(0xFFE21C3D));
}

TEST(MessageDisplayTime, IsTheFirstNumberInWholeSeconds)
{
    // Traced: "3 seconds" gives 3 and "10 seconds" gives 10, while "" and "soon" have no number
    // and give 0.
    const std::pair<const char *, int> cases[] = { { "3 seconds", 3 }, { "", 0 }, { "soon", 0 }, { "10 seconds", 10 } };
    for (const auto &[text, seconds] : cases) {
        FFAppState::instance().updateSettingsStruct([&](SettingsStruct &s) { s.MessageDisplayTime = text; });
        EXPECT_EQ(messageDisplaySeconds(), seconds) << text;
    }
    // An unset setting also gives 0.
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s.MessageDisplayTime.reset(); });
    EXPECT_EQ(messageDisplaySeconds(), 0);
}

// ---- person photo

struct PhotoCase
{
    const char *label;
    // Written to PersonImage; when false the widget shows its placeholder.
    bool photosOn;
    // nullopt means no address at all, which is a different case from an empty string.
    std::optional<QString> url;
    StudentImageWidget::Shown shown;
    // The exact address the widget asked for; empty when it asked for nothing.
    const char *requested;
};

void PrintTo(const PhotoCase &c, std::ostream *os)
{
    *os << c.label;
}

class PersonPhoto : public KioskParam<PhotoCase>
{
};

TEST_P(PersonPhoto, ShowsPlaceholderPhotoOrError)
{
    const PhotoCase &c = GetParam();
    FFAppState::instance().updateSettingsStruct([&](SettingsStruct &s) { s.PersonImage = c.photosOn; });
    StudentImageWidget image(c.url);
    EXPECT_EQ(image.size(), QSize(80, 80));
    EXPECT_EQ(image.requestedAddress(), c.requested);
    // Placeholder cases load nothing, so only the other cases wait, up to 10 seconds, for loading
    // to end.
    if (c.shown != StudentImageWidget::Shown::placeholder) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return image.shown() != StudentImageWidget::Shown::loading; }, 10000));
    }
    EXPECT_EQ(image.shown(), c.shown);
}

// EmptyAddress still makes a request made of the size query alone, while NullText requests
// nothing; both end in error. NotWeb is requested yet ends in error. Port 1 on the loopback
// address gives a reachable host with no listener, so Unreachable fails fast.
INSTANTIATE_TEST_SUITE_P(Cases, PersonPhoto,
    ::testing::Values(PhotoCase { "PhotosOff", false, QStringLiteral("http://127.0.0.1:1/a.png"),
                          StudentImageWidget::Shown::placeholder, "" },
        PhotoCase { "NoAddress", true, std::nullopt, StudentImageWidget::Shown::placeholder, "" },
        PhotoCase {
            "EmptyAddress", true, QString(), StudentImageWidget::Shown::error, "?width=80&height=80&mode=crop" },
        PhotoCase { "NullText", true, QStringLiteral("null"), StudentImageWidget::Shown::error, "" },
        PhotoCase { "NotWeb", true, QStringLiteral("file:///etc/passwd"), StudentImageWidget::Shown::error,
            "file:///etc/passwd?width=80&height=80&mode=crop" },
        PhotoCase { "Unreachable", true, QStringLiteral("http://127.0.0.1:1/a.png"), StudentImageWidget::Shown::error,
            "http://127.0.0.1:1/a.png?width=80&height=80&mode=crop" }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Kiosk, SwitchingPhotosOffTakesEffectOnTheNextNotification)
{
    StudentImageWidget image(QStringLiteral("http://127.0.0.1:1/a.png"));
    // The switch is changed inside update, and the widget shows its placeholder as soon as update
    // returns, with no wait.
    FFAppState::instance().update(
        [] { FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s.PersonImage = false; }); });
    EXPECT_EQ(image.shown(), StudentImageWidget::Shown::placeholder);
}

} // namespace

// ---- an outcome covers only the page it is for

// An alert or a sheet opens for a page while its router has it on top; one
// whose page was closed (its deletion a turn away) or lies under another
// opens nothing over what took its place, made ahead or not. A context in no
// page (the window itself) always may.
enum class CoverContext { pageOnTop, widgetOnIt, pageClosed, widgetOnAClosedPage, pageUnderAnother, noPage };
enum class CoverOpener { alert, sheet, sheetMadeAhead };

struct CoverCase
{
    // Built as opener name + "For" + context name, for example "SheetMadeAheadForPageClosed".
    std::string label;
    CoverContext context;
    CoverOpener opener;
    // Whether the cover is expected to open; this depends only on the context.
    bool opens;
};

void PrintTo(const CoverCase &c, std::ostream *os)
{
    *os << c.label;
}

// Builds every pairing of the 6 contexts with the 3 openers, 18 cases in all.
std::vector<CoverCase> coverCases()
{
    const std::pair<const char *, CoverContext> contexts[] = { { "PageOnTop", CoverContext::pageOnTop },
        { "WidgetOnIt", CoverContext::widgetOnIt }, { "PageClosed", CoverContext::pageClosed },
        { "WidgetOnAClosedPage", CoverContext::widgetOnAClosedPage },
        { "PageUnderAnother", CoverContext::pageUnderAnother }, { "NoPage", CoverContext::noPage } };
    const std::pair<const char *, CoverOpener> openers[]
        = { { "Alert", CoverOpener::alert }, { "Sheet", CoverOpener::sheet },
              { "SheetMadeAhead", CoverOpener::sheetMadeAhead } };
    std::vector<CoverCase> cases;
    for (const auto &[contextName, context] : contexts)
        for (const auto &[openerName, opener] : openers) {
            const bool opens = context == CoverContext::pageOnTop || context == CoverContext::widgetOnIt
                || context == CoverContext::noPage;
            cases.push_back({ std::string(openerName) + "For" + contextName, context, opener, opens });
        }
    return cases;
}

class CoverFor : public KioskParam<CoverCase>
{
};

TEST_P(CoverFor, OpensOnlyWhileItsPageIsOnTop)
{
    const CoverCase &c = GetParam();
    // Gives a real page on the router to serve as the context.
    router()->go("BarcodeScan", { { "locationId", "0" } });
    QPointer<QWidget> page = router()->currentPage();
    ASSERT_NE(page, nullptr);
    QWidget *context = page;
    if (c.context == CoverContext::widgetOnIt || c.context == CoverContext::widgetOnAClosedPage)
        context = new QWidget(page);
    else if (c.context == CoverContext::noPage)
        context = window();
    QPointer<ResultSheet> ahead;
    if (c.opener == CoverOpener::sheetMadeAhead) {
        // Made before the route changes, so refusing it is decided when showPrepared runs, not
        // when it was made.
        ahead = ResultSheet::prepare(context, new SuccessWidget("Saved"));
        ASSERT_NE(ahead, nullptr);
    }

    switch (c.context) {
    case CoverContext::pageClosed:
    case CoverContext::widgetOnAClosedPage:
        // go replaces the page, leaving it closed; push leaves it alive under Home.
        router()->go("Home");
        break;
    case CoverContext::pageUnderAnother:
        router()->push("Home");
        break;
    default:
        break;
    }
    ASSERT_FALSE(page.isNull()) << "the closed page is deleted only on a later turn";

    QPointer<TesselOverlay> cover;
    switch (c.opener) {
    case CoverOpener::alert:
        cover = KioskAlert::open(context, "Barcode not found", "Please try again.", true);
        break;
    case CoverOpener::sheet:
        cover = ResultSheet::open(context, new SuccessWidget("Saved"));
        break;
    case CoverOpener::sheetMadeAhead:
        cover = ResultSheet::showPrepared(ahead);
        break;
    }
    // A refused open returns null.
    EXPECT_EQ(cover != nullptr, c.opens);
    // m_sheets records result sheets only, so an alert never adds to it.
    EXPECT_EQ(!m_sheets.isEmpty(), c.opens && c.opener != CoverOpener::alert) << m_sheets.join(", ").toStdString();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Nothing left behind unseen either.
    EXPECT_EQ(window()->findChildren<TesselOverlay *>().size(), c.opens ? 1 : 0);
    if (cover)
        cover->done(0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoverFor, ::testing::ValuesIn(coverCases()), [](const auto &info) { return info.param.label; });

// ---- the next page, made while a sheet shows

namespace {

struct NextPageCase
{
    const char *label;
    // Decides which sheet shows; either way the check below is the same.
    bool lesson; // Juniors open and the student in it: a success sheet, else the "no lesson" sheet
    // Passed on to openProfile; nullopt is the case named for the month page.
    std::optional<QString> previousPage;
    bool madeAhead; // the next scan's "Profile" is made while the sheet shows
};

void PrintTo(const NextPageCase &c, std::ostream *os)
{
    *os << c.label;
}

class NextPage : public KioskParam<NextPageCase>
{
};

} // namespace

// On the way back to the scanner's page, the page the next scan opens is
// made while the sheet still shows, and the scan page finds it made; on the
// way to any other page nothing is made.
TEST_P(NextPage, IsMadeWhileTheSheetShowsOnlyOnTheWayToTheScanPage)
{
    const NextPageCase &c = GetParam();
    // Keeps each sheet showing for only about a second.
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s.MessageDisplayTime = "1 second"; });
    person(1, "Amy", "Pond");
    if (c.lesson) {
        today(10, "Juniors");
        sessionPerson(10, 1);
    }
    const QWidget *opened = openProfile(1, c.previousPage); // compared with, once it may have gone
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openResultSheets(window()).isEmpty(); }, 5000));
    // Waits for whichever comes first: a spare Profile page, or the sheet closing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return router()->spare("Profile") != nullptr || openResultSheets(window()).isEmpty(); }, 5000));
    QPointer<QWidget> next = router()->spare("Profile");
    // madeAhead holds only if the spare existed while the sheet was still showing.
    EXPECT_EQ(next != nullptr && !openResultSheets(window()).isEmpty(), c.madeAhead);
    // The spare is a new page, not the Profile page that was opened.
    EXPECT_NE(next.data(), opened);
    // Waits until the sheet is gone and the router has left Profile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openResultSheets(window()).isEmpty() && route() != "Profile"; }, 5000));
    if (c.madeAhead) {
        ASSERT_TRUE(waitRoute("BarcodeScan"));
        QApplication::processEvents(); // the scan page's own turn to make it
        EXPECT_TRUE(next);
        // The scan page uses the page made ahead instead of building another one.
        EXPECT_EQ(router()->spare("Profile"), next.data()) << "made again";
    }
}

// Only the two cases that return to BarcodeScan expect a page made ahead, whether or not there was
// a lesson.
INSTANTIATE_TEST_SUITE_P(Cases, NextPage,
    ::testing::Values(NextPageCase { "CheckedInForTheScanPage", true, QStringLiteral("BarcodeScan"), true },
        NextPageCase { "NoLessonForTheScanPage", false, QStringLiteral("BarcodeScan"), true },
        NextPageCase { "CheckedInForTheMonthPage", true, std::nullopt, false }),
    [](const auto &info) { return std::string(info.param.label); });
