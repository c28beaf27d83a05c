#pragma once

#include <QList>
#include <QObject>
#include <optional>
#include <utility>

// The notifying half of a form-field controller (templates cannot carry signals).
class FormFieldControllerBase : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // For a value changed in place (a list edited without being replaced).
    void notifyListeners() { emit valueChanged(); }

signals:
    void valueChanged();
};

// The current value of one form field, owned by the screen's model; notifies
// its listeners only when a new value differs from the current one. An absent
// value (std::nullopt) is the "no value" of the field.
template<typename T>
class FormFieldController : public FormFieldControllerBase
{
public:
    explicit FormFieldController(std::optional<T> firstValue = std::nullopt, QObject *parent = nullptr)
        : FormFieldControllerBase(parent), m_initialValue(firstValue), m_value(std::move(firstValue))
    {
    }

    const std::optional<T> &value() const { return m_value; }
    // Mutable access for edits in place; call notifyListeners() afterwards.
    std::optional<T> &valueRef() { return m_value; }
    const std::optional<T> &initialValue() const { return m_initialValue; }

    void setValue(std::optional<T> v)
    {
        if (v == m_value)
            return;
        m_value = std::move(v);
        emit valueChanged();
    }
    void reset() { setValue(m_initialValue); }

private:
    std::optional<T> m_initialValue;
    std::optional<T> m_value;
};

// A form-field controller whose value is a list; created with no value.
template<typename T>
class FormListFieldController : public FormFieldController<QList<T>>
{
public:
    explicit FormListFieldController(QObject *parent = nullptr)
        : FormFieldController<QList<T>>(std::nullopt, parent)
    {
    }
};
