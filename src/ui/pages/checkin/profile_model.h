#pragma once

#include "db/queries/kiosk_check_in.h"
#include "db/rows/checkin_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QWidget;
class ResultSheet;
class StudentImageModel;

// The parameters of "Profile", as its openers pass them.
struct ProfileParams
{
    std::optional<qint64> studentId;
    std::optional<QString> studentImage;
    std::optional<QString> studentFullName;
    std::optional<QString> previousPage;
    std::optional<qint64> locationId;
    bool isProspect = false;
};

// The rest of a check-in job the scanner page started, handed to the
// "Profile" it opens with the navigation itself (in the navigation's extra
// map), so that the page takes it as it is given its person, before it is
// first shown: the sessions the job has read are laid out with the rest of
// the page. The job is the page's from then on: `abandoned` is told when
// the page goes.
struct ProfileHandOver
{
    QFuture<CheckInListed> listed;
    QFuture<CheckInOpened> answer;
    CheckInAbandoned abandoned;
    // Set once a page has taken it; a navigation that made no "Profile" leaves it.
    std::shared_ptr<bool> taken = std::make_shared<bool>(false);

    QVariantMap asExtra() const;
    // The hand-over a navigation carries, if any.
    static std::optional<ProfileHandOver> from(const QVariantMap &extra);
};
Q_DECLARE_METATYPE(ProfileHandOver)

// The "Profile" screen's state and its check-in: the allowance rules, the
// attendance or appointment writes and the success sheet.
class ProfileModel : public TesselModel
{
    Q_OBJECT

public:
    explicit ProfileModel(ProfileParams params = {}, QObject *parent = nullptr);
    ~ProfileModel() override;

    const ProfileParams &params() const { return m_params; }
    // The page's person, given before its opening (a page made ahead gets it late).
    void setParams(ProfileParams params) { m_params = std::move(params); }

    QList<qint64> selectedSessionIds;
    QList<QryProfileRow> todaySessions;
    bool hasSessions = true;
    QString successMessage = QStringLiteral("lessons");
    std::optional<QList<QryProfileRow>> openRows;
    StudentImageModel *studentImageModel = nullptr;
    std::optional<bool> allSubmitResult;
    std::optional<QList<QryProfileRow>> allRows;
    std::optional<bool> registerSubmitResult;
    std::optional<QList<QryProfileRow>> registerRows;

    // Writes the selected sessions in order (allowance rules first) in one
    // job of the database worker, then shows the success sheet over `context`
    // for the display time. True when every selected session was written;
    // false after the "Attendance Failed" alert (allowance used up, or the
    // database failed), leaving the sessions not written selected. The
    // selection is read once, at the start; a call while another runs does
    // nothing and answers false.
    QCoro::Task<bool> submit(QWidget *context);
    // The same for the session the opening checked in to without a tap: its
    // write is done (`done`), what is left is what submit shows after its writes.
    QCoro::Task<bool> submitted(QWidget *context, qint64 sessionId, CheckInSubmitted done);
    bool submitting() const { return m_submitting; }
    // Makes the success sheet of `sessionIds` ahead, while their write runs:
    // `submitted` then only shows it, once the write has gone through. Any
    // other outcome, or a page that goes, deletes it unseen.
    void prepareSuccessSheet(QWidget *context, const QList<qint64> &sessionIds);
    // Makes the success sheet over `page`'s window before anything is known
    // of the check-in (a page made ahead, as the kiosk waits): the first
    // success sheet is then this one, given its text.
    void prepareSheetAhead(QWidget *page);

    // The sessions the opening read, kept as it read them and shown, with
    // `automatic` (the check-in without a tap) selected if there are any:
    // the tiles are made and coloured once.
    void showOpenRows(const QList<QryProfileRow> &rows, std::optional<qint64> automatic);
    // Counts the lists of sessions shown: a page makes its tiles again when it moves.
    int sessionsGeneration() const { return m_sessionsGeneration; }

