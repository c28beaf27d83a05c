#pragma once

#include "ui/pages/admin/student_action_options_model.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

class FFButtonWidget;

// The register's book and attend popup for one person: "Book"/"Unbook" and
// "Attend"/"Unattend", each writing the opposite of the person's state, then
// the success sheet for the display time, then the popup closes and a
// track-1 sync is asked for. A failed write keeps the popup open with a
// message. Object names: StudentActionClose, StudentActionBook, StudentActionAttend.
class StudentActionOptionsWidget : public QWidget
{
    Q_OBJECT

public:
    StudentActionOptionsWidget(qint64 sessionId, qint64 personId, QString sessionDate, qint64 attendValue,
        qint64 bookValue, QWidget *parent = nullptr);
    ~StudentActionOptionsWidget() override;

    FFButtonWidget *bookButton() const { return m_book; }
    FFButtonWidget *attendButton() const { return m_attend; }
    StudentActionOptionsModel *model() const { return m_model.get(); }

    static QString failedText() { return QStringLiteral("The change could not be saved. Please try again."); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> act(bool booking);
    void closePopup();

    TesselModelHandle<StudentActionOptionsModel> m_model;
    FFButtonWidget *m_book = nullptr;
    FFButtonWidget *m_attend = nullptr;
};
