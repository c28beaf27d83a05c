// rostela-screens: the kiosk as a person sees it. Starts the stand-in server
// with the demo school in this process, starts the application the way
// main() does on an offscreen screen, which its window fills, signs in,
// downloads, then opens every route of the route table with sample parameters
// and the dialogs it can open, and writes one PNG per route and dialog. Each
// screen size runs in a process of its own: 1280x800, 1920x1080, 800x1280,
// 1024x600, 1024x600@1.5 and 1280x800@1.5 unless --screen says which. A screen may carry a scale, WxH@F: the kiosk
// then runs with QT_SCALE_FACTOR=F, as a panel set to scale its desktop does
// (1024x600@1.5 leaves the pages 683x400 logical pixels).
//
//   build-test/tools/screens/rostela-screens --out DIR [--screen WxH[@F]]... [--route NAME]... [--dark]
//       [--from-screen]
//   (--route dialogs: the dialogs only, after the sign-in; --from-screen: the
//   pictures read back from the screen, e.g. a real X server's under Xvfb with
//   QT_QPA_PLATFORM=xcb, instead of drawn from the widgets)
//   cmake --build build-test --target screens        (writes build-test/screens)

#include "shots.h"

#include "app/app_routes.h"
#include "app/rostela_application.h"
#include "app/root_window.h"
#include "app/startup.h"
#include "core/app_scope.h"
#include "core/app_state.h"
#include "core/async.h"
#include "core/running_clock.h"
#include "core/param_forms.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "demo_school.h"
#include "support/root_window_lookup.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"
#include "ui/actions/log_out.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/components/result_sheet.h"
#include "ui/pages/main/login_widget.h"
#include "ui/pages/main/wait_widget.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_drop_down.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/lock/pin_pad_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <optional>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

bool writeJson(const QString &path, const QJsonObject &o)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson()) > 0;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A school logo wider than high, as many are: its fit and centring show.
QImage sampleLogo()
{
    QImage img(480, 200, QImage::Format_ARGB32);
    img.fill(QColor(0x1D2C51));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xEC7700));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(20, 20, 160, 160));
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Ubuntu"));
    f.setPixelSize(56);
    p.setFont(f);
    p.drawText(QRect(190, 0, 280, 200), Qt::AlignCenter, QStringLiteral("DOJO"));
    // Its edges: a logo cut by its frame loses them.
    p.setPen(QPen(QColor(0x04A24C), 8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(img.rect().adjusted(4, 4, -4, -4));
    return img;
}

QImage samplePortrait()
{
    QImage img(300, 400, QImage::Format_ARGB32);
    img.fill(QColor(0x46B1C9));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFFE0BD));
    p.drawEllipse(QRect(90, 60, 120, 140));
    p.setBrush(QColor(0x1D2C51));
    p.drawEllipse(QRect(40, 220, 220, 260));
    return img;
}

QVariant scalar(const char *sql, const QVariantList &values = {})
{
    QFuture<QVariant> f = SQLiteManager::instance().run([sql, values](SqliteDatabase &db) {
        return db.scalar(sql, values);
    });
    waitFor([&] { return f.isFinished(); });
    return f.isFinished() ? f.result() : QVariant();
}

QList<SqliteRow> rows(const char *sql, const QVariantList &values = {})
{
    QFuture<QList<SqliteRow>> f = SQLiteManager::instance().run([sql, values](SqliteDatabase &db) {
        return db.query(sql, values);
    });
    waitFor([&] { return f.isFinished(); });
    return f.isFinished() ? f.result() : QList<SqliteRow>();
}

void exec(const char *sql, const QVariantList &values = {})
{
    QFuture<void> f = SQLiteManager::instance().run([sql, values](SqliteDatabase &db) { db.execute(sql, values); });
    waitFor([&] { return f.isFinished(); });
}

// What the routes are opened with: records of the downloaded school.
struct Samples
{
    qint64 clientId = 0;
    qint64 locationId = 0;
    qint64 sessionId = 0;
    QString sessionDate, sessionName, sessionTime;
    qint64 sessionType = 2;
    qint64 studentId = 0;
    QString studentName, studentImage;
    qint64 prospectId = 0;
    QDateTime appointmentDay;
    qint64 checkInId = 0;
    QString checkInName;
    QString barcode; // a student whom a scan checks in at once
};

