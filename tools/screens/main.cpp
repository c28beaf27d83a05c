// rostela-screens: the kiosk as a person sees it. Starts the stand-in server
// with the demo school in this process, starts the application the way
// main() does (offscreen), signs in, downloads, then opens every route of the
// route table with sample parameters and the dialogs it can open, and writes
// one PNG per route and dialog at 1280x800 and at 800x1280.
//
//   QT_QPA_PLATFORM=offscreen build-test/tools/screens/rostela-screens --out DIR [--route NAME]... [--dark]
//   (--route dialogs: the dialogs only, after the sign-in)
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
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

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

Samples findSamples(const QString &today, const QString &photoUrl)
{
    Samples s;
    s.clientId = FFAppState::instance().clientId();
    s.locationId = scalar("SELECT LocationId FROM SessionLocation WHERE ClientId = ?1 ORDER BY LocationId LIMIT 1",
        { s.clientId })
                       .toLongLong();
    // A lesson of today with people in its register.
    const QList<SqliteRow> session
        = rows("SELECT si.SessionId, si.SessionDate, si.Name, si.Time, si.SessionType, (SELECT COUNT(*) FROM "
               "SessionPerson sp WHERE sp.SessionId = si.SessionId) AS People FROM SessionInstance si WHERE "
               "si.SessionDate = ?1 AND si.ClientId = ?2 ORDER BY si.SessionType = 2 DESC, People DESC LIMIT 1",
            { today, s.clientId });
    if (!session.isEmpty()) {
        const SqliteRow &r = session.first();
        s.sessionId = r.value("SessionId").toLongLong();
        s.sessionDate = r.value("SessionDate").toString();
        s.sessionName = r.value("Name").toString();
        s.sessionTime = r.value("Time").toString();
        s.sessionType = r.value("SessionType").toLongLong();
    }
    const QList<SqliteRow> student
        = rows("SELECT p.PersonId, p.FirstName, p.Surname, p.DateOfBirth FROM Person p JOIN ClientPerson c "
               "ON c.PersonId = p.PersonId WHERE c.ClientId = ?1 AND p.RoleId IN (2, 14, 15) AND p.DateOfBirth "
               "IS NOT NULL ORDER BY p.PersonId LIMIT 1",
            { s.clientId });
    if (!student.isEmpty()) {
        const SqliteRow &r = student.first();
        s.studentId = r.value("PersonId").toLongLong();
        s.studentName = r.value("FirstName").toString() + QLatin1Char(' ') + r.value("Surname").toString();
        s.studentImage = photoUrl;
        const QDate born = QDate::fromString(r.value("DateOfBirth").toString().left(10), Qt::ISODate);
        if (born.isValid()) {
            FFAppState::instance().setMonth(born.month());
            FFAppState::instance().setDay(born.day());
        }
    }
    // A student with more than one session open now: the check-in page lists them.
    const qint64 clientId = s.clientId;
    QFuture<QList<SqliteRow>> listed = SQLiteManager::instance().run([clientId](SqliteDatabase &db) {
        // More than one session, else one the page does not check in at once (full, or to be booked).
        QList<SqliteRow> several, single;
        for (const SqliteRow &p : db.query("SELECT DISTINCT p.PersonId, p.FirstName, p.Surname, p.DateOfBirth FROM "
                                           "Person p JOIN ClientPerson c ON c.PersonId = p.PersonId WHERE c.ClientId "
                                           "= ?1 AND p.RoleId <> 16 ORDER BY p.PersonId",
                 { clientId })) {
            const QList<QryProfileRow> open
                = performQryProfile(db, clientId, 0, p.value("PersonId").toLongLong(), Clock::instance().nowLocal());
            if (open.size() >= 2) {
                several << p;
                break;
            }
            if (open.size() == 1 && single.isEmpty()
                && (open.first().isFull() != 0
                    || (open.first().isRegistered() != 1 && open.first().bookingCondition() != 1)))
                single << p;
        }
        if (several.isEmpty() && single.isEmpty()) {
            // Everyone is checked in at once by a single session: give the first of them every
            // session of today, so that the page lists its choices.
            for (const SqliteRow &p : db.query("SELECT DISTINCT p.PersonId, p.FirstName, p.Surname, p.DateOfBirth "
                                               "FROM Person p JOIN ClientPerson c ON c.PersonId = p.PersonId WHERE "
                                               "c.ClientId = ?1 AND p.RoleId <> 16 ORDER BY p.PersonId",
                     { clientId })) {
                const qint64 id = p.value("PersonId").toLongLong();
                if (performQryProfile(db, clientId, 0, id, Clock::instance().nowLocal()).isEmpty())
                    continue;
                db.execute("INSERT OR IGNORE INTO SessionPerson (SessionId, PersonId, SyncComplete) SELECT SessionId, "
                           "?1, 1 FROM SessionInstance WHERE SessionDate = ?2 AND ClientId = ?3",
                    { id, Clock::instance().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd")), clientId });
                several << p;
                break;
            }
        }
        return several.isEmpty() ? single : several;
    });
    waitFor([&] { return listed.isFinished(); });
    if (listed.isFinished() && !listed.result().isEmpty()) {
        const SqliteRow &r = listed.result().first();
        s.checkInId = r.value("PersonId").toLongLong();
        s.checkInName = r.value("FirstName").toString() + QLatin1Char(' ') + r.value("Surname").toString();
        // The profile picker of the touchscreen path lists this student.
        const QDate born = QDate::fromString(r.value("DateOfBirth").toString().left(10), Qt::ISODate);
        if (born.isValid()) {
            FFAppState::instance().setMonth(born.month());
            FFAppState::instance().setDay(born.day());
        }
    }
    out() << "Check-in student " << s.checkInId << Qt::endl;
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

// Every dialog, sheet, lock, alert and menu the pages open, each over its page.
void shootDialogs(Shooter &shooter, RootWindow *root, FFRouter *router, StandInServer &server,
    const Samples &samples, const DemoSchool &school)
{
    const auto open = [&](const QString &route) {
        closeOverlays(root);
        router->go(route, paramsFor(route, samples));
        shooter.settle();
        return router->currentPage();
    };
    const auto done = [&](const QString &name) {
        shooter.shoot(QStringLiteral("dialog-") + name);
        out() << "dialog " << name << Qt::endl;
        closeOverlays(root);
    };
    // A menu is laid out when it opens: it is opened again at each size.
    const auto menuDone = [&](const QString &name, TesselDropDownBase *dropDown) {
        QPointer<TesselDropDownBase> dd(dropDown);
        shooter.shoot(QStringLiteral("dialog-") + name, [dd] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowType() == Qt::Popup)
                    w->close();
            QCoreApplication::processEvents();
            if (!dd)
                return;
            // Scrolled into view first, as a person would.
            for (QWidget *up = dd->parentWidget(); up; up = up->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(up)) {
                    area->ensureWidgetVisible(dd, 0, 100);
                    break;
                }
            QCoreApplication::processEvents();
            dd->openMenu();
        });
        out() << "dialog " << name << Qt::endl;
        closeOverlays(root);
    };

    // Settings: the log-out question, the biometric question, the PIN change.
    if (QWidget *page = open("SettingsMain")) {
        fireAndForget(logOut(page), QStringLiteral("screens log-out"));
        if (await<QDialog>("LogOutDialog"))
            done("LogOut");
        click(await<QAbstractButton>("SettingsBiometricAuth"));
        if (await<QDialog>("BiometricAuthDialog"))
            done("BiometricAuth");
        click(page->findChild<QWidget *>("SettingsRow_PIN"));
        if (QWidget *pad = await<PinPadWidget>()) {
            shooter.shoot(QStringLiteral("dialog-PinOld"));
            QTest::keyClicks(pad, QStringLiteral("1357"));
            if (waitFor([&] {
                    for (PinPadWidget *p : root->findChildren<PinPadWidget *>())
                        if (!p->isFinished() && p->title() == "Set new app PIN")
                            return true;
                    return false;
                }))
                done("PinNew");
        }
        closeOverlays(root);
    }
    if (open("Sync")) {
        click(await<QWidget>("SyncFullSync"));
        if (await<QDialog>("FullSyncDialog"))
            done("FullSync");
    }
    // The new-person form: its date picker, its drop-down menus, its field errors and its dialog.
    if (QWidget *page = open("CreateNewPerson")) {
        click(await<QWidget>("DateOfBirthTap"));
        if (QDialog *picker = await<QDialog>("BirthDatePicker")) {
            shooter.shoot(QStringLiteral("dialog-BirthDatePicker"));
            // The month's menu and the year's field, as a tap opens them.
            if (auto *month = picker->findChild<QToolButton *>("qt_calendar_monthbutton")) {
                QTimer::singleShot(400, month, [] {
                    if (QWidget *menu = QApplication::activePopupWidget())
                        menu->close();
                });
                QTimer::singleShot(200, month, [&shooter] { shooter.saveNow("dialog-BirthDatePickerMonth-landscape.png"); });
                click(month);
            }
            click(picker->findChild<QToolButton *>("qt_calendar_yearbutton"));
            shooter.shootOnce("dialog-BirthDatePickerYear-landscape.png");
            closeOverlays(root);
        }
        if (auto *medical = await<TesselDropDownBase>("MedicalConditions")) {
            menuDone("MedicalConditionsMenu", medical);
        }
        if (auto *school = await<TesselDropDownBase>("School")) {
            menuDone("SchoolMenu", school);
        }
        click(page->findChild<QWidget *>("Save"));
        shooter.shoot(QStringLiteral("dialog-NewPersonErrors"));
        QTest::keyClicks(page->findChild<QLineEdit *>("FirstName"), QStringLiteral("Ann"));
        click(page->findChild<QWidget *>("Save"));
        shooter.shoot(QStringLiteral("dialog-NewPersonLastNameError"));
        QTest::keyClicks(page->findChild<QLineEdit *>("LastName"), QStringLiteral("Lee"));
        QTest::keyClicks(page->findChild<QLineEdit *>("Email"), QStringLiteral("ann@example.com"));
        QTest::keyClicks(page->findChild<QLineEdit *>("Mobile"), QStringLiteral("07700900123"));
        click(page->findChild<QWidget *>("Save"));
        if (await<QDialog>("MissingFields"))
            done("MissingFields");
        else
            for (QLabel *l : page->findChildren<QLabel *>())
                if (l->objectName().endsWith("Error") && l->isVisible())
                    QTextStream(stderr) << l->objectName() << ": " << l->text() << Qt::endl;
    }
    // The record's photo: the source sheet and the camera notice.
    if (open("PersonDetails")) {
        if (auto *photo = await<QWidget>("EditableStudentPhoto")) {
            click(photo);
            if (QWidget *sheet = await<QDialog>("MediaSourceSheet", 2000)) {
                shooter.shoot(QStringLiteral("dialog-MediaSource"));
                click(sheet->findChild<QWidget *>("MediaSourceCamera"));
            }
            if (await<QDialog>("CameraUnavailableDialog", 2000))
                done("CameraUnavailable");
            closeOverlays(root);
        }
    }
    if (open("CrossTraining")) {
        QWidget *add = nullptr;
        waitFor([&] {
            for (QWidget *w : root->findChildren<QWidget *>())
                if (w->objectName().startsWith("CrossTrainingAdd_") && w->isVisible())
                    return (add = w) != nullptr;
            return false;
        });
        click(add);
        if (await<QWidget>("CrossTrainingDialog"))
            done("CrossTrainingMark");
    }
    // The register: its filter panel and the book-and-attend popup.
    if (open("AdminAttendance")) {
        click(await<QWidget>("AdminAttendanceFilter"));
        if (await<QWidget>("AdminAttendanceFilters"))
            done("Filters");
        QWidget *tile = nullptr;
        waitFor([&] {
            for (QWidget *w : root->findChildren<QWidget *>())
                if (w->objectName().startsWith("RegisterTile_") && w->isVisible())
                    return (tile = w) != nullptr;
            return false;
        });
        if (tile) {
            QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
            if (await<QWidget>("StudentActionOptions", 3000)) {
                QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->rect().center());
                done("BookAndAttend");
            } else {
                QTest::mouseRelease(tile, Qt::LeftButton, {}, tile->rect().center());
            }
        }
    }
    if (open("SessionSelect")) {
        click(await<QWidget>("SessionSelectCalendar"));
        if (await<QWidget>("DatePicker", 2000))
            done("SessionDate");
    }
    if (open("SelfCheckInModes")) {
        if (auto *locations = await<TesselDropDownBase>("LocationDropDown")) {
            menuDone("LocationMenu", locations);
        }
    }
    // The kiosk: an unknown code, then a student who checks in at once.
    if (open("BarcodeScan")) {
        auto *field = await<QLineEdit>("txtBarcode");
        QTest::keyClicks(field, QStringLiteral("NO-SUCH-CODE"));
        QTest::keyClick(field, Qt::Key_Return);
        if (await<KioskAlert>())
            done("BarcodeNotFound");
        if (!school.barcodes.isEmpty() && (field = await<QLineEdit>("txtBarcode"))) {
            FFAppState::instance().updateSettingsStruct(
                [](SettingsStruct &st) { st.MessageDisplayTime = QStringLiteral("10 seconds"); });
            field->clear();
            QTest::keyClicks(field, school.barcodes.first().section(QStringLiteral(": "), 0, 0));
            QTest::keyClick(field, Qt::Key_Return);
            if (await<ResultSheet>(QString(), 8000))
                done("CheckInSuccess");
        }
    }
    // The sign-in page's alerts.
    FFAppState &state = FFAppState::instance();
    state.setInitialUploadFinished(false);
    if (open("Login") && await<QDialog>("LoginRequiredAlert"))
        done("LoginRequired");
    state.setInitialUploadFinished(true);
    // Last: the root's session-expired dialog (the stored password no longer works).
    open("Home");
    server.setAccount(school.username, QStringLiteral("changed-elsewhere"), school.token, school.expires);
    state.setExpires(QStringLiteral("2000-01-01T00:00:00Z")); // the check signs in again
    state.update([&state] { state.tokenRefreshFailed = true; });
    if (await<QDialog>("SessionExpiredDialog", 8000))
        done("SessionExpired");
}

