#pragma once

#include "ui/pages/admin_notes/note_models.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

class FFButtonWidget;
class QLabel;
class QPlainTextEdit;
class StudentImageWidget;

// The note form of both note pages: the field (at most kMaxLength
// characters, counted under it), the validation message, " Save " and
// "Cancel". Object names: NoteField, NoteCount, NoteError, NoteSave, NoteCancel.
class NoteFormWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxLength = 1500;
    using SaveAction = std::function<QCoro::Task<void>(QString note)>;

    NoteFormWidget(SaveAction save, std::function<void()> cancel, bool canSave, QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    QLabel *errorLabel() const { return m_error; }
    FFButtonWidget *saveButton() const { return m_save; }
    FFButtonWidget *cancelButton() const { return m_cancel; }
    // Runs the validator; shows or hides its message. True when the note passes.
    bool validate();

private:
    void enforceLimit();

    QPlainTextEdit *m_field = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_error = nullptr;
    FFButtonWidget *m_save = nullptr;
    FFButtonWidget *m_cancel = nullptr;
};

// The lesson-note form (route "LessonNote"). Object names as NoteFormWidget,
// plus LessonNoteTitle and LessonNoteCaption.
class LessonNoteWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LessonNoteWidget(const QVariantMap &params, QWidget *parent = nullptr);
    ~LessonNoteWidget() override;

    LessonNoteModel *model() const { return m_model.get(); }
    NoteFormWidget *form() const { return m_form; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> save(QString note);

    std::optional<qint64> m_sessionId;
    TesselModelHandle<LessonNoteModel> m_model;
    NoteFormWidget *m_form = nullptr;
    bool m_focusedOnce = false;
};

// The student-note form (route "StudentNote"). Object names as
// NoteFormWidget, plus StudentNoteName, StudentNotePhoto, StudentNoteTitle and
// StudentNoteCaption.
class StudentNoteWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StudentNoteWidget(const QVariantMap &params, QWidget *parent = nullptr);
    ~StudentNoteWidget() override;

    StudentNoteModel *model() const { return m_model.get(); }
    NoteFormWidget *form() const { return m_form; }
    StudentImageWidget *photo() const { return m_photo; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> save(QString note);

    std::optional<qint64> m_personId;
    std::optional<qint64> m_clientId;
    TesselModelHandle<StudentNoteModel> m_model;
    NoteFormWidget *m_form = nullptr;
    StudentImageWidget *m_photo = nullptr;
    bool m_focusedOnce = false;
};
