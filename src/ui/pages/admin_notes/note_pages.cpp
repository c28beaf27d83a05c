/*
 * Builds the lesson-note and student-note pages from shared pieces: a scrolling page column under
 * the icon bar, a heading with a caption, and NoteFormWidget. The form checks the note with
 * noteValidator, caps its length while the user types and hands the text to the page's save. Each
 * page's save goes through its model's once-only save and closes the page when the write succeeds;
 * the lesson page also shows a snack bar first. Save has an action only when the route gave the
 * ids the write needs.
 */
#include "ui/pages/admin_notes/note_pages.h"

#include "core/utilities.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/snack_bar.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/admin_notes/admin_notes_common.h"
#include "ui/pages/page_icon_bar.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The page frame of a note form: the top bar, then a scrolling column.
QVBoxLayout *notePageColumn(QWidget *page, IconBarModel *iconBarModel)
{
    paintPageBackground(page);
    dropFocusOnTap(page);
    QVBoxLayout *outer = pageBelowIconBar(page, iconBarModel);
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    // The scroll content is painted too, since it covers the page's own background.
    paintPageBackground(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    // The column's parent widget is the scroll content, which the heading and form helpers use as
    // the parent of what they create.
    return column;
}

// A sticky-note icon with the title, then the caption at half opacity.
void addNoteHeading(QVBoxLayout *column, const QString &title, const char *titleName, const QString &caption,
    const char *captionName)
{
    // The column must already be installed on a widget, as notePageColumn's is, or the labels get
    // no parent and no theme.
    QWidget *parent = column->parentWidget();
    const TesselTheme &theme = TesselTheme::of(parent);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(parent);
    icon->setPixmap(TesselIcon::solid(0xF249, 28).pixmap(theme.primaryText()));
    row->addWidget(icon);
    TextStyle titleStyle = theme.headlineSmall();
    titleStyle.color = theme.primaryText();
    QLabel *t = styledLabel(title, titleStyle, parent);
    t->setObjectName(QLatin1String(titleName));
    row->addWidget(t, 1);
    column->addLayout(row);
    QColor faded = theme.primaryText();
    faded.setAlphaF(0.5);
    QLabel *c = styledLabel(caption, ubuntuStyle(14, 400, faded), parent);
    c->setObjectName(QLatin1String(captionName));
    c->setWordWrap(true);
    column->addWidget(c);
}

// The flag belongs to the page, so only its first show moves focus; the focus is deferred one
// event-loop turn and skipped if the field is gone.
void focusOnce(bool &done, QWidget *field)
{
    if (done)
        return;
    done = true;
    QTimer::singleShot(0, field, [f = QPointer<QWidget>(field)] {
        if (f)
            f->setFocus(Qt::OtherFocusReason);
    });
}

void closeOpenPage(QWidget *page)
{
    // A page that no router shows is left open.
    if (FFRouter *router = routerForOpenPage(page))
        router->safePop();
}

// The form under a note page's heading: Save hands the note to the page
// while it is there, Cancel closes it.
NoteFormWidget *addNoteForm(QWidget *page, QVBoxLayout *column, bool canSave, NoteFormWidget::SaveAction save)
{
    // Both callbacks check this guard, so Save and Cancel do nothing once the page is destroyed.
    const QPointer<QWidget> self(page);
    auto *form = new NoteFormWidget(
        [self, save](QString note) -> QCoro::Task<void> {
            if (!self)
                co_return;
            QCoro::Task<void> done = save(note);
            co_await done;
        },
        [self] {
            if (self)
                closeOpenPage(self);
        },
        canSave, column->parentWidget());
    column->addWidget(form);
    // The stretch keeps the form at the top of the column.
    column->addStretch(1);
    return form;
}
}

