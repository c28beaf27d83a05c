#pragma once

#include "ui/pages/people/record_model.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>

class ConsentGivenWidget;
class EditableStudentPhotoWidget;
struct FFButtonOptions;
class QLayout;
class QStackedLayout;
class QVBoxLayout;
class RecordPanel;
class ShrinkLabel;
class SyncStatusBannerWidget;

// The shape both record screens share: a spinner until the row has answered,
// then the sync banner, the header, the photo with its consent, the panels
// in a scroll area and the screen's buttons. The lists load once after the
// first frame; the row is read again at every notification of the app state
// and whenever a panel opens or closes. Object names: "<name>Spinner",
// "<name>Content", "<name>Scroll", "<name>Inner", ConsentText.
class RecordScreen : public QWidget
{
    Q_OBJECT

public:
    ~RecordScreen() override;

    bool loaded() const { return m_loaded; }
    bool showsRecord() const;
    RecordPanel *panel(const QString &name) const;

signals:
    void loadFinished();
    void recordRead();

protected:
    struct Frame
    {
        QString name; // the route's, also the start of the frame's object names
        QString subtitle; // under the name in the header; none when empty
        QList<QPair<QString, QString>> panels; // object name and first title, top to bottom
    };
    RecordScreen(Frame frame, std::function<RecordModel *()> makeModel, QWidget *parent);

    RecordModel *recordModel() const { return m_model.get(); }
    // The button style both screens start from.
    FFButtonOptions buttonOptions() const;
    // The buttons under the panels; then the first read starts.
    void finish(QLayout *buttons);

    // The lists into their panels (also before they were read).
    virtual void fillLists() = 0;
    // The panels both screens have: PanelMedical and PanelContacts.
    void fillMedicalPanel();
    void fillContactsPanel();
    // The row into the header, the photo, the consent and its panels.
    virtual void showRecord() = 0;

    ShrinkLabel *nameLabel() const { return m_name; }
    EditableStudentPhotoWidget *photo() const { return m_photo; }
    ConsentGivenWidget *consent() const { return m_consent; }
    QWidget *content() const { return m_content; }

    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildSpinnerPage(const QString &name);
    QWidget *buildPanels(const Frame &frame);
    void rebuild();
    QCoro::Task<void> readRecord();
    QCoro::Task<void> load();
    void onRecordChanged();

    TesselModelHandle<RecordModel> m_model;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    SyncStatusBannerWidget *m_banner = nullptr;
    ShrinkLabel *m_name = nullptr;
    EditableStudentPhotoWidget *m_photo = nullptr;
    ConsentGivenWidget *m_consent = nullptr;
    QList<RecordPanel *> m_panels;
    bool m_loaded = false;
};

// Counted panel titles: "Packages (2)".
QString countedTitle(const QString &title, qsizetype count);

// A list panel: one bullet per row (`text` gives its line), or the empty text.
void fillListPanel(RecordPanel *panel, const QList<QString> &lines, const QString &empty);
template <typename Row, typename Text>
void fillListPanel(RecordPanel *panel, const QList<Row> &rows, Text text, const QString &empty)
{
    QList<QString> lines;
    for (const Row &r : rows)
        lines.append(text(r));
    fillListPanel(panel, lines, empty);
}
