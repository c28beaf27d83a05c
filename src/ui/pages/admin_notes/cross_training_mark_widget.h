#pragma once

#include "ui/pages/admin_notes/cross_training_mark_model.h"
#include "ui/tessel/tessel_model.h"
#include "ui/tessel/tessel_overlay.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class FFButtonWidget;
class TesselIconButton;

// The confirmation dialog's body: "attended as well?" with "Yes" and "No", and
// a close cross. Object names: CrossTrainingMarkClose, CrossTrainingMarkYes,
// CrossTrainingMarkNo, CrossTrainingMarkText.
class CrossTrainingMarkWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CrossTrainingMarkWidget(
        CrossTrainingMarkParams params, CrossTrainingMarkModel *provided = nullptr, QWidget *parent = nullptr);
    ~CrossTrainingMarkWidget() override;

    CrossTrainingMarkModel *model() const { return m_model.get(); }
    const CrossTrainingMarkParams &params() const { return m_params; }

signals:
    // The close cross, or the end of a saved addition.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CrossTrainingMarkParams m_params;
    TesselModelHandle<CrossTrainingMarkModel> m_model;
};

// A centred dialog over the whole window on a transparent background: a tap
// outside its content closes it; so does its content's closeRequested.
class CrossTrainingDialog : public TesselOverlay
{
    Q_OBJECT

public:
    // Opens `content` over the window of `context` (null without a window).
    static QPointer<CrossTrainingDialog> open(QWidget *context, CrossTrainingMarkWidget *content);

    CrossTrainingMarkWidget *content() const { return m_content; }
    // Closes this dialog; a second call does nothing. The opener deletes it.
    void closeDialog() { done(QDialog::Rejected); }
    // Completes when the dialog has closed (at once when it already has).
    static QCoro::Task<void> waitClosed(QPointer<CrossTrainingDialog> dialog);

protected:
    void pressed(QMouseEvent *event) override;

private:
    CrossTrainingDialog(QWidget *window, CrossTrainingMarkWidget *content);

    CrossTrainingMarkWidget *m_content = nullptr;
};

// The dialogs now open over the window of `context`.
QList<CrossTrainingDialog *> openCrossTrainingDialogs(const QWidget *context);