NoteFormWidget::NoteFormWidget(SaveAction save, std::function<void()> cancel, bool canSave, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NoteForm"));
    const TesselTheme &theme = TesselTheme::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("NoteField"));
    m_field->setPlaceholderText(QStringLiteral("Type your notes here"));
    m_field->setFont(ubuntuStyle(16, 400).font());
    m_field->document()->setDefaultTextOption(QTextOption(Qt::AlignJustify));
    const QFontMetrics fm(m_field->font());
    // Six lines of text plus the document margin at top and bottom plus 8 px, e.g. a 19 px line
    // spacing and a 4 px margin give 114 + 8 + 8 = 130 px.
    m_field->setFixedHeight(fm.lineSpacing() * 6 + 2 * int(m_field->document()->documentMargin()) + 8);
    column->addWidget(m_field);

    auto *under = new QHBoxLayout;
    m_error = new MessageLabel(ubuntuStyle(12, 400, theme.error()), this);
    m_error->setObjectName(QStringLiteral("NoteError"));
    m_error->hide();
    under->addWidget(m_error, 1);
    // Starts at zero; enforceLimit keeps it up to date on every text change.
    m_count = styledLabel(QStringLiteral("0/%1").arg(kMaxLength), ubuntuStyle(12, 400, theme.primaryText()), this);
    m_count->setObjectName(QStringLiteral("NoteCount"));
    under->addStretch(1);
    under->addWidget(m_count);
    column->addLayout(under);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    const FFButtonOptions o = greenActionButton(130);
    const QPointer<NoteFormWidget> self(this);
    FFAsyncAction saveAction;
    // Without canSave the Save button gets an empty action.
    if (canSave)
        saveAction = [self, save]() -> QCoro::Task<void> {
            // A failed check shows the message under the field and writes nothing.
            if (!self || !self->validate())
                co_return;
            // The text is passed as typed, not trimmed.
            QCoro::Task<void> done = save(self->m_field->toPlainText());
            co_await done;
        };
    m_save = new FFButtonWidget(QStringLiteral(" Save "), o, saveAction, this);
    m_save->setObjectName(QStringLiteral("NoteSave"));
    buttons->addWidget(m_save);
    // Cancel copies Save's options and changes only the fill, text style and border.
    FFButtonOptions c = o;
    c.color = theme.secondaryBackground();
    c.textStyle = ubuntuStyle(16, 500, theme.primaryText());
    c.borderSide = FFBorderSide { theme.primaryText(), 1 };
    m_cancel = new FFButtonWidget(QStringLiteral("Cancel"), c,
        [cancel]() -> QCoro::Task<void> {
            cancel();
            co_return;
        },
        this);
    m_cancel->setObjectName(QStringLiteral("NoteCancel"));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Every change is checked, pasted text included.
    connect(m_field, &QPlainTextEdit::textChanged, this, &NoteFormWidget::enforceLimit);
}

bool NoteFormWidget::validate()
{
    const std::optional<QString> message = noteValidator(m_field->toPlainText());
    // When the text is fine, the message is cleared and the label hidden.
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    return !message;
}

void NoteFormWidget::enforceLimit()
{
    const QString text = m_field->toPlainText();
    if (text.size() > kMaxLength) {
        // What goes beyond the limit is refused: the characters just put in
        // before the cursor (typed or pasted) are taken out again.
        const int excess = int(text.size()) - kMaxLength;
        QTextCursor cursor = m_field->textCursor();
        const int end = cursor.position();
        // E.g. a note 5 characters over with the cursor at 120 loses the characters from 115 to
        // 120.
        const int start = end - excess;
        if (start >= 0) {
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
        } else {
            // The cursor sits nearer the start than the excess, so everything past kMaxLength is
            // cut instead.
            cursor.setPosition(kMaxLength);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
        m_field->setTextCursor(cursor);
        return; // the removal reports the new length
    }
    // The count is in UTF-16 units, so a character outside the basic plane counts as two.
    m_count->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxLength));
}

// ---- lesson note

