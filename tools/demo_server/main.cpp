#include "demo_school.h"
#include "hub_test_server.h"
#include "stand_in_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

// The stand-in management server as a program, for the demo run of the kiosk.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rostela-demo-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves a generated demo school on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0 picks one)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
        QStringLiteral("A JSON file of path -> answer served instead of the generated school."),
        QStringLiteral("FILE"));
    const QCommandLineOption peopleOption(QStringLiteral("people"),
        QStringLiteral("How many people the generated school has."), QStringLiteral("N"), QStringLiteral("300"));
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.addOption(peopleOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!ok || port > 65535) {
        err << "Not a port: " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    const int people = parser.value(peopleOption).toInt(&ok);
    if (!ok || people < 1) {
        err << "Not a number of people: " << parser.value(peopleOption) << Qt::endl;
        return 2;
    }

    DemoSchool school = makeDemoSchool(QDateTime::currentDateTime(), people);
    // scripts/run keeps one password per checkout, so the kiosk's stored sign-in still works next time.
    const QString password = qEnvironmentVariable("ROSTELA_DEMO_PASSWORD");
    if (!password.isEmpty())
        school.password = password;
    StandInServer server;
    server.setAccount(school.username, school.password, school.token, school.expires);
    // What the kiosk uploads comes back with its next download, as from the real server.
    server.setApplyUploads(true);
    if (parser.isSet(dataOption)) {
        QString problem;
        if (!server.loadDataFile(parser.value(dataOption), &problem)) {
            err << "Cannot read the data file " << parser.value(dataOption) << ": " << problem << Qt::endl;
            return 2;
        }
        school.barcodes.clear();
    } else {
        server.loadData(school.data);
    }
    if (!server.listen(QHostAddress::LocalHost, quint16(port))) {
        err << "Cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    HubTestServer &hub = server.enablePushHub();
    // Keep-alive pings, as a real hub sends them: a client hears nothing for
    // 30 s only when the server has gone, and reconnects then.
    QTimer keepAlive;
    QObject::connect(&keepAlive, &QTimer::timeout, &hub, [&hub] { hub.sendPing(); });
    keepAlive.start(15000);
    out << "Rostela demo server on " << server.root() << Qt::endl;
    out << "  user name: " << school.username << Qt::endl;
    out << "  password:  " << school.password << Qt::endl;
    if (!school.barcodes.isEmpty()) {
        out << "  barcodes to try (at every school, any hour, once a day each):" << Qt::endl;
        for (const QString &b : school.barcodes)
            out << "    " << b << Qt::endl;
    }
    out << "  ask the kiosk to sync: curl -X POST " << server.root() << "/stand-in/syncnow" << Qt::endl;
    QObject::connect(&server, &StandInServer::requestRecorded, &server, [&out](const RecordedRequest &r) {
        // Method and path only: headers and bodies may hold the password or the token.
        out << r.method << ' ' << r.path << Qt::endl;
    });
    return app.exec();
}
