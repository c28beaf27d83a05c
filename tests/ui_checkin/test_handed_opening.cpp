#include "kiosk_fixture.h"

#include "db/queries/checkin_queries.h"
#include "db/queries/kiosk_check_in.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QStringList>
#include <atomic>
#include <exception>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// "Profile" waiting for the scanner page's job, handed over with the
// navigation that opens it: its sessions come first, the outcome of the write
// later (or never, or the page goes between), each before the page opens or
// after. Here the job's two answers are the test's own, told one at a time,
// so every order and every outcome is seen, whatever the machine's speed.
namespace {

enum class Step {
    sessionsRead, // the sessions, Juniors alone and eligible
    noSessionRead, // no session open now
    written, // the write went through
    writeFailed, // the write met a full disk
    refused, // the allowance refused it
    commitFailed, // written, then the commit failed
    jobFailed, // the job failed whole: no sessions, an error for the answer
    pageLeft, // the staff took the kiosk elsewhere
};

// What the student has seen once every step has been taken.
enum class Seen { successSheet, failureSheet, attendanceFailed, lookupFailed, nothing };

struct HandOverCase
{
    const char *name;
    std::vector<Step> steps;
    Seen seen;
    bool syncAsked; // a row written while the page went still goes up
    size_t toldBeforeOpening = 0; // the first steps, taken before the navigation
};

void PrintTo(const HandOverCase &c, std::ostream *os)
{
    *os << c.name;
}

class HandedOpening : public KioskParam<HandOverCase>
{
protected:
    void SetUp() override
    {
        KioskParam::SetUp();
        person(1, "Amy", "Pond");
        today(10, "Juniors");
        sessionPerson(10, 1);
        sessions = performQryProfile(db(), 1, 0, 1, m_clock.nowLocal());
        ASSERT_EQ(sessions.size(), 1);
    }

    // No sheet shows or sounds before the write's outcome is known.
    void expectNothingShownYet()
    {
        EXPECT_TRUE(m_sheets.isEmpty()) << m_sheets.join(", ").toStdString();
        EXPECT_TRUE(m_sounds.isEmpty());
        EXPECT_TRUE(openResultSheets(window()).isEmpty());
        EXPECT_EQ(alert(), nullptr);
    }

    static CheckInSubmitted outcome(qsizetype written, AllowanceRefusal refusal, const char *fault = nullptr)
    {
        CheckInSubmitted done;
        done.written = written;
        done.refusal = refusal;
        if (fault)
            done.fault = CheckInFault { QString::fromLatin1(fault), {} };
        return done;
    }
    CheckInOpened answerWith(const CheckInSubmitted &done) const
    {
        CheckInOpened opened;
        opened.sessions = sessions;
        opened.automaticSessionId = 10;
        opened.automatic = done;
        return opened;
    }