LessonNoteWidget::LessonNoteWidget(const QVariantMap &params, QWidget *parent)
    : QWidget(parent)
    , m_sessionId(optionalInt(params.value(QStringLiteral("sessionId"))))
    , m_model(createModel<LessonNoteModel>(this))
{
    setObjectName(QStringLiteral("LessonNote"));
    QVBoxLayout *column = notePageColumn(this, m_model->iconBarModel);
    addNoteHeading(column, QStringLiteral("Lesson Notes"), "LessonNoteTitle",
        QStringLiteral("Notes entered here will be saved in the lesson notes section in Kelvo"), "LessonNoteCaption");
    // Save gets an action only when the route gave a session id.
    m_form = addNoteForm(this, column, m_sessionId.has_value(), [this](QString note) { return save(note); });
}

LessonNoteWidget::~LessonNoteWidget() = default;

void LessonNoteWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusOnce(m_focusedOnce, m_form->field());
}

QCoro::Task<void> LessonNoteWidget::save(QString note)
{
    QPointer<LessonNoteWidget> self(this);
    QCoro::Task<bool> saved = m_model->save(m_sessionId.value_or(0), note, this);
    // Stops on a failed or skipped save, once the page is gone, or when no router shows it, in
    // which case neither the snack bar nor the close happens.
    if (!co_await saved || !self || !routerForOpenPage(self))
        co_return;
    // The application's messenger keeps it on screen over the register.
    showSnackBar(self, QStringLiteral("The note saved successfully."), 2000);
    closeOpenPage(self);
}

// ---- student note

StudentNoteWidget::StudentNoteWidget(const QVariantMap &params, QWidget *parent)
    : QWidget(parent)
    , m_personId(optionalInt(params.value(QStringLiteral("personId"))))
    , m_clientId(optionalInt(params.value(QStringLiteral("clientId"))))
    , m_model(createModel<StudentNoteModel>(this))
{
    setObjectName(QStringLiteral("StudentNote"));
    const TesselTheme &theme = TesselTheme::of(this);
    QVBoxLayout *column = notePageColumn(this, m_model->iconBarModel);
    QWidget *content = column->parentWidget();

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    // The photo comes from the route's portraitImageUrl and uses the model's image model.
    m_photo = new StudentImageWidget(
        optionalText(params.value(QStringLiteral("portraitImageUrl"))), wrapWithModel(m_model->studentImageModel), content);
    m_photo->setObjectName(QStringLiteral("StudentNotePhoto"));
    header->addWidget(m_photo);
    TextStyle nameStyle = theme.titleLarge();
    nameStyle.color = theme.primaryText();
    QLabel *name = styledLabel(
        maybeHandleOverflow(optionalText(params.value(QStringLiteral("fullName"))).value_or(QString()), 26), nameStyle,
        content);
    name->setObjectName(QStringLiteral("StudentNoteName"));
    header->addWidget(name, 1);
    column->addLayout(header);

    addNoteHeading(column, QStringLiteral("Today's Notes"), "StudentNoteTitle",
        QStringLiteral("Notes entered here will be saved in the Student's Profile notes section in Kelvo."),
        "StudentNoteCaption");
    // Saving needs both the person and the client id from the route.
    m_form = addNoteForm(this, column, m_personId.has_value() && m_clientId.has_value(),
        [this](QString note) { return save(note); });
}

StudentNoteWidget::~StudentNoteWidget() = default;

void StudentNoteWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusOnce(m_focusedOnce, m_form->field());
}

QCoro::Task<void> StudentNoteWidget::save(QString note)
{
    QPointer<StudentNoteWidget> self(this);
    QCoro::Task<bool> saved = m_model->save(m_clientId.value_or(0), note, m_personId.value_or(0), this);
    // Unlike the lesson note, no message is shown; closeOpenPage closes the page only when a
    // router shows it.
    if (!co_await saved || !self)
        co_return;
    closeOpenPage(self);
}
