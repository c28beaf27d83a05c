#pragma once

#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class IconBarModel;
class QWidget;
class StudentImageModel;

// The note field's rule: some text is required; blanks count as text.
std::optional<QString> noteValidator(const std::optional<QString> &text);

// What both note pages share: the field's rule and one write per opening.
class NoteModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    IconBarModel *iconBarModel = nullptr;
    std::function<std::optional<QString>(const std::optional<QString> &)> textControllerValidator;

    bool saved() const { return m_saved; }

protected:
    void initState(QObject *view) override;
    void dispose() override;
    // Runs `write` unless a write runs or has succeeded; false when it was
    // skipped or failed (the message shows on `context`).
    QCoro::Task<bool> saveOnce(std::function<QCoro::Task<void>()> write, QWidget *context);

private:
    bool m_busy = false;
    bool m_saved = false;
};

class LessonNoteModel : public NoteModel
{
    Q_OBJECT

public:
    using NoteModel::NoteModel;

    // Writes the session note (once per opening); false when it failed (the
    // message shows on `context`).
    QCoro::Task<bool> save(qint64 sessionId, QString note, QWidget *context);
};

class StudentNoteModel : public NoteModel
{
    Q_OBJECT

public:
    using NoteModel::NoteModel;
    StudentImageModel *studentImageModel = nullptr;

    // Writes the student note (once per opening); false when it failed.
    QCoro::Task<bool> save(qint64 clientId, QString note, qint64 personId, QWidget *context);

protected:
    void initState(QObject *view) override;
    void dispose() override;
};
