#pragma once

#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_model.h"

#include <QStringList>
#include <QWidget>
#include <array>

class AdminSwitch;
class FFButtonWidget;
class QHBoxLayout;
class QVBoxLayout;
class TesselChoiceChips;

// The filter panel's state: the five switch values (DD student, non-DD
// student, prospect, cancelled, suspended) and the tag chips' controller.
class AdminAttendanceFiltersModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    std::array<bool, 5> switches { true, true, true, true, true };
    FormFieldController<QStringList> *chcTagsController = nullptr;
    QStringList chcTagsValues() const;

protected:
    void initState(QObject *view) override;
};

// The register's filter panel: every change goes at once into the app
// state's filter record (stored, nobody notified). Object names:
// FilterSwitch_<n> (0 to 4 in the order above), FilterTags,
// FilterPhotoConsent, FilterNoConsent, FilterClose.
class AdminAttendanceFiltersWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AdminAttendanceFiltersWidget(QWidget *parent = nullptr);
    ~AdminAttendanceFiltersWidget() override;

    AdminAttendanceFiltersModel *model() const { return m_model.get(); }
    AdminSwitch *typeSwitch(int i) const { return m_switches[size_t(i)]; }
    TesselChoiceChips *tagChips() const { return m_chips; }
    FFButtonWidget *consentButton() const { return m_consent; }
    FFButtonWidget *noConsentButton() const { return m_noConsent; }

    // The five switch labels and the tag labels, in order (blanks included).
    static QStringList switchLabels();
    static QStringList tagLabels();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void addSwitches(QVBoxLayout *column, QWidget *inner);
    void addTagChips(QVBoxLayout *column, QWidget *inner);
    QHBoxLayout *buildConsentRow(QWidget *inner);
    void setSwitch(int i, bool on);
    void setTags(const QStringList &labels);
    void toggleConsent(const QString &value);
    void redraw();

    TesselModelHandle<AdminAttendanceFiltersModel> m_model;
    std::array<AdminSwitch *, 5> m_switches {};
    TesselChoiceChips *m_chips = nullptr;
    FFButtonWidget *m_consent = nullptr;
    FFButtonWidget *m_noConsent = nullptr;
};
