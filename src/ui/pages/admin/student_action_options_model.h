#pragma once

#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

class QWidget;

// Whom the book and attend popup is about, and the values its two actions write.
struct StudentActionTarget
{
    qint64 sessionId = 0;
    qint64 personId = 0;
    QString sessionDate;
    qint64 attendValue = 0; // what "Attend"/"Unattend" writes
    qint64 bookValue = 0; // what "Book"/"Unbook" writes
};

// The popup's writes.
class StudentActionOptionsModel : public TesselModel
{
    Q_OBJECT
public:
    explicit StudentActionOptionsModel(StudentActionTarget target = {}, QObject *parent = nullptr);

    const StudentActionTarget &target() const { return m_target; }

    // Writes the booking (or the attendance) value; false when the write
    // failed (printed).
    QCoro::Task<bool> write(bool booking) const;
    // One action of the popup (`popup`, its view): the write, and when it
    // went through the success sheet for the display time, then
    // closeRequested. A written change asks for a track-1 sync once the popup is done
    // with it, also when the popup went meanwhile. False when the write
    // failed: the popup stays.
    QCoro::Task<bool> act(QPointer<QWidget> popup, bool booking);

signals:
    void closeRequested();

private:
    static void requestSync();

    StudentActionTarget m_target;
};