    QList<QryProfileRow> sessions;
};

TEST_P(HandedOpening, ShowsTheOutcomeOnlyOnceTheWriteHasOne)
{
    const HandOverCase &c = GetParam();
    QPromise<CheckInListed> listed;
    QPromise<CheckInOpened> answer;
    listed.start();
    answer.start();
    const CheckInAbandoned abandoned = std::make_shared<std::atomic_bool>(false);
    router()->go("BarcodeScan", { { "locationId", "0" } });
    const auto tell = [](auto &promise, auto value) {
        promise.addResult(std::move(value));
        promise.finish();
    };
    const ProfileHandOver handOver { listed.future(), answer.future(), abandoned };
    QPointer<ProfileWidget> profile;
    const auto open = [&] {
        profile = openProfile(1, QStringLiteral("BarcodeScan"), false, 0, handOver.asExtra());
        ASSERT_NE(profile, nullptr);
        EXPECT_TRUE(*handOver.taken);
        // What the job had read is laid out as the page opens; nothing of its outcome shows yet.
        const bool read = c.toldBeforeOpening > 0 && c.steps.front() == Step::sessionsRead;
        EXPECT_EQ(profile->tiles().size(), read ? 1 : 0);
        expectNothingShownYet();
    };
    for (size_t i = 0; i <= c.steps.size(); ++i) {
        if (i == c.toldBeforeOpening) {
            ASSERT_NO_FATAL_FAILURE(open());
        }
        if (i == c.steps.size())
            break;
        const Step step = c.steps[i];
        switch (step) {
        case Step::sessionsRead:
            tell(listed, CheckInListed { sessions, 10 });
            break;
        case Step::noSessionRead:
            tell(listed, CheckInListed {});
            tell(answer, [] {
                CheckInOpened none;
                none.sessions = QList<QryProfileRow>();
                return none;
            }());
            break;
        case Step::written:
            tell(answer, answerWith(outcome(1, AllowanceRefusal::none)));
            break;
        case Step::writeFailed:
            tell(answer, answerWith(outcome(0, AllowanceRefusal::none, "database or disk is full")));
            break;
        case Step::refused:
            tell(answer, answerWith(outcome(0, AllowanceRefusal::openPackages)));
            break;
        case Step::commitFailed:
            tell(answer, answerWith(outcome(0, AllowanceRefusal::none, "disk I/O error")));
            break;
        case Step::jobFailed:
            listed.finish();
            answer.setException(std::make_exception_ptr(std::runtime_error("disk I/O error")));
            answer.finish();
            break;
        case Step::pageLeft:
            // The job's answer may come before the closed page is deleted: it shows nothing all the same.
            router()->go("Home");
            break;
        }
        // The page shows what the step brought before anything else comes.
        QCoreApplication::processEvents();
        if (step == Step::sessionsRead && profile) {
            EXPECT_EQ(profile->tiles().size(), 1);
            expectNothingShownYet();
        }
    }

    switch (c.seen) {
    case Seen::successSheet:
        ASSERT_TRUE(waitRoute("BarcodeScan"));
        EXPECT_EQ(m_sheets, QStringList { "SuccessWidget: You're all set for Juniors" });
        break;
    case Seen::failureSheet:
        ASSERT_TRUE(waitRoute("BarcodeScan"));
        EXPECT_EQ(m_sheets, QStringList { "FailedWidget: Looks like there's a problem" });
        break;
    case Seen::attendanceFailed:
    case Seen::lookupFailed:
        ASSERT_TRUE(waitAlert());
        EXPECT_EQ(alert()->title(), c.seen == Seen::lookupFailed ? "Lesson Lookup Failed" : "Attendance Failed");
        EXPECT_TRUE(m_sheets.isEmpty()) << m_sheets.join(", ").toStdString();
        QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
        ASSERT_TRUE(waitRoute("BarcodeScan"));
        break;
    case Seen::nothing:
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(abandoned->load()) << "the job would still write for a page that went";
        QCoreApplication::processEvents();
        EXPECT_EQ(route(), "Home");
        expectNothingShownYet();
        break;
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A sheet made ahead and never shown is gone with its outcome.
    for (const ResultSheet *sheet : window()->findChildren<ResultSheet *>())
        EXPECT_TRUE(sheet->isVisible()) << "a hidden sheet left behind";
    EXPECT_EQ(!m_syncRequests.isEmpty(), c.syncAsked);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandedOpening,
    ::testing::Values(HandOverCase { "Written", { Step::sessionsRead, Step::written }, Seen::successSheet, true },
        HandOverCase { "WriteFailed", { Step::sessionsRead, Step::writeFailed }, Seen::attendanceFailed, true },
        HandOverCase { "Refused", { Step::sessionsRead, Step::refused }, Seen::attendanceFailed, true },
        HandOverCase { "CommitFailed", { Step::sessionsRead, Step::commitFailed }, Seen::attendanceFailed, true },
        HandOverCase { "NoSessionNow", { Step::noSessionRead }, Seen::failureSheet, true },
        HandOverCase { "JobFailedWhole", { Step::jobFailed }, Seen::lookupFailed, false },
        HandOverCase { "PageLeftBeforeTheSessions", { Step::pageLeft, Step::sessionsRead, Step::written },
            Seen::nothing, true },
        HandOverCase { "PageLeftBeforeTheWrite", { Step::sessionsRead, Step::pageLeft, Step::written },
            Seen::nothing, true },
        HandOverCase { "PageLeftAndNothingWritten",
            { Step::sessionsRead, Step::pageLeft, Step::writeFailed }, Seen::nothing, false },
        HandOverCase { "SessionsReadBeforeItOpened", { Step::sessionsRead, Step::written }, Seen::successSheet, true, 1 },
        HandOverCase { "WrittenBeforeItOpened", { Step::sessionsRead, Step::written }, Seen::successSheet, true, 2 },
        HandOverCase { "RefusedBeforeItOpened", { Step::sessionsRead, Step::refused }, Seen::attendanceFailed, true, 2 },
        HandOverCase { "NoSessionBeforeItOpened", { Step::noSessionRead }, Seen::failureSheet, true, 1 },
        HandOverCase { "JobFailedBeforeItOpened", { Step::jobFailed }, Seen::lookupFailed, false, 1 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