// A lesson of today with people in its register.
void findSession(Samples &s, const QString &today)
{
    const QList<SqliteRow> session
        = rows("SELECT si.SessionId, si.SessionDate, si.Name, si.Time, si.SessionType, (SELECT COUNT(*) FROM "
               "SessionPerson sp WHERE sp.SessionId = si.SessionId) AS People FROM SessionInstance si WHERE "
               "si.SessionDate = ?1 AND si.ClientId = ?2 ORDER BY si.SessionType = 2 DESC, People DESC LIMIT 1",
            { today, s.clientId });
    if (session.isEmpty())
        return;
    const SqliteRow &r = session.first();
    s.sessionId = r.value("SessionId").toLongLong();
    s.sessionDate = r.value("SessionDate").toString();
    s.sessionName = r.value("Name").toString();
    s.sessionTime = r.value("Time").toString();
    s.sessionType = r.value("SessionType").toLongLong();
}

// The touchscreen pickers open on this person's birthday.
void pickBirthday(const SqliteRow &person)
{
    const QDate born = QDate::fromString(person.value("DateOfBirth").toString().left(10), Qt::ISODate);
    if (!born.isValid())
        return;
    FFAppState::instance().setMonth(born.month());
    FFAppState::instance().setDay(born.day());
}

QString fullName(const SqliteRow &person)
{
    return person.value("FirstName").toString() + QLatin1Char(' ') + person.value("Surname").toString();
}

void findStudent(Samples &s, const QString &photoUrl)
{
    const QList<SqliteRow> student
        = rows("SELECT p.PersonId, p.FirstName, p.Surname, p.DateOfBirth FROM Person p JOIN ClientPerson c "
               "ON c.PersonId = p.PersonId WHERE c.ClientId = ?1 AND p.RoleId IN (2, 14, 15) AND p.DateOfBirth "
               "IS NOT NULL ORDER BY p.PersonId LIMIT 1",
            { s.clientId });
    if (student.isEmpty())
        return;
    s.studentId = student.first().value("PersonId").toLongLong();
    s.studentName = fullName(student.first());
    s.studentImage = photoUrl;
    pickBirthday(student.first());
}

const char *kSchoolPeople = "SELECT DISTINCT p.PersonId, p.FirstName, p.Surname, p.DateOfBirth FROM Person p JOIN "
                            "ClientPerson c ON c.PersonId = p.PersonId WHERE c.ClientId = ?1 AND p.RoleId <> 16 "
                            "ORDER BY p.PersonId";

// A person whom the check-in page shows choices: more than one session open
// now, else one that it does not check in at once (full, or to be booked).
QList<SqliteRow> personWithChoices(SqliteDatabase &db, qint64 clientId)
{
    QList<SqliteRow> single;
    for (const SqliteRow &p : db.query(kSchoolPeople, { clientId })) {
        const QList<QryProfileRow> open
            = performQryProfile(db, clientId, 0, p.value("PersonId").toLongLong(), Clock::instance().nowLocal());
        if (open.size() >= 2)
            return { p };
        if (open.size() == 1 && single.isEmpty()
            && (open.first().isFull() != 0
                || (open.first().isRegistered() != 1 && open.first().bookingCondition() != 1)))
            single << p;
    }
    return single;
}

