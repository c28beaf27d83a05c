#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QWidget>

class AlertInstructorModel;
class QVBoxLayout;
struct TesselIcon;

// How long a registration-result screen stays before it opens the mode
// chooser (4000 ms; tests shorten it).
int registrationReturnDelayMs();
void setRegistrationReturnDelayMs(int ms);

// The frame both registration-result screens share: logo, message, two faces,
// what the screen adds, the instructor alert, and the footer banner under the
// scrolling content. After the first frame it waits the return delay and
// pushes "SelfCheckInModes", unless the screen has been left meanwhile.
class RegistrationResultPage : public QWidget
{
    Q_OBJECT

public:
    ~RegistrationResultPage() override;

    QString message() const { return m_message; }
    // Whether the timed push has happened.
    bool returned() const { return m_returned; }

protected:
    RegistrationResultPage(const QString &message, QWidget *parent);
    // Builds the content; `faces` in `colour`; `extra` (may be null) goes
    // between the faces and the alert.
    void build(const TesselIcon &upper, const TesselIcon &lower, const QColor &colour, QWidget *extra,
               AlertInstructorModel *alertModel, QWidget *footer);
    QWidget *content() const { return m_content; }
    virtual void afterFirstFrame() { }

private:
    QCoro::Task<void> timedReturn();

    QString m_message;
    QWidget *m_content = nullptr;
    bool m_returned = false;
};
