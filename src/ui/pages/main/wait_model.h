#pragma once

#include "db/queries/sync_log_queries.h"
#include "db/rows/checkin_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace WaitTexts {
inline const QString kDefaultSize = QStringLiteral("2.41 MB");
// Shown when the download brought no school: the device cannot go on to Home.
inline const QString kNoSchool
    = QStringLiteral("No school could be downloaded. Check the connection and press Proceed to try again.");
}

// State and actions of the first-download page.
class WaitModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    bool started = false;
    QString downloadSizeText = WaitTexts::kDefaultSize;
    std::optional<QList<GetTableCountsRow>> tableCounts;
    std::optional<QList<GetAppSettingRow>> downloadSizeRows;
    std::optional<QList<QrySchoolSelectRow>> schoolRows;
    // Set when a download ended without a school (unset at first).
    std::optional<QString> errorText;

    // The opening reads: with data on the device a track-2 sync is requested
    // (not awaited); otherwise the download size is read. A failed read
    // leaves the first texts and says so in errorText.
    QCoro::Task<void> open();

    enum class ProceedResult { Home, NoSchool, Gone };
    // Steps 3 to 6 of "Proceed": clear the track-3 time, sync track 3, read the
    // schools and make the first one current. `alive` is asked after every
    // wait; once it answers false nothing more is done.
    QCoro::Task<ProceedResult> download(std::function<bool()> alive);
};