// When everyone is checked in at once by a single session: the first of them
// gets every session of today, so that the page lists its choices.
QList<SqliteRow> giveChoicesToSomeone(SqliteDatabase &db, qint64 clientId)
{
    for (const SqliteRow &p : db.query(kSchoolPeople, { clientId })) {
        const qint64 id = p.value("PersonId").toLongLong();
        if (performQryProfile(db, clientId, 0, id, Clock::instance().nowLocal()).isEmpty())
            continue;
        db.execute("INSERT OR IGNORE INTO SessionPerson (SessionId, PersonId, SyncComplete) SELECT SessionId, "
                   "?1, 1 FROM SessionInstance WHERE SessionDate = ?2 AND ClientId = ?3",
            { id, Clock::instance().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd")), clientId });
        return { p };
    }
    return {};
}

// The student whose check-in page lists sessions to choose from; the profile
// picker of the touchscreen path lists them too.
void findCheckInStudent(Samples &s)
{
    const qint64 clientId = s.clientId;
    QFuture<QList<SqliteRow>> listed = SQLiteManager::instance().run([clientId](SqliteDatabase &db) {
        const QList<SqliteRow> found = personWithChoices(db, clientId);
        return found.isEmpty() ? giveChoicesToSomeone(db, clientId) : found;
    });
    waitFor([&] { return listed.isFinished(); });
    if (listed.isFinished() && !listed.result().isEmpty()) {
        const SqliteRow &r = listed.result().first();
        s.checkInId = r.value("PersonId").toLongLong();
        s.checkInName = fullName(r);
        pickBirthday(r);
    }
    out() << "Check-in student " << s.checkInId << Qt::endl;
}

// A prospect, and the day with the most appointments.
void findProspect(Samples &s)
{
    s.prospectId = scalar("SELECT p.PersonId FROM Person p JOIN ClientPerson c ON c.PersonId = p.PersonId "
                          "WHERE c.ClientId = ?1 AND p.RoleId = 16 ORDER BY p.PersonId LIMIT 1",
        { s.clientId })
                       .toLongLong();
    const QString day = scalar("SELECT SessionDate FROM Appointment WHERE ClientId = ?1 GROUP BY SessionDate "
                               "ORDER BY COUNT(*) DESC LIMIT 1",
        { s.clientId })
                            .toString();
    s.appointmentDay = QDate::fromString(day, Qt::ISODate).isValid()
        ? QDateTime(QDate::fromString(day, Qt::ISODate), QTime(12, 0))
        : Clock::instance().nowLocal();
}

Samples findSamples(const QString &today, const QString &photoUrl)
{
    Samples s;
    s.clientId = FFAppState::instance().clientId();
    s.locationId = scalar("SELECT LocationId FROM SessionLocation WHERE ClientId = ?1 ORDER BY LocationId LIMIT 1",
        { s.clientId })
                       .toLongLong();
    findSession(s, today);
    findStudent(s, photoUrl);
    findCheckInStudent(s);
    findProspect(s);
    // Every photo leads to the stand-in's picture.
    exec("UPDATE Person SET ImageUrl = ?1 WHERE ImageUrl IS NOT NULL AND ImageUrl <> ''", { photoUrl });
    return s;
}

// The typed parameters of a route of the application's table.
QList<FFRouteParam> routeParams(const QString &route)
{
    static const QList<FFRoute> routes = createRoutes();
    for (const FFRoute &r : routes)
        if (r.name == route)
            return r.params;
    return {};
}

FFQueryParams paramsFor(const QString &route, const Samples &s)
{
    FFQueryParams q;
    for (const FFRouteParam &p : routeParams(route)) {
        QVariant v;
        const QString &n = p.name;
        if (n == "hasLessons" || n == "bookingEnabled")
            v = true;
        else if (n == "isProspect")
            v = false;
        else if (n == "originalPage" || n == "previousPage")
            v = QStringLiteral("BarcodeScan");
        else if (n == "locationId")
            v = s.locationId;
        else if (n == "sessionId")
            v = s.sessionId;
        else if (n == "sessionDate")
            v = s.sessionDate;
        else if (n == "sessionName")
            v = s.sessionName;
        else if (n == "sessionTime")
            v = s.sessionTime;
        else if (n == "sessionType")
            v = s.sessionType;
        else if (n == "clientId" || n == "currentClientId")
            v = s.clientId;
        else if (n == "personId")
            v = route == "ProspectDetails" ? s.prospectId : s.studentId;
        else if (n == "studentId")
            v = s.checkInId ? s.checkInId : s.studentId;
        else if (n == "studentFullName")
            v = s.checkInId ? s.checkInName : s.studentName;
        else if (n == "fullName")
            v = s.studentName;
        else if (n == "portraitImageUrl" || n == "studentImage")
            v = s.studentImage;
        else if (n == "showDate")
            v = s.appointmentDay;
        q.append({ n, serializeParam(v, p.type) });
    }
    return withoutNulls(q);
}

// A visible widget of that class and name anywhere in the application.
template <typename T> T *visible(const QString &name = QString())
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible() && (name.isEmpty() || t->objectName() == name))
            return t;
    return nullptr;
}

template <typename T> T *await(const QString &name = QString(), int ms = 5000)
{
    T *found = nullptr;
    waitFor([&] { return (found = visible<T>(name)) != nullptr; }, ms);
    if (!found)
        QTextStream(stderr) << "Not found: " << name << Qt::endl;
    return found;
}

