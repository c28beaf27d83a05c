#pragma once

#include "ui/pages/kiosk/select_profile_model.h"
#include "ui/tessel/tessel_model.h"
#include "ui/tessel/tessel_tap_frame.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class NoDataWidget;
class QLabel;
class QVBoxLayout;
class TesselIconButton;

// One person of the profile list: photo and name; a tap anywhere on it picks
// the person.
class ProfileTile : public TesselTapFrame
{
    Q_OBJECT

public:
    ProfileTile(std::optional<QString> imageUrl, const QString &shownName, QWidget *parent = nullptr);

    QString shownName() const { return m_shownName; }
    // The network address of the photo; empty when the placeholder shows.
    QString photoAddress() const { return m_address; }
    // Whether the photo (or its error image) is on show.
    bool photoSettled() const { return m_settled; }
    bool showingPlaceholder() const { return m_placeholder; }
    bool showingErrorImage() const { return m_error; }
    // Point size of the name as drawn now (22 down to 16).
    double nameSize() const { return m_nameSize; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> loadPhoto(QString address);
    void fitName();

    QLabel *m_photo = nullptr;
    QLabel *m_name = nullptr;
    QString m_shownName;
    QString m_address;
    bool m_settled = false;
    bool m_placeholder = false;
    bool m_error = false;
    double m_nameSize = 22;
};

// The name a tile shows: "default" for none, cut after 25 characters.
QString profileTileName(const std::optional<QString> &name);

// "SelectProfile": the persons born on the chosen day and month who can check
// in now; a tap opens the profile check-in for that person.
class SelectProfileWidget : public QWidget
{
    Q_OBJECT

public:
    SelectProfileWidget(std::optional<QString> originalPage, std::optional<qint64> locationId,
                        QWidget *parent = nullptr);
    ~SelectProfileWidget() override;

    SelectProfileModel *model() const { return m_model.get(); }
    bool loaded() const { return m_loaded; }
    QList<ProfileTile *> tiles() const { return m_tiles; }
    TesselIconButton *backButton() const { return m_back; }
    void rebuild();

private:
    QCoro::Task<void> load(quint64 generation);
    void showRows(const QList<ProfileChoice> &people);
    void pick(const ProfileChoice &person);
    void goBack();

    std::optional<QString> m_originalPage;
    std::optional<qint64> m_locationId;
    TesselModelHandle<SelectProfileModel> m_model;
    TesselIconButton *m_back = nullptr;
    QWidget *m_progress = nullptr;
    NoDataWidget *m_failed = nullptr; // in the list's place when its read failed
    QVBoxLayout *m_list = nullptr;
    QList<ProfileTile *> m_tiles;
    bool m_loaded = false;
    quint64 m_generation = 0;
};
