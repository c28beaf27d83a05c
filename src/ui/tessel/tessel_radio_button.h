#pragma once

#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_theme.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

enum class RadioButtonPosition { right, left };

struct TesselRadioStyle
{
    int optionWidth = 120;
    TextStyle textStyle{};
    std::optional<TextStyle> selectedTextStyle{};
    Qt::Orientation direction = Qt::Horizontal;
    Qt::Alignment horizontalAlignment = Qt::AlignLeft;
    QColor radioButtonColor = Qt::black;
    QColor inactiveRadioButtonColor = Qt::gray;
    RadioButtonPosition buttonPosition = RadioButtonPosition::left;
};

// Pairs an option's text with the side of its mark.
struct RadioButtonBuilder
{
    QString text{};
    RadioButtonPosition position = RadioButtonPosition::left;
};

// One cell of the group: the mark and the text, a finger's height.
class RadioButton : public QAbstractButton
{
    Q_OBJECT

public:
    RadioButton(RadioButtonBuilder builder, const TesselRadioStyle &style, QWidget *parent = nullptr);
    void setChosen(bool chosen);
    bool chosen() const { return m_chosen; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RadioButtonBuilder m_builder;
    TesselRadioStyle m_style;
    bool m_chosen = false;
};

// Lays out the cells along the group's direction.
class RadioGroup : public QWidget
{
    Q_OBJECT

public:
    RadioGroup(const QStringList &options, const TesselRadioStyle &style, QWidget *parent = nullptr);
    const QList<RadioButton *> &buttons() const { return m_buttons; }

private:
    QList<RadioButton *> m_buttons;
};

// One text out of a short list, bound to a form-field controller of the
// screen's model; each change of the controller is reported through onChanged.
class TesselRadioButton : public QWidget
{
    Q_OBJECT

public:
    TesselRadioButton(QStringList options, FormFieldController<QString> *controller,
                      std::function<void(const std::optional<QString> &)> onChanged, TesselRadioStyle style,
                      QWidget *parent = nullptr);

    // The options as shown ("[Option]" when there are none).
    QStringList shownOptions() const { return m_options; }
    RadioButton *button(const QString &option) const;

private:
    void refresh();

    QStringList m_options;
    QPointer<FormFieldController<QString>> m_controller;
    std::function<void(const std::optional<QString> &)> m_onChanged;
    TesselRadioStyle m_style;
    RadioGroup *m_group = nullptr;
};