    // How an opening ended once its answer had come.
    enum class OpeningEnd {
        pageGone, // closed meanwhile: nothing shown
        notRead, // the sessions could not be read: told, and back
        followed, // the page waits for the person, or has checked in and gone back
    };
    // What follows the opening's answer on `page` (`model` its model, null
    // once it has gone): the alert of a list not read, the failure sheet of a
    // day without lessons, or the check-in without a tap; the sessions are
    // shown first if they are not yet. Each attempt asks for the sync at its
    // end, and a check-in written while the page went still goes up.
    static QCoro::Task<OpeningEnd> followOpening(QPointer<ProfileModel> model, QPointer<QWidget> page,
        CheckInOpened opened);
    // "Register for ALL today's lessons" (every eligible session selected
    // first) and "Register" (the selection as it is): the submission, then
    // back when it went through or the sessions read again when it did not,
    // then the sync. False when another submission runs (nothing done then).
    QCoro::Task<bool> registerAll(QWidget *page);
    QCoro::Task<bool> registerSelected(QWidget *page);

    // Back to where the check-in started: "ScanModeV2" replaces the page by
    // itself, "BarcodeScan" goes to it, anything else goes to "MonthPage".
    // Does nothing once `context` is no longer the page on top.
    QCoro::Task<void> navigateBack(QWidget *context);

    // The open sessions of today for this person (the screen's query);
    // none when the read failed (printed).
    QCoro::Task<std::optional<QList<QryProfileRow>>> readTodaySessions();
    // The screen's opening as one job: today's open sessions for this person
    // and, when exactly one is eligible, its allowance checks and its write.
    // A failure of the job is kept as the sessions' fault.
    QCoro::Task<CheckInOpened> openCheckIn();
    // The answer of an opening job another page started (the scanner page's);
    // a failure of the job is kept as the sessions' fault.
    static QCoro::Task<CheckInOpened> openingAnswer(QFuture<CheckInOpened> answer);
    // Told once the model is disposed: a job not yet run writes nothing then.
    const CheckInAbandoned &abandoned() const { return m_abandoned; }
    // A job another page started is this page's now: it is told with the rest.
    void adoptAbandoned(CheckInAbandoned abandoned);

    // The sync request for an opening whose check-in without a tap was
    // written: it goes up whatever became of the page that asked (track 1,
    // not waited for; seen as SyncSingleton::syncRequested).
    static void requestSyncIfWritten(const CheckInOpened &opened);

    // The texts of the "Attendance Failed" alert.
    static QString sessionAllowanceText()
    {
        return QStringLiteral("You have no more package allowance for this lesson");
    }
    static QString openAllowanceText() { return QStringLiteral("You have no more package allowance for lessons"); }
    static QString saveFailedText()
    {
        return QStringLiteral("The attendance could not be saved. Please try again or see your instructor.");
    }
    // The alert's text for an allowance refusal or a failed write; none when
    // the submission went through.
    static std::optional<QString> failureText(const CheckInSubmitted &done);

signals:
    // The sessions or the selection changed: the page redraws.
    void changed();

protected:
    void initState(QObject *view) override;
    void dispose() override;

private:
    // The sync request after each attempt.
    static void requestSync();
    QCoro::Task<OpeningEnd> followAnswer(QPointer<QWidget> page, CheckInOpened opened);
    QCoro::Task<void> submitAndFollow(QPointer<QWidget> page, bool all);
    QCoro::Task<bool> finishSubmission(QWidget *context, QList<qint64> ids, CheckInSubmitted done);

    // After the sheet's first paint (a photo is waited for at most 50 ms).
    static constexpr std::chrono::milliseconds kNextPageAfter { 250 };
    void makeNextPageAhead(QWidget *page) const;
    void dropPreparedSheet();
    // The prepared sheet and the one made ahead, when the page goes.
    void dropUnseenSheets();
    // The sheet made ahead with its text, else a new one.
    QPointer<ResultSheet> successSheet(QWidget *context, const QString &message);

    ProfileParams m_params;
    int m_sessionsGeneration = 0;
    bool m_submitting = false;
    QPointer<ResultSheet> m_preparedSheet;
    QPointer<ResultSheet> m_aheadSheet;
    QString m_preparedMessage;
    CheckInAbandoned m_abandoned = std::make_shared<std::atomic_bool>(false);
};

// Replaces the current page by "ScanModeV2" for the location.
void navigateToScanMode(QWidget *context, std::optional<qint64> locationId);