void click(QWidget *w)
{
    if (w)
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

using Wanted = std::function<bool(const QString &)>;

// Every dialog, sheet, lock, alert and menu the pages open, each over its page.
class DialogShots
{
public:
    DialogShots(Shooter &shooter, RootWindow *root, StandInServer &server, const Samples &samples,
        const DemoSchool &school)
        : m_shooter(shooter)
        , m_root(root)
        , m_server(server)
        , m_samples(samples)
        , m_school(school)
    {
    }

    void shootAll()
    {
        settings();
        fullSync();
        newPerson();
        personPhoto();
        crossTraining();
        attendanceRegister();
        sessionDate();
        locationMenu();
        kiosk();
        signInAlert();
        sessionExpired(); // last: the stored password no longer works
    }

private:
    // Opens a route with its sample parameters, over nothing.
    QWidget *open(const QString &route)
    {
        closeOverlays(m_root);
        m_root->router()->go(route, paramsFor(route, m_samples));
        m_shooter.settle();
        return m_root->router()->currentPage();
    }

    void done(const QString &name)
    {
        m_shooter.shoot(QStringLiteral("dialog-") + name);
        out() << "dialog " << name << Qt::endl;
        closeOverlays(m_root);
    }

    // A drop-down's menu, scrolled into view first, as a person would.
    void menuDone(const QString &name, TesselDropDownBase *dropDown)
    {
        if (!dropDown)
            return;
        for (QWidget *up = dropDown->parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                area->ensureWidgetVisible(dropDown, 0, 100);
                break;
            }
        QCoreApplication::processEvents();
        dropDown->openMenu();
        done(name);
    }

    // The log-out question, the biometric question, the PIN change.
    void settings()
    {
        QWidget *page = open("SettingsMain");
        if (!page)
            return;
        fireAndForget(logOut(page), QStringLiteral("screens log-out"));
        if (await<QDialog>("LogOutDialog"))
            done("LogOut");
        click(await<QAbstractButton>("SettingsBiometricAuth"));
        if (await<QDialog>("BiometricAuthDialog"))
            done("BiometricAuth");
        click(page->findChild<QWidget *>("SettingsRow_PIN"));
        if (QWidget *pad = await<PinPadWidget>()) {
            m_shooter.shoot(QStringLiteral("dialog-PinOld"));
            QTest::keyClicks(pad, QStringLiteral("1357"));
            if (waitFor([&] {
                    for (PinPadWidget *p : m_root->findChildren<PinPadWidget *>())
                        if (!p->isFinished() && p->title() == "Set new app PIN")
                            return true;
                    return false;
                }))
                done("PinNew");
        }
        closeOverlays(m_root);
    }

    void fullSync()
    {
        if (!open("Sync"))
            return;
        click(await<QWidget>("SyncFullSync"));
        if (await<QDialog>("FullSyncDialog"))
            done("FullSync");
    }

    // The new-person form: its date picker, its drop-down menus, its field errors and its dialog.
    void newPerson()
    {
        QWidget *page = open("CreateNewPerson");
        if (!page)
            return;
        birthDatePicker();
        menuDone("MedicalConditionsMenu", await<TesselDropDownBase>("MedicalConditions"));
        menuDone("SchoolMenu", await<TesselDropDownBase>("School"));
        newPersonErrors(page);
    }

    // The picker, then its month's menu and its year's field, as a tap opens them.
    void birthDatePicker()
    {
        click(await<QWidget>("DateOfBirthTap"));
        QDialog *picker = await<QDialog>("BirthDatePicker");
        if (!picker)
            return;
        m_shooter.shoot(QStringLiteral("dialog-BirthDatePicker"));
        if (auto *month = picker->findChild<QToolButton *>("qt_calendar_monthbutton")) {
            // The menu runs its own loop: it is shot, then closed, from timers.
            QTimer::singleShot(400, month, [] {
                if (QWidget *menu = QApplication::activePopupWidget())
                    menu->close();
            });
            Shooter &shooter = m_shooter;
            QTimer::singleShot(200, month, [&shooter] { shooter.saveNow("dialog-BirthDatePickerMonth"); });
            click(month);
        }
        click(picker->findChild<QToolButton *>("qt_calendar_yearbutton"));
        m_shooter.shoot("dialog-BirthDatePickerYear");
        closeOverlays(m_root);
    }

    // Saved empty, then with a first name only, then with every field but the ones it still asks for.
    void newPersonErrors(QWidget *page)
    {
        click(page->findChild<QWidget *>("Save"));
        m_shooter.shoot(QStringLiteral("dialog-NewPersonErrors"));
        QTest::keyClicks(page->findChild<QLineEdit *>("FirstName"), QStringLiteral("Ann"));
        click(page->findChild<QWidget *>("Save"));
        m_shooter.shoot(QStringLiteral("dialog-NewPersonLastNameError"));
        QTest::keyClicks(page->findChild<QLineEdit *>("LastName"), QStringLiteral("Lee"));
        QTest::keyClicks(page->findChild<QLineEdit *>("Email"), QStringLiteral("ann@example.com"));
        QTest::keyClicks(page->findChild<QLineEdit *>("Mobile"), QStringLiteral("07700900123"));
        click(page->findChild<QWidget *>("Save"));
        if (await<QDialog>("MissingFields")) {
            done("MissingFields");
            return;
        }
        for (QLabel *l : page->findChildren<QLabel *>())
            if (l->objectName().endsWith("Error") && l->isVisible())
                QTextStream(stderr) << l->objectName() << ": " << l->text() << Qt::endl;
    }

    // The record's photo: the source sheet and the camera notice.
    void personPhoto()
    {
        if (!open("PersonDetails"))
            return;
        auto *photo = await<QWidget>("EditableStudentPhoto");
        if (!photo)
            return;
        click(photo);
        if (QWidget *sheet = await<QDialog>("MediaSourceSheet", 2000)) {
            m_shooter.shoot(QStringLiteral("dialog-MediaSource"));
            click(sheet->findChild<QWidget *>("MediaSourceCamera"));
        }
        if (await<QDialog>("CameraUnavailableDialog", 2000))
            done("CameraUnavailable");
        closeOverlays(m_root);
    }

    // The first visible widget whose name begins so, once there is one.
    QWidget *awaitNamed(const QString &prefix)
    {
        QWidget *found = nullptr;
        waitFor([&] {
            for (QWidget *w : m_root->findChildren<QWidget *>())
                if (w->objectName().startsWith(prefix) && w->isVisible())
                    return (found = w) != nullptr;
            return false;
        });
        return found;
    }

    void crossTraining()
    {
        if (!open("CrossTraining"))
            return;
        click(awaitNamed("CrossTrainingAdd_"));
        if (await<QWidget>("CrossTrainingDialog"))
            done("CrossTrainingMark");
    }

    // The register: its filter panel and the book-and-attend popup of a long press.
    void attendanceRegister()
    {
        if (!open("AdminAttendance"))
            return;
        click(await<QWidget>("AdminAttendanceFilter"));
        if (await<QWidget>("AdminAttendanceFilters"))
            done("Filters");
        QWidget *tile = awaitNamed("RegisterTile_");
        if (!tile)
            return;
        QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
        const bool popup = await<QWidget>("StudentActionOptions", 3000) != nullptr;
        QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->rect().center());
        if (popup)
            done("BookAndAttend");
    }

    void sessionDate()
    {
        if (!open("SessionSelect"))
            return;
        click(await<QWidget>("SessionSelectCalendar"));
        if (await<QWidget>("DatePicker", 2000))
            done("SessionDate");
    }

    void locationMenu()
    {
        if (open("SelfCheckInModes"))
            menuDone("LocationMenu", await<TesselDropDownBase>("LocationDropDown"));
    }

    // An unknown code, then a student who checks in at once.
    void kiosk()
    {
        if (!open("BarcodeScan"))
            return;
        auto *field = await<QLineEdit>("txtBarcode");
        QTest::keyClicks(field, QStringLiteral("NO-SUCH-CODE"));
        QTest::keyClick(field, Qt::Key_Return);
        if (await<KioskAlert>())
            done("BarcodeNotFound");
        if (m_school.barcodes.isEmpty() || !(field = await<QLineEdit>("txtBarcode")))
            return;
        FFAppState::instance().updateSettingsStruct(
            [](SettingsStruct &st) { st.MessageDisplayTime = QStringLiteral("10 seconds"); });
        field->clear();
        QTest::keyClicks(field, m_school.barcodes.first().section(QStringLiteral(": "), 0, 0));
        QTest::keyClick(field, Qt::Key_Return);
        if (await<ResultSheet>(QString(), 8000))
            done("CheckInSuccess");
    }

    void signInAlert()
    {
        FFAppState &state = FFAppState::instance();
        state.setInitialUploadFinished(false);
        if (open("Login") && await<QDialog>("LoginRequiredAlert"))
            done("LoginRequired");
        state.setInitialUploadFinished(true);
    }

    // The root's session-expired dialog: the stored password no longer works.
    void sessionExpired()
    {
        open("Home");
        FFAppState &state = FFAppState::instance();
        m_server.setAccount(m_school.username, QStringLiteral("changed-elsewhere"), m_school.token, m_school.expires);
        state.setExpires(QStringLiteral("2000-01-01T00:00:00Z")); // the check signs in again
        state.update([&state] { state.tokenRefreshFailed = true; });
        if (await<QDialog>("SessionExpiredDialog", 8000))
            done("SessionExpired");
    }

    Shooter &m_shooter;
    RootWindow *m_root;
    StandInServer &m_server;
    const Samples &m_samples;
    const DemoSchool &m_school;
};

