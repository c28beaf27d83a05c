#pragma once

#include "ui/tessel/tessel_model.h"

#include <QWidget>
#include <memory>

class FailureSoundPlayer;
class ShrinkLabel;
class TesselIconButton;

class SuccessModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;
};

class FailedModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;
    ~FailedModel() override;
    // This sheet's failure sound; absent until it first plays.
    std::unique_ptr<FailureSoundPlayer> soundPlayer;

protected:
    void dispose() override;
};

// The body of a result sheet: the panel at the bottom (text over a face),
// transparent above it.
class ResultPanelWidget : public QWidget
{
    Q_OBJECT

public:
    QString message() const;
    void setMessage(const QString &message);
    TesselIconButton *face() const { return m_face; }
    QWidget *panel() const { return m_panel; }

protected:
    ResultPanelWidget(const QString &message, char32_t face, const QColor &faceColor, QWidget *parent);
    void restyle();

private:
    QWidget *m_panel = nullptr;
    ShrinkLabel *m_text = nullptr;
    TesselIconButton *m_face = nullptr;
};

// A check-in (or other action) went through: the message over a green smiling
// face, with the success sound when the settings allow it.
class SuccessWidget : public ResultPanelWidget
{
    Q_OBJECT

public:
    explicit SuccessWidget(const QString &message, SuccessModel *provided = nullptr, QWidget *parent = nullptr);
    ~SuccessWidget() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TesselModelHandle<SuccessModel> m_model;
    bool m_shownOnce = false;
};

// Something went wrong: "Looks like there's a problem" over a red frowning
// face, with the failure sound when the settings allow it.
class FailedWidget : public ResultPanelWidget
{
    Q_OBJECT

public:
    explicit FailedWidget(FailedModel *provided = nullptr, QWidget *parent = nullptr);
    ~FailedWidget() override;

    FailedModel *model() const { return m_model.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void playFailureSound();

    TesselModelHandle<FailedModel> m_model;
    bool m_shownOnce = false;
};
