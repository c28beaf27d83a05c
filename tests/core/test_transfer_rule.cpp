// The time rule of every request, both ways: a body being sent counts as
// movement as much as an answer coming in. The replies here move as scripted,
// without a socket, because a real upload over loopback is swallowed whole
// by the kernel's buffers and shows no pace of its own.
#include "core/installation_settings.h"
#include "core/network_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Bytes sent and received so far at a time after the start.
struct Step
{
    int atMs;
    qint64 sent;
    qint64 received;
};

// A reply that reports the scripted progress and finishes with 200 at
// `finishAtMs`, unless it is aborted first.
class ScriptedProgressReply : public QNetworkReply
{
public:
    ScriptedProgressReply(const QNetworkRequest &request, const QList<Step> &steps, qint64 bodyBytes, int finishAtMs)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::CustomOperation);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        for (const Step &step : steps)
            QTimer::singleShot(step.atMs, this, [this, step, bodyBytes] {
                if (isFinished())
                    return;
                if (step.sent > 0)
                    emit uploadProgress(step.sent, bodyBytes);
                if (step.received > 0) {
                    emit downloadProgress(step.received, -1);
                    emit readyRead();
                }
            });
        QTimer::singleShot(finishAtMs, this, [this] {
            if (isFinished())
                return;
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
            setFinished(true);
            emit finished();
        });
    }

    void abort() override
    {
        if (isFinished())
            return;
        setError(OperationCanceledError, QStringLiteral("Operation canceled"));
        setFinished(true);
        emit errorOccurred(OperationCanceledError);
        emit finished();
    }

protected:
    qint64 readData(char *, qint64) override { return 0; }
};

class ScriptedManager : public QNetworkAccessManager
{
public:
    std::function<QNetworkReply *(const QNetworkRequest &)> reply;

protected:
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override
    {
        return reply(request);
    }
};

struct RuleCase
{
    const char *name;
    QList<Step> steps;
    qint64 bodyBytes;
    int finishAtMs;
    // Empty: the reply completes; else the reason it ends with.
    const char *endsWith;
};

void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << c.name;
}

// Every `everyMs` from `fromMs` to `toMs`, `bytes` more in one direction.
QList<Step> steadily(int fromMs, int toMs, int everyMs, qint64 bytes, bool upload, qint64 startAt = 0)
{
    QList<Step> steps;
    qint64 total = startAt;
    for (int at = fromMs; at <= toMs; at += everyMs) {
        total += bytes;
        steps.append(upload ? Step { at, total, 0 } : Step { at, 0, total });
    }
    return steps;
}

class TransferRule : public ::testing::TestWithParam<RuleCase>
{
protected:
    void SetUp() override { InstallationSettings::instance().httpTimeoutSeconds = 1; }
    void TearDown() override { InstallationSettings::instance().httpTimeoutSeconds = 60; }
};

TEST_P(TransferRule, EndsOnSilenceOrCrawlNotOnLength)
{
    const RuleCase &c = GetParam();
    ScriptedManager manager;
    manager.reply = [&c](const QNetworkRequest &request) {
        return new ScriptedProgressReply(request, c.steps, c.bodyBytes, c.finishAtMs);
    };
    const QNetworkRequest request
        = network_request::make(QUrl(QStringLiteral("http://127.0.0.1:9/x")), network_request::Kind::Credentials);
    std::unique_ptr<QNetworkReply> reply(
        network_request::send(manager, request, "PUT", QByteArray(int(c.bodyBytes), 'b')));

    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));

    const QString ending = QString::fromLatin1(c.endsWith);
    const QString reason = network_request::timeoutReason(reply.get());
    EXPECT_EQ(network_request::timedOut(reply.get()), !ending.isEmpty()) << reason.toStdString();
    if (ending.isEmpty()) {
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        return;
    }
    EXPECT_TRUE(QRegularExpression(ending).match(reason).hasMatch()) << reason.toStdString();
}

constexpr qint64 kLargeBody = 1024 * 1024; // never all sent in these scripts

INSTANTIATE_TEST_SUITE_P(Table, TransferRule,
    ::testing::Values(
        // 20 KiB/s out for 2.5 s, then the answer: longer than the window, never slow.
        RuleCase { "BodyGoingOutSteadily", steadily(100, 2500, 100, 2048, true), kLargeBody, 2600, "" },
        RuleCase { "AnswerComingInSteadily", steadily(100, 2500, 100, 2048, false), 0, 2600, "" },
        // Out, then in, the quiet between them under the window.
        RuleCase { "BodyThenAnswer",
            steadily(100, 1000, 100, 8192, true) + steadily(1700, 2600, 100, 2048, false), 10 * 8192, 2700, "" },
        // Ten bytes every 200 ms: under the floor of 1 KiB a second.
        RuleCase { "BodyDripping", steadily(100, 4000, 200, 10, true), kLargeBody, 4500,
            "^The request moved \\d+ bytes in 1(\\.\\d)? s, slower than 1024 bytes a second$" },
        RuleCase { "AnswerDripping", steadily(100, 4000, 200, 10, false), 0, 4500,
            "^The request moved \\d+ bytes in 1(\\.\\d)? s, slower than 1024 bytes a second$" },
        // Half a body, then nothing: silence, though the answer never began.
        RuleCase { "BodyStoppingHalfway", steadily(100, 500, 100, 4096, true), 40960, 4000,
            "^No byte of the request moved for 1 s$" },
        RuleCase { "NothingAtAll", {}, 0, 4000, "^No byte of the request moved for 1 s$" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
