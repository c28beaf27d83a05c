#pragma once

#include "ui/tessel/tessel_action.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QCoroTask>
#include <QMargins>
#include <QPixmap>
#include <functional>
#include <optional>

class QVariantAnimation;

struct FFBorderRadius
{
    double topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
    static FFBorderRadius circular(double r) { return {r, r, r, r}; }
    bool operator==(const FFBorderRadius &) const = default;
};

struct FFBorderSide
{
    QColor color = Qt::black;
    double width = 1;
    bool operator==(const FFBorderSide &) const = default;
};

// The look of an FFButtonWidget.
struct FFButtonOptions
{
    TextStyle textStyle{};               // its colour colours label, spinner and icon; size 0 hides the label
    std::optional<double> elevation{};   // 2 when absent
    std::optional<double> height{};      // sized by content when absent
    std::optional<double> width{};       // sized by content when absent
    QMargins padding{};
    QColor color{};                      // background
    std::optional<QColor> disabledColor{};
    std::optional<QColor> iconColor{};
    QMargins iconPadding{};
    FFBorderRadius borderRadius{};
    std::optional<FFBorderSide> borderSide{};
};

// The raised text button of every screen. A tap runs the action; further taps
// are ignored until it ends, and a spinner stands in for the label meanwhile.
// A failing action is reported (tag "Production") and the button is usable again.
class FFButtonWidget : public QAbstractButton
{
    Q_OBJECT

public:
    FFButtonWidget(const QString &text, FFButtonOptions options, FFAsyncAction onPressed = {},
                   QWidget *parent = nullptr);
    FFButtonWidget(const QString &text, const TesselIcon &icon, FFButtonOptions options,
                   FFAsyncAction onPressed = {}, QWidget *parent = nullptr);
    ~FFButtonWidget() override;

    // No action disables the button.
    void setOnPressed(FFAsyncAction action);
    void setOptions(FFButtonOptions options);
    const FFButtonOptions &options() const { return m_options; }
    void setLeadingIcon(std::optional<TesselIcon> icon);
    bool loading() const { return m_loading; }
    // The label as drawn now: shrunk (not below 12) and elided to fit.
    TextStyle effectiveLabelStyle() const;
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void actionStarted();
    void actionFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onClicked();
    QCoro::Task<void> runAction(FFAsyncAction action);
    bool hasLabel() const;
    bool iconOnly() const;
    QColor foreground() const;
    QSize contentSize() const;
    void setLoading(bool on);
    double labelRoom() const;
    void paintSurface(QPainter &p, const QRectF &surface, double shadowOffset, bool shadow) const;

    // The label as drawn at one width, text and text scale: measuring text
    // is the dearest part of a button's paint, and pages repaint every
    // button under each sheet they show.
    struct LabelFit
    {
        int width = -1;
        QString text;
        double textScale = 0;
        TextStyle style;
        QFont font;
        QString shown;
        double advance = 0; // of `shown`
    };
    const LabelFit &labelFit() const;
    // The surface (shadow, fill, highlights, border), drawn once per look.
    struct SurfaceKey
    {
        QSize size;
        qreal dpr = 0; // 0: nothing drawn yet
        int state = 0;
        bool operator==(const SurfaceKey &) const = default;
    };

    FFButtonOptions m_options;
    FFAsyncAction m_onPressed;
    std::optional<TesselIcon> m_icon;
    bool m_loading = false;
    QVariantAnimation *m_spin = nullptr;
    mutable LabelFit m_labelFit;
    SurfaceKey m_surfaceKey;
    QPixmap m_surface;
};