int run(const QDir &outDir, const QStringList &only)
{
    static const RunningClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 20)));
    Clock::setInstance(&clock);
    QTemporaryDir dir;
    StandInServer server;
    if (!dir.isValid() || !server.listen()) {
        QTextStream(stderr) << "No temporary folder or no port for the stand-in server" << Qt::endl;
        return 1;
    }
    const DemoSchool school = makeDemoSchool(clock.nowLocal(), 120);
    server.loadData(school.data);
    server.setAccount(school.username, school.password, school.token, school.expires);
    server.setApplyUploads(true);
    server.enablePushHub();
    const QString logoUrl = server.root() + QStringLiteral("/pictures/logo.png");
    const QString photoUrl = server.root() + QStringLiteral("/pictures/portrait.png");
    for (const auto &[path, image] : { std::pair { "/pictures/logo.png", sampleLogo() },
             std::pair { "/pictures/portrait.png", samplePortrait() } }) {
        ScriptedReply picture = ScriptedReply::withBody(png(image));
        picture.contentType = "image/png";
        server.script("GET", QString::fromLatin1(path), picture);
    }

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
    QDir::setCurrent(dir.path()); // the database lives under the working directory

    runSync(runStartup());
    RootWindow *root = rootWindow();
    if (!root || !QTest::qWaitForWindowExposed(root)) {
        QTextStream(stderr) << "The window did not open" << Qt::endl;
        return 1;
    }
    root->resize(Shooter::landscape);
    FFRouter *router = root->router();
    Shooter shooter(root, outDir);
    const auto wanted = [&](const QString &name) { return only.isEmpty() || only.contains(name); };

    if (wanted("_initialize"))
        shooter.shootOnce(QStringLiteral("splash-landscape.png"));
    waitFor([&] { return !root->showingSplash(); });
    auto *login = root->findChild<LoginWidget *>();
    waitFor([&] { return login && login->openingDone(); });

    // The sign-in: empty, refused, then accepted.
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
    if (!waitFor([&] { return router->currentRouteName() == "Wait"; })) {
        QTextStream(stderr) << "The sign-in failed" << Qt::endl;
        return 1;
    }
    auto *wait = qobject_cast<WaitWidget *>(router->currentPage());
    waitFor([&] { return wait->openingDone(); });
    if (wanted("Wait"))
        shooter.shoot(QStringLiteral("Wait-first-download"));
    QTest::mouseClick(wait->findChild<FFButtonWidget *>("WaitProceed"), Qt::LeftButton);
    if (!waitFor([&] { return router->currentRouteName() == "Home"; }, 30000)) {
        QTextStream(stderr) << "The first download did not end at Home" << Qt::endl;
        return 1;
    }
    FFAppState::instance().setCompanyLogo(logoUrl);
    FFAppState::instance().update();

    const QString today = clock.nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
    const Samples samples = findSamples(today, photoUrl);
    out() << "Sample school " << samples.clientId << ", session " << samples.sessionId << " (" << samples.sessionName
          << "), student " << samples.studentId << ", prospect " << samples.prospectId << Qt::endl;

    const QList<FFRoute> routes = createRoutes();
    for (int i = 0; i < routes.size(); ++i) {
        const QString name = routes.at(i).name;
        if (!wanted(name))
            continue;
        closeOverlays(root);
        router->go(name, paramsFor(name, samples));
        const QString file = QStringLiteral("%1-%2").arg(i, 2, 10, QLatin1Char('0')).arg(name);
        shooter.shoot(file);
        out() << name << Qt::endl;
    }
    closeOverlays(root);
    if (wanted("dialogs"))
        shootDialogs(shooter, root, router, server, samples, school);
    out() << "Wrote " << shooter.written().size() << " pictures to " << outDir.absolutePath() << Qt::endl;
    return 0;
}

}