// The demo school on the stand-in server, with a logo and a photo to show.
struct DemoServer
{
    StandInServer server;
    DemoSchool school;
    QString logoUrl;
    QString photoUrl;
};

bool startDemoServer(DemoServer &demo, const QDateTime &now)
{
    StandInServer &server = demo.server;
    if (!server.listen())
        return false;
    demo.school = makeDemoSchool(now, 120);
    server.loadData(demo.school.data);
    server.setAccount(demo.school.username, demo.school.password, demo.school.token, demo.school.expires);
    server.setApplyUploads(true);
    server.enablePushHub();
    demo.logoUrl = server.root() + QStringLiteral("/pictures/logo.png");
    demo.photoUrl = server.root() + QStringLiteral("/pictures/portrait.png");
    for (const auto &[path, image] : { std::pair { "/pictures/logo.png", sampleLogo() },
             std::pair { "/pictures/portrait.png", samplePortrait() } }) {
        ScriptedReply picture = ScriptedReply::withBody(png(image));
        picture.contentType = "image/png";
        server.script("GET", QString::fromLatin1(path), picture);
    }
    return true;
}

// The installation's assets in `dir`, pointing at the stand-in server; the
// database goes under `dir` too (it lives under the working directory).
void installAssets(const QTemporaryDir &dir, const StandInServer &server)
{
    const QString assets = dir.filePath("assets");
    writeJson(assets + "/environment_values/environment.json",
        QJsonObject { { "QRLandingPage", server.root() + "/checkin" }, { "ApiRoot", server.root() },
            { "kelvoRoot", server.root() } });
    writeJson(assets + "/environment_values/installation.json",
        QJsonObject { { "DefaultAppPin", "1357" }, { "SecureStore", "file" },
            { "SecureStoreFile", dir.filePath("secure_store.json") }, { "HttpTimeoutSeconds", 5 },
            { "SupportContact",
                QJsonObject { { "CompanyName", "Example Kiosk Support Ltd" },
                    { "Address", QJsonArray { "Unit 4, Sample Park", "1 Demo Road", "Exampletown", "EX1 2MP" } },
                    { "Phones",
                        QJsonArray { QJsonObject { { "Text", "UK: 0161 496 0000" }, { "Dial", "+441614960000" } },
                            QJsonObject { { "Text", "IE: 01 555 0100" }, { "Dial", "+35315550100" } } } },
                    { "Email", "support@example.com" }, { "WebSiteText", "example.com" },
                    { "WebSiteAddress", "https://www.example.com" } } } });
    qputenv("ROSTELA_ASSET_DIR", assets.toUtf8());
    QDir::setCurrent(dir.path());
}

