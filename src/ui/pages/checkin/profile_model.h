#pragma once

#include "db/rows/checkin_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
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

// A session can be checked in to when it is not full and the person is booked
// on it (or holds an appointment for it), or it needs no booking.
bool isEligible(const QryProfileRow &row);

// The "Profile" screen's state and its check-in: the allowance rules, the
// attendance or appointment writes and the success sheet.
class ProfileModel : public TesselModel
{
    Q_OBJECT

public:
    explicit ProfileModel(ProfileParams params = {}, QObject *parent = nullptr);
    ~ProfileModel() override;

    const ProfileParams &params() const { return m_params; }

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

    // Writes the selected sessions in order (allowance rules first), then
    // shows the success sheet over `context` for the display time. True when
    // every selected session was written; false after the "Attendance Failed"
    // alert (allowance used up, or the database failed), leaving the sessions
    // not written selected. The selection is read once, at the start; a call
    // while another runs does nothing and answers false.
    QCoro::Task<bool> submit(QWidget *context);
    bool submitting() const { return m_submitting; }

    // Back to where the check-in started: "ScanModeV2" replaces the page by
    // itself, "BarcodeScan" goes to it, anything else goes to "MonthPage".
    // Does nothing once `context` is no longer the page on top.
    QCoro::Task<void> navigateBack(QWidget *context);

    // The open sessions of today for this person (the screen's query);
    // none when the read failed (printed).
    QCoro::Task<std::optional<QList<QryProfileRow>>> readTodaySessions();

    // The sync request after each attempt (track 1, not waited for).
    static void requestSync();
    // Tests count the requests instead; an empty function restores backgroundSync.
    static void setSyncRequestHook(std::function<void(int)> hook);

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

protected:
    void initState(QObject *view) override;
    void dispose() override;

private:
    ProfileParams m_params;
    bool m_submitting = false;
};

// Replaces the current page by "ScanModeV2" for the location.
void navigateToScanMode(QWidget *context, std::optional<qint64> locationId);
