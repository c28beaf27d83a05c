#pragma once

#include "ui/pages/checkin/profile_model.h"
#include "ui/pages/checkin/session_tile.h"
#include "ui/tessel/tessel_model.h"

#include <QFuture>
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

class FFButtonWidget;
class PaintHold;
class QHBoxLayout;
class QVBoxLayout;
class ShrinkLabel;
class StudentImageWidget;
class TesselIconButton;

// The last step of a kiosk check-in: the person's photo and name, today's
// open sessions as tiles, the automatic check-in when exactly one qualifies,
// and "Register for ALL today's lessons", "Register" and "Cancel".
class ProfileWidget : public QWidget
{
    Q_OBJECT

public:
    // `params` as the route table reads them (null for absent ones).
    explicit ProfileWidget(const QVariantMap &params, QWidget *parent = nullptr);
    explicit ProfileWidget(ProfileParams params, QWidget *parent = nullptr);
    // The page without its person, made ahead while the kiosk waits (the
    // router's spare): `bind` gives it the person when a check-in opens it.
    explicit ProfileWidget(QWidget *parent = nullptr);
    ~ProfileWidget() override;

    static ProfileParams readParams(const QVariantMap &params);
    // Made ahead (the router's spare), it stands in its place in the window.
    void madeAhead();
    // The person of the page, once, before it opens: the opening runs after,
    // or at once when the navigation hands over a job that has begun it
    // (ProfileHandOver, in `extra`): what it has read is laid out before the
    // page is first shown.
    void bind(const QVariantMap &params, const QVariantMap &extra = {});
    void bind(ProfileParams params, std::optional<ProfileHandOver> handOver = std::nullopt);

    ProfileModel *model() const { return m_model.get(); }
    QList<SessionTile *> tiles() const;
    FFButtonWidget *registerAllButton() const { return m_registerAll; }
    FFButtonWidget *registerButton() const { return m_register; }
    FFButtonWidget *cancelButton() const { return m_cancel; }
    TesselIconButton *backButton() const { return m_back; }
    // True once the opening steps have ended (for tests and the benchmark).
    bool openingDone() const { return m_openingDone; }
    // The page waits for the person to choose: nothing runs and nothing is over it.
    bool waitsForTap() const;
    // A newer scan came: a page waiting for the person leaves as "Cancel"
    // does. Returns whether it did.
    bool giveWayToNewerScan();
    static constexpr std::chrono::milliseconds kAnswerWait { 50 };

signals:
    void openingFinished();
    // The page has come to wait for the person (after its opening, or after
    // a submission that stays).
    void waitingForTap();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The scanner page's one job has found this person and goes on with the
    // opening's reads and its check-in: the page waits for it instead of
    // asking the database again. Its tiles and its sheet are made as soon as
    // the sessions are read (`listed`), while the write runs, and shown once
    // the answer has come; the window's painting is held until then (at most
    // kAnswerWait), so that the page is first painted with its sheet. The job
    // is the page's from now on: `abandoned` is told when the page goes. Only
    // before the opening has started.
    void takeOpening(QFuture<CheckInListed> listed, QFuture<CheckInOpened> answer, CheckInAbandoned abandoned);
    QWidget *buildSessionList();
    QHBoxLayout *buildButtons();
    void startOpening();
    QCoro::Task<void> open();
    // "Register for ALL today's lessons" (`all`) or "Register", by the model;
    // the page redraws and waits for the person again after.
    QCoro::Task<void> submitAndFollow(bool all);
    QCoro::Task<void> tileTapped(qint64 sessionId);
    void refresh();
    void rebuildTiles();
    SessionTile *newTile();

    TesselModelHandle<ProfileModel> m_model;
    TesselIconButton *m_back = nullptr;
    StudentImageWidget *m_image = nullptr;
    ShrinkLabel *m_name = nullptr;
    FFButtonWidget *m_registerAll = nullptr;
    FFButtonWidget *m_register = nullptr;
    FFButtonWidget *m_cancel = nullptr;
    QWidget *m_listArea = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_spinner = nullptr;
    QList<SessionTile *> m_tiles;
    // Made ahead with the page, hidden, for the sessions a check-in lists.
    static constexpr int kTilesAhead = 2;
    QList<SessionTile *> m_tilesAhead;
    int m_tilesGeneration = -1;
    bool m_openingDone = false;
    bool m_openingStarted = false;
    bool m_bound = false;
    struct HandedOver
    {
        QFuture<CheckInListed> listed;
        QFuture<CheckInOpened> answer;
    };
    void showListed(const CheckInListed &listed);
    std::optional<HandedOver> m_handedOver;
    bool m_holdOnShow = false;
    bool m_sheetOnShow = false;
    std::unique_ptr<PaintHold> m_answerHold;
};