// The sign-in page empty, refused, then accepted; false when the kiosk did
// not reach the first download.
bool signIn(Shooter &shooter, RootWindow *root, const DemoSchool &school, const Wanted &wanted)
{
    if (wanted("_initialize"))
        shooter.shoot(QStringLiteral("splash"));
    waitFor([&] { return !root->showingSplash(); });
    auto *login = root->findChild<LoginWidget *>();
    waitFor([&] { return login && login->openingDone(); });
    if (wanted("Login"))
        shooter.shoot(QStringLiteral("Login-empty"));
    auto *user = login->findChild<QLineEdit *>("LoginUsername");
    auto *password = login->findChild<QLineEdit *>("LoginPassword");
    QTest::keyClick(password, Qt::Key_Return);
    if (wanted("Login"))
        shooter.shoot(QStringLiteral("Login-required-fields"));
    QTest::keyClicks(user, school.username);
    QTest::keyClicks(password, QStringLiteral("not-the-password"));
    QTest::keyClick(password, Qt::Key_Return);
    waitFor([&] { return login->findChild<QLabel *>("LoginError")->isVisible(); });
    if (wanted("Login"))
        shooter.shoot(QStringLiteral("Login-refused"));
    password->clear();
    QTest::keyClicks(password, school.password);
    QTest::keyClick(password, Qt::Key_Return);
    if (waitFor([&] { return root->router()->currentRouteName() == "Wait"; }))
        return true;
    QTextStream(stderr) << "The sign-in failed" << Qt::endl;
    return false;
}

// "Proceed" on the first-download page; false when it did not end at Home.
bool firstDownload(Shooter &shooter, RootWindow *root, const Wanted &wanted)
{
    auto *wait = qobject_cast<WaitWidget *>(root->router()->currentPage());
    waitFor([&] { return wait->openingDone(); });
    if (wanted("Wait"))
        shooter.shoot(QStringLiteral("Wait-first-download"));
    QTest::mouseClick(wait->findChild<FFButtonWidget *>("WaitProceed"), Qt::LeftButton);
    if (waitFor([&] { return root->router()->currentRouteName() == "Home"; }, 30000))
        return true;
    QTextStream(stderr) << "The first download did not end at Home" << Qt::endl;
    return false;
}

