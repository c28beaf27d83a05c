#pragma once

#include "ui/tessel/tessel_action.h"
#include "ui/tessel/tessel_model.h"

#include <QColor>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class SyncStatusBannerModel;
class SyncStatusBannerWidget;
class TesselIconButton;

// The top bar's model: holds the sync banner's model.
class IconBarModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    SyncStatusBannerModel *syncStatusBannerModel = nullptr;

protected:
    void initState(QObject *view) override;
    void dispose() override;
};

// What the screen asks of its top bar.
struct IconBarOptions
{
    std::optional<qint64> addNewPersonClientId; // shows add-person, preselecting this school
    std::optional<qint64> sessionNotesSessionId; // shows session notes for this session
    std::optional<QColor> backgroundColour;
    bool showSettings = false;
    bool showLogout = false;
    bool showBack = true;
    bool showRefresh = false;
    FFAsyncAction onAction; // the screen's reload, awaited by refresh
};

// The strip of icon buttons at the top of staff and settings screens, with
// the sync banner above it while a sync runs. Rebuilt at every notification
// of the app state. Object names: IconBarBack, IconBarLogOut,
// IconBarAddPerson, IconBarSessionNotes, IconBarSettings, IconBarRefresh.
// The buttons other than back only ask, by a signal: the page that shows the
// bar answers them (`makeIconBar` in ui/pages answers all but log-out).
class IconBarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit IconBarWidget(IconBarOptions options, IconBarModel *provided = nullptr, QWidget *parent = nullptr);
    ~IconBarWidget() override;

    IconBarModel *model() const { return m_model.get(); }
    SyncStatusBannerWidget *banner() const { return m_banner; }

signals:
    // A tap on IconBarLogOut.
    void logOutRequested();
    // IconBarAddPerson: a new person, preselecting this school.
    void addPersonRequested(qint64 clientId);
    // IconBarSessionNotes: the note of this session.
    void sessionNotesRequested(qint64 sessionId);
    // IconBarSettings.
    void settingsRequested();
    // IconBarRefresh, before the screen's reload runs.
    void refreshRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    // The buttons the options ask for, in their order.
    void addButtons(QHBoxLayout *row);
    TesselIconButton *addButton(QHBoxLayout *row, const QString &name, char32_t glyph, bool regular, double iconSize,
        double buttonSize, FFAsyncAction action);

    IconBarOptions m_options;
    TesselModelHandle<IconBarModel> m_model;
    SyncStatusBannerWidget *m_banner = nullptr;
};
