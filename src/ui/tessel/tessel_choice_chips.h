#pragma once

#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

struct ChipData
{
    QString label{}; // also the value kept in the selection
    TesselIcon iconData{};
};

struct ChipStyle
{
    QColor backgroundColor = Qt::white;
    TextStyle textStyle{};
    QColor iconColor = Qt::black;
    double iconSize = 20;
    double elevation = 4;
    double borderRadius = 16;
};

// One chip: icon, then label, on the style's background.
class TesselChip : public QAbstractButton
{
    Q_OBJECT

public:
    TesselChip(ChipData data, QWidget *parent = nullptr);
    void setOn(bool on, const ChipStyle &style);
    bool isOn() const { return m_on; }
    const ChipData &data() const { return m_data; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChipData m_data;
    ChipStyle m_style;
    bool m_on = false;
};

struct TesselChoiceChipsStyle
{
    ChipStyle selectedChipStyle{};
    ChipStyle unselectedChipStyle{};
    int chipSpacing = 8;
    int rowSpacing = 8;
    Qt::Alignment alignment = Qt::AlignHCenter;
};

// Labelled chips switched on and off; the labels of the chips that are on live
// in a form-field controller of the screen's model.
class TesselChoiceChips : public QWidget
{
    Q_OBJECT

public:
    // `initialized`: the screen already holds the selection, so nothing is
    // reported until a tap; otherwise a non-empty selection is reported once
    // after the first frame.
    TesselChoiceChips(QList<ChipData> options, FormFieldController<QStringList> *controller,
                      std::function<void(const QStringList &)> onChanged, TesselChoiceChipsStyle style,
                      bool initialized, bool multiselect = true, QWidget *parent = nullptr);

    TesselChip *chip(const QString &label) const;
    const QStringList &choiceChipValues() const { return m_choiceChipValues; }

private:
    QStringList selectedValues() const;
    void onTapped(const QString &label);
    void refresh();

    QList<TesselChip *> m_chips;
    QPointer<FormFieldController<QStringList>> m_controller;
    std::function<void(const QStringList &)> m_onChanged;
    TesselChoiceChipsStyle m_style;
    bool m_multiselect;
    QStringList m_choiceChipValues;
};