// The sign-in page after a log-out while another program holds the
// database file: the device cannot be emptied, and the page says why in one
// sentence. Last of all: it signs the kiosk out.
void shootFailedWipe(Shooter &shooter, RootWindow *root)
{
    closeOverlays(root);
    QProcess holder;
    holder.start(QStringLiteral(DB_LOCK_HOLDER), { SQLiteManager::defaultDatabasePath() });
    if (!holder.waitForStarted(5000) || !holder.waitForReadyRead(10000) || holder.readLine().trimmed() != "held") {
        QTextStream(stderr) << "No other program could hold the database file" << Qt::endl;
        return;
    }
    fireAndForget(logOut(root->router()->currentPage()), QStringLiteral("log-out"));
    QAbstractButton *yes = nullptr;
    waitFor([&] { return (yes = root->findChild<QAbstractButton *>("ConfirmDialogYes")) && yes->isVisible(); });
    if (yes)
        QTest::mouseClick(yes, Qt::LeftButton);
    LoginWidget *login = nullptr;
    waitFor(
        [&] {
            login = qobject_cast<LoginWidget *>(root->router()->currentPage());
            return login && login->openingDone() && login->findChild<QLabel *>("LoginError")->isVisible();
        },
        30000);
    if (login && login->openingDone())
        shooter.shoot(QStringLiteral("Login-wipe-failed"));
    else
        QTextStream(stderr) << "The sign-in page said nothing of the wipe" << Qt::endl;
    holder.write("\n");
    holder.closeWriteChannel();
    holder.waitForFinished(10000);
}

// Every route of the table, in its order, with its sample parameters.
void shootRoutes(Shooter &shooter, RootWindow *root, const Samples &samples, const Wanted &wanted)
{
    const QList<FFRoute> routes = createRoutes();
    for (int i = 0; i < routes.size(); ++i) {
        const QString name = routes.at(i).name;
        if (!wanted(name))
            continue;
        closeOverlays(root);
        root->router()->go(name, paramsFor(name, samples));
        shooter.shoot(QStringLiteral("%1-%2").arg(i, 2, 10, QLatin1Char('0')).arg(name));
        out() << name << Qt::endl;
    }
    closeOverlays(root);
}

// One screen's pictures: the kiosk started as main() starts it, filling the screen.
int run(const QDir &outDir, const QString &screen, const QStringList &only, bool fromScreen)
{
    static const RunningClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 20)));
    Clock::setInstance(&clock);
    QTemporaryDir dir;
    DemoServer demo;
    if (!dir.isValid() || !startDemoServer(demo, clock.nowLocal())) {
        QTextStream(stderr) << "No temporary folder or no port for the stand-in server" << Qt::endl;
        return 1;
    }
    installAssets(dir, demo.server);

    runSync(runStartup());
    RootWindow *root = rootWindow();
    if (!root || !QTest::qWaitForWindowExposed(root)) {
        QTextStream(stderr) << "The window did not open" << Qt::endl;
        return 1;
    }
    Shooter shooter(root, outDir, screen);
    shooter.setFromScreen(fromScreen);
    const Wanted wanted = [&](const QString &name) { return only.isEmpty() || only.contains(name); };
    if (!signIn(shooter, root, demo.school, wanted) || !firstDownload(shooter, root, wanted))
        return 1;
    FFAppState::instance().setCompanyLogo(demo.logoUrl);
    FFAppState::instance().update();

    const QString today = clock.nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
    const Samples samples = findSamples(today, demo.photoUrl);
    out() << "Sample school " << samples.clientId << ", session " << samples.sessionId << " (" << samples.sessionName
          << "), student " << samples.studentId << ", prospect " << samples.prospectId << Qt::endl;
    shootRoutes(shooter, root, samples, wanted);
    if (wanted("dialogs"))
        DialogShots(shooter, root, demo.server, samples, demo.school).shootAll();
    if (wanted("Login"))
        shootFailedWipe(shooter, root);
    out() << "Wrote " << shooter.written().size() << " pictures to " << outDir.absolutePath() << Qt::endl;
    return 0;
}

// The screens a run shoots on, unless told: the kiosk's own, a larger one, a portrait one, a
// small panel, and the small panel and the kiosk's own scaled by 1.5.
const QStringList kScreens { QStringLiteral("1280x800"), QStringLiteral("1920x1080"), QStringLiteral("800x1280"),
    QStringLiteral("1024x600"), QStringLiteral("1024x600@1.5"), QStringLiteral("1280x800@1.5") };

