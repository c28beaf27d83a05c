#pragma once

#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class QComboBox;
class QFrame;
class QLabel;
class QCheckBox;

// The look of a TesselDropDown.
struct TesselDropDownStyle
{
    std::optional<QString> hintText{};
    QString labelText{}; // over-button form only; none when empty
    std::optional<TextStyle> labelTextStyle{};
    TesselIcon icon = TesselIcon::solid(0xf0d7, 24); // caret-down
    TextStyle textStyle{};
    std::optional<QColor> fillColor{};
    QColor borderColor = Qt::gray;
    QMargins margin{};
    std::optional<int> width{};
    std::optional<int> height{};
    bool isOverButton = false;
};

// The type-free part of the drop-down: the field, the menu and the ticks.
class TesselDropDownBase : public QWidget
{
    Q_OBJECT

public:
    ~TesselDropDownBase() override;

    bool isMultiSelect() const { return m_multi; }
    // The text the field shows now (a selection, the hint, or nothing).
    QString displayedText() const;
    bool showingHint() const;
    // The labels of the menu, in order.
    QStringList menuLabels() const;
    // Opens the menu (multi-select: the rows with their ticks).
    void openMenu();
    bool menuOpen() const;
    // Single-select: what choosing menu item `i` does.
    void chooseIndex(int index);
    // Multi-select: what a tap on row `i` does.
    void toggleIndex(int index);

protected:
    TesselDropDownBase(bool multi, TesselDropDownStyle style, QWidget *parent);
    // Builds the field; called by the typed constructor once its data is set.
    void build();
    void buildSingleField(QVBoxLayout *outer, const QString &frameCss, const QColor &textColour, const QPixmap &arrow);
    void buildMultiField(QVBoxLayout *outer, const QString &frameCss, const QPixmap &arrow);
    void refresh();

    virtual int optionCount() const = 0;
    virtual QString optionLabel(int i) const = 0;
    // Single-select: the index of the current value among the options, or -1.
    virtual int currentIndex() const = 0;
    virtual void setCurrentFromIndex(int i) = 0;
    // Multi-select: whether option i is ticked; labels of ticked options in option order.
    virtual bool isTicked(int i) const = 0;
    virtual void toggle(int i) = 0;
    virtual QStringList tickedLabels() const = 0;
    // Multi-select: no valid first value.
    virtual bool multiShowsHint() const = 0;

private:
    void buildMultiMenu();
    QColor menuFill() const;

    bool m_multi;
    TesselDropDownStyle m_style;
    QComboBox *m_combo = nullptr;
    QWidget *m_field = nullptr;
    QLabel *m_fieldText = nullptr;
    QPointer<QFrame> m_menu;
    QList<QCheckBox *> m_rows;
};

// One value (or several, multi-select) out of a list of options shown by their
// labels; writes the choice into a form-field controller of the screen's model
// and reports each change of it through the screen's callback.
template<typename T>
class TesselDropDown : public TesselDropDownBase
{
public:
    // Single-select.
    TesselDropDown(QList<T> options, QStringList optionLabels, FormFieldController<T> *controller,
                   std::function<void(const std::optional<T> &)> onChanged, TesselDropDownStyle style,
                   QWidget *parent = nullptr)
        : TesselDropDownBase(false, std::move(style), parent),
          m_options(std::move(options)),
          m_labels(std::move(optionLabels)),
          m_controller(controller),
          m_onChanged(std::move(onChanged))
    {
        QObject::connect(controller, &FormFieldControllerBase::valueChanged, this, [this] {
            refresh();
            if (m_onChanged && m_controller)
                m_onChanged(m_controller->value());
        });
        build();
    }

    // Multi-select.
    TesselDropDown(QList<T> options, QStringList optionLabels, FormListFieldController<T> *controller,
                   std::function<void(const std::optional<QList<T>> &)> onMultiSelectChanged,
                   TesselDropDownStyle style, QWidget *parent = nullptr)
        : TesselDropDownBase(true, std::move(style), parent),
          m_options(std::move(options)),
          m_labels(std::move(optionLabels)),
          m_multiController(controller),
          m_onMultiChanged(std::move(onMultiSelectChanged))
    {
        QObject::connect(controller, &FormFieldControllerBase::valueChanged, this, [this] {
            refresh();
            if (m_onMultiChanged && m_multiController)
                m_onMultiChanged(m_multiController->value());
        });
        build();
    }

protected:
    int optionCount() const override { return int(m_options.size()); }
    QString optionLabel(int i) const override
    {
        return i < m_labels.size() ? m_labels[i] : QVariant::fromValue(m_options[i]).toString();
    }
    int currentIndex() const override
    {
        if (!m_controller || !m_controller->value())
            return -1;
        return int(m_options.indexOf(*m_controller->value()));
    }
    void setCurrentFromIndex(int i) override
    {
        if (m_controller && i >= 0 && i < m_options.size())
            m_controller->setValue(m_options[i]);
    }
    bool isTicked(int i) const override
    {
        return m_multiController && m_multiController->value() && m_multiController->value()->contains(m_options[i]);
    }
    void toggle(int i) override
    {
        if (!m_multiController || i < 0 || i >= m_options.size())
            return;
        if (!m_multiController->value())
            m_multiController->setValue(QList<T>{});
        QList<T> &list = *m_multiController->valueRef();
        const qsizetype at = list.indexOf(m_options[i]);
        if (at >= 0)
            list.removeAt(at);
        else
            list.append(m_options[i]);
        // Changed in place: the controller cannot tell by itself.
        m_multiController->notifyListeners();
    }
    QStringList tickedLabels() const override
    {
        QStringList out;
        for (int i = 0; i < optionCount(); ++i)
            if (isTicked(i))
                out << optionLabel(i);
        return out;
    }
    bool multiShowsHint() const override
    {
        if (!m_multiController || !m_multiController->value() || m_multiController->value()->isEmpty())
            return true;
        return !m_options.contains(m_multiController->value()->first());
    }

private:
    QList<T> m_options;
    QStringList m_labels;
    QPointer<FormFieldController<T>> m_controller;
    QPointer<FormListFieldController<T>> m_multiController;
    std::function<void(const std::optional<T> &)> m_onChanged;
    std::function<void(const std::optional<QList<T>> &)> m_onMultiChanged;
};
