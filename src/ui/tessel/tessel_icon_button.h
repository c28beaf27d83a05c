#pragma once

#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon.h"

#include <QAbstractButton>
#include <QColor>
#include <optional>

// A square button showing one icon. A tap runs the action; further taps are
// ignored until it ends (nothing changes on screen meanwhile). A failing
// action is reported (tag "Production") and the button is usable again.
class TesselIconButton : public QAbstractButton
{
    Q_OBJECT

public:
    struct Style
    {
        double buttonSize = 40;
        std::optional<QColor> fillColor{};
        std::optional<QColor> borderColor{}; // transparent when absent
        double borderRadius = 0;
        double borderWidth = 0;
    };

    TesselIconButton(const TesselIcon &icon, FFAsyncAction onPressed, Style style, QWidget *parent = nullptr);
    TesselIconButton(const TesselIcon &icon, FFAsyncAction onPressed, QWidget *parent = nullptr);

    // A new configuration from the parent: the icon is taken apart again.
    void setButtonIcon(const TesselIcon &icon);
    void setOnPressed(FFAsyncAction action);
    void setButtonStyle(Style style);
    const Style &buttonStyle() const { return m_style; }
    bool loading() const { return m_loading; }
    const TesselIcon &effectiveIcon() const { return m_effectiveIcon; }
    std::optional<QColor> iconColor() const { return m_iconColor; }

    QSize sizeHint() const override;

signals:
    void actionStarted();
    void actionFinished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onClicked();
    QCoro::Task<void> runAction(FFAsyncAction action);

    TesselIcon m_effectiveIcon;
    std::optional<QColor> m_iconColor;
    FFAsyncAction m_onPressed;
    Style m_style;
    bool m_loading = false;
};