struct Options
{
    QString out = QStringLiteral("screens");
    QStringList routes;
    QStringList screens = kScreens;
    bool dark = false;
    bool fromScreen = false;
};

// The options, read before the application exists (the platform takes its
// screen when it starts); none when the program should end with `code`.
std::optional<Options> readOptions(const QStringList &arguments, int &code)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pictures of every screen of the kiosk."));
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("This text."));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
        QStringLiteral("DIR"), QStringLiteral("screens"));
    const QCommandLineOption routeOption(
        QStringLiteral("route"), QStringLiteral("Only this route (repeatable)."), QStringLiteral("NAME"));
    const QCommandLineOption screenOption(QStringLiteral("screen"),
        QStringLiteral("Only this screen, WIDTHxHEIGHT[@SCALE] (repeatable; 1280x800, 1920x1080, 800x1280, "
                       "1024x600, 1024x600@1.5 and 1280x800@1.5 unless given)."),
        QStringLiteral("SIZE"));
    const QCommandLineOption darkOption(QStringLiteral("dark"), QStringLiteral("The dark palette."));
    const QCommandLineOption fromScreenOption(QStringLiteral("from-screen"),
        QStringLiteral("Read the pictures back from the screen (what the window system shows)."));
    parser.addOptions({ help, outOption, routeOption, screenOption, darkOption, fromScreenOption });
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        QTextStream(stderr) << parser.errorText() << Qt::endl << parser.helpText();
        code = 2;
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        code = 0;
        return std::nullopt;
    }
    Options o;
    o.out = parser.value(outOption);
    o.routes = parser.values(routeOption);
    o.dark = parser.isSet(darkOption);
    o.fromScreen = parser.isSet(fromScreenOption);
    if (parser.isSet(screenOption))
        o.screens = parser.values(screenOption);
    static const QRegularExpression size(
        QStringLiteral("^[1-9][0-9]{1,4}x[1-9][0-9]{1,4}(@[1-4](\\.[0-9]{1,2})?)?$"));
    for (const QString &s : o.screens)
        if (!size.match(s).hasMatch()) {
            QTextStream(stderr) << "Not a screen size (WIDTHxHEIGHT[@SCALE]): " << s << Qt::endl;
            code = 2;
            return std::nullopt;
        }
    return o;
}

// Several screens: one process each, this program again with one screen.
int runEachScreen(const QStringList &arguments, const Options &options)
{
    QStringList common;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--screen")) {
            ++i;
            continue;
        }
        if (!arguments.at(i).startsWith(QLatin1String("--screen=")))
            common << arguments.at(i);
    }
    int failed = 0;
    for (const QString &screen : options.screens) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(arguments.first(), common + QStringList { QStringLiteral("--screen"), screen });
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            QTextStream(stderr) << "The pictures at " << screen << " failed" << Qt::endl;
            failed = 1;
        }
    }
    return failed;
}

// The offscreen platform with one screen of `screen` ("1280x800", or "1024x600@1.5" scaled by 1.5),
// which the kiosk fills.
void useScreen(const QString &screen, const QTemporaryDir &dir)
{
    const QString size = screen.section(QLatin1Char('@'), 0, 0);
    const QString scale = screen.section(QLatin1Char('@'), 1, 1);
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != QLatin1String("offscreen"))
        return;
    const QString file = dir.filePath(QStringLiteral("screen.json"));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral(R"({ "windowFrameMargins": false, "screens": [ { "name": "kiosk", "x": 0, "y": 0,
            "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })")
                    .arg(size.section(QLatin1Char('x'), 0, 0), size.section(QLatin1Char('x'), 1, 1))
                    .toUtf8());
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).toLocal8Bit());
    // The real window, full-screen: no developer's window, no scaling of the machine's, only the one asked for.
    qunsetenv("ROSTELA_WINDOW");
    if (scale.isEmpty())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", scale.toLatin1());
}

}

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int code = 0;
    const std::optional<Options> options = readOptions(arguments, code);
    if (!options)
        return code;
    if (options->screens.size() > 1) {
        QCoreApplication app(argc, argv);
        return runEachScreen(arguments, *options);
    }
    QTemporaryDir screenDir;
    useScreen(options->screens.first(), screenDir);
    RostelaApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    AppScope scope;
    QDir outDir(QDir::current().absoluteFilePath(options->out));
    if (!outDir.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "Cannot make " << outDir.path() << Qt::endl;
        return 2;
    }
    if (options->dark)
        TesselTheme::setSystemDarkOverride(true);
    code = run(outDir, options->screens.first(), options->routes, options->fromScreen);
    QCoreApplication::processEvents();
    return code;
}
