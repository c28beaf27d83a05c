#pragma once

#include "db/rows/admin_rows.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/admin_notes/cross_training_model.h"
#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class IconBarModel;
class QCheckBox;
class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class TesselRadioButton;

// The scope of the next addition: "This session only" or "Permanently".
// Object name SessionOrPermanent.
class SessionOrPermanentWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SessionOrPermanentWidget(SessionOrPermanentModel *provided = nullptr, QWidget *parent = nullptr);
    ~SessionOrPermanentWidget() override;

    SessionOrPermanentModel *model() const { return m_model.get(); }
    TesselRadioButton *radio() const { return m_radio; }

signals:
    void scopeChanged();

private:
    TesselModelHandle<SessionOrPermanentModel> m_model;
    TesselRadioButton *m_radio = nullptr;
};

class FFButtonWidget;

// Cross training (route "CrossTraining"): people outside the occurrence, by
// name, with or without prospects; "Add" opens the confirmation. Object names:
// CrossTrainingTitle, CrossTrainingProspects, CrossTrainingSearch,
// CrossTrainingList, CrossTrainingEmpty, "CrossTrainingCard_<id>",
// "CrossTrainingAdd_<id>".
class CrossTrainingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CrossTrainingWidget(const QVariantMap &params, QWidget *parent = nullptr);
    ~CrossTrainingWidget() override;

    static constexpr int kDebounceMs = 500;
    // Cards built at a time as the list scrolls.
    static constexpr int kCardsPerStep = 20;

    CrossTrainingModel *model() const { return m_model.get(); }
    QLineEdit *searchField() const { return m_search; }
    QCheckBox *prospectsBox() const { return m_prospects; }
    SessionOrPermanentWidget *scope() const { return m_scope; }
    // The border colour of a listed person's card (invalid when not listed).
    QColor cardBorder(qint64 personId) const;
    // True once a list query has answered.
    bool firstLoadDone() const { return m_firstLoadDone; }

signals:
    // After each query's rows (or failure) have been taken up.
    void listSettled();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addHeading(QVBoxLayout *column);
    void addControls(QVBoxLayout *column);
    void connectControls();
    QCoro::Task<void> runQuery(CrossTrainingModel::QueryKind kind);
    QCoro::Task<void> add(QryCrossTrainingRow row);
    void markAdded(qint64 personId);
    static void showAdded(FFButtonWidget *button);
    void rebuildList();
    void buildCardsToView();
    QWidget *buildCard(const QryCrossTrainingRow &row, int index);

    TesselModelHandle<CrossTrainingModel> m_model;
    QCheckBox *m_prospects = nullptr;
    QLineEdit *m_search = nullptr;
    SessionOrPermanentWidget *m_scope = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_cards = nullptr;
    qsizetype m_built = 0; // cards built so far, from the top of the list
    QTimer *m_debounce = nullptr;
    bool m_focusedOnce = false;
    bool m_firstLoadDone = false;
};