int main(int argc, char **argv)
{
    // The offscreen screen is 800x600 unless told: menus would be kept inside it.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QString screenFile = QDir::temp().filePath(QStringLiteral("rostela-screens-offscreen.json"));
    if (platform.isEmpty() || platform == QLatin1String("offscreen")) {
        QFile f(screenFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({ "windowFrameMargins": false, "screens": [ { "name": "kiosk", "x": 0, "y": 0,
                "width": 1280, "height": 1280, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screenFile).toLocal8Bit());
    }
    RostelaApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    AppScope scope;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pictures of every screen of the kiosk."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
        QStringLiteral("DIR"), QStringLiteral("screens"));
    const QCommandLineOption routeOption(
        QStringLiteral("route"), QStringLiteral("Only this route (repeatable)."), QStringLiteral("NAME"));
    const QCommandLineOption darkOption(QStringLiteral("dark"), QStringLiteral("The dark palette."));
    parser.addOption(outOption);
    parser.addOption(routeOption);
    parser.addOption(darkOption);
    parser.process(app);
    QDir outDir(QDir::current().absoluteFilePath(parser.value(outOption)));
    if (!outDir.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "Cannot make " << outDir.path() << Qt::endl;
        return 2;
    }
    if (parser.isSet(darkOption))
        TesselTheme::setSystemDarkOverride(true);
    const int code = run(outDir, parser.values(routeOption));
    QCoreApplication::processEvents();
    return code;
}
