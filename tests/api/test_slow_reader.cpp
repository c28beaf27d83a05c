// Uploads to a server that reads slowly: the time rule counts what the
// server has taken, not what sits in this machine's socket buffers.
#include "api/api_manager.h"
#include "api_test_fixture.h"
#include "core/installation_settings.h"
#include "core/param_forms.h"
#include "support/run_sync.h"
#include "support/slow_reader.h"

#include <QTest>

namespace {

enum class Body { Json, Multipart };
enum class Reader { AboveTheFloor, StopsHalfway, NeverReads };

struct SlowReadCase
{
    const char *name;
    Body body;
    Reader reader;
};

void PrintTo(const SlowReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class SlowReaderUpload : public ApiServerTest, public ::testing::WithParamInterface<SlowReadCase>
{
};

constexpr qint64 kBodyBytes = 60 * 1024;
// 25 times the crawl floor of 1 KiB a second: the body takes more than twice the 1 s window.
constexpr qint64 kPace = 25 * 1024;

TEST_P(SlowReaderUpload, IsNeverCutWhileTheServerReadsAboveTheFloor)
{
    const SlowReadCase &c = GetParam();
    InstallationSettings::instance().httpTimeoutSeconds = 1;
    SlowReader reader(server.port(), c.reader == Reader::NeverReads ? 0 : kPace);
    ASSERT_TRUE(reader.listen());
    if (c.reader == Reader::StopsHalfway) {
        auto *watch = new QTimer(&reader);
        QObject::connect(watch, &QTimer::timeout, &reader, [&reader] {
            if (reader.bytesRead() >= kBodyBytes / 2)
                reader.setBytesPerSecond(0);
        });
        watch->start(10);
    }
    ApiValueMap params;
    std::optional<QString> text;
    std::optional<BodyType> type;
    ApiCallType method = ApiCallType::POST;
    if (c.body == Body::Multipart) {
        FFUploadedFile photo;
        photo.name = "face.jpg";
        photo.bytes = QByteArray(kBodyBytes, 'p');
        params = { { "formFile", QVariant::fromValue(photo) } };
        type = BodyType::MULTIPART;
        method = ApiCallType::PUT;
    } else {
        text = QString(kBodyBytes, QLatin1Char('n'));
        type = BodyType::TEXT;
    }

    const ApiCallResponse r = runSync(
        ApiManager::instance().makeApiCall("Slow", reader.root() + "/api/x", method, {}, params, text, type));

    const QByteArray verb = method == ApiCallType::PUT ? "PUT" : "POST";
    if (c.reader == Reader::AboveTheFloor) {
        EXPECT_EQ(r.statusCode, 200) << (r.error ? r.error->toStdString() : std::string());
        EXPECT_FALSE(r.timedOut);
        ASSERT_EQ(server.requestsTo(verb, "/api/x").size(), 1);
        EXPECT_GE(server.requestsTo(verb, "/api/x").first().body.size(), kBodyBytes);
        return;
    }
    // A server that has stopped reading fails the request in the time the rule gives it.
    EXPECT_EQ(r.statusCode, -1);
    EXPECT_TRUE(r.timedOut);
    EXPECT_TRUE(server.requestsTo(verb, "/api/x").isEmpty()) << "the server never had the whole request";
}

INSTANTIATE_TEST_SUITE_P(Table, SlowReaderUpload,
    ::testing::Values(SlowReadCase { "JsonReadAboveTheFloor", Body::Json, Reader::AboveTheFloor },
        SlowReadCase { "MultipartReadAboveTheFloor", Body::Multipart, Reader::AboveTheFloor },
        SlowReadCase { "JsonStopsHalfway", Body::Json, Reader::StopsHalfway },
        SlowReadCase { "MultipartNeverReads", Body::Multipart, Reader::NeverReads }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
