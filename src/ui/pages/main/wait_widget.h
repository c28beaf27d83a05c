/*
 * Declares the first-download page, which holds a WaitModel through a model handle and builds a
 * size row and a button row inside a card. It keeps pointers to the labels, the shimmer overlay
 * and the first-show opening it creates, which stay null until they are built. proceed() runs the
 * download as a coroutine.
 */
#pragma once

#include "ui/pages/main/wait_model.h"

#include <QCoroTask>
#include <QWidget>

class FFButtonWidget;
class FirstShowOpening;
class QHBoxLayout;
class QLabel;
class ShimmerOverlay;

// The first-download page (route "Wait"). Object names: WaitSizeText,
// WaitProceed, WaitLogOut, WaitPleaseWait, WaitError, WaitIcon.
class WaitWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WaitWidget(QWidget *parent = nullptr);
    ~WaitWidget() override;

    WaitModel *model() const { return m_model.get(); }
    ShimmerOverlay *shimmer() const { return m_shimmer; }
    bool openingDone() const;

    // "Proceed": the first download, then Home.
    QCoro::Task<void> proceed();

signals:
    void openingFinished();

private:
    QHBoxLayout *buildSizeRow(QWidget *card);
    QWidget *buildButtons(QWidget *card);
    void refresh();

    TesselModelHandle<WaitModel> m_model;
    QLabel *m_text = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_pleaseWait = nullptr;
    QWidget *m_buttons = nullptr;
    ShimmerOverlay *m_shimmer = nullptr;
    FirstShowOpening *m_opening = nullptr;
};
