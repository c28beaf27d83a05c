// An answer arrives in pieces, wherever the network cuts it: it is gathered
// into one block that holds it once, and read as if it had come whole.
#include "api/api_call_response.h"
#include "api/api_manager.h"
#include "api/json_array_parts.h"
#include "core/installation_settings.h"
#include "support/run_sync.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// `body` cut at `cuts`.
std::vector<QByteArray> cutAt(const QByteArray &body, std::vector<qsizetype> cuts)
{
    std::vector<QByteArray> pieces;
    qsizetype from = 0;
    cuts.push_back(body.size());
    for (const qsizetype end : cuts) {
        pieces.push_back(body.mid(from, end - from));
        from = end;
    }
    return pieces;
}

// Every way of cutting `body` the tests try: at each place, at two places
// around each, and into single bytes.
std::vector<std::vector<qsizetype>> everyCut(const QByteArray &body)
{
    std::vector<std::vector<qsizetype>> out;
    std::vector<qsizetype> everyByte;
    for (qsizetype cut = 1; cut < body.size(); ++cut) {
        out.push_back({ cut });
        if (cut + 1 < body.size())
            out.push_back({ cut, cut + 1 });
        everyByte.push_back(cut);
    }
    out.push_back(everyByte);
    return out;
}

std::string described(const std::vector<qsizetype> &cuts)
{
    // Appended piece by piece: GCC 12 at -O3 warns (wrongly) of an overlap in " " + a temporary.
    std::string out = "cut at";
    for (const qsizetype c : cuts) {
        out += ' ';
        out += std::to_string(c);
    }
    return out;
}

struct SplitBodyCase
{
    const char *name;
    QByteArray body;
};

void PrintTo(const SplitBodyCase &c, std::ostream *os)
{
    *os << c.name;
}

// Every mark a cut can fall in: inside strings, escapes (\" \\ \u), UTF-8
// characters of two to four bytes, numbers, literals, spaces and nested brackets.
const SplitBodyCase kSplitBodies[] = {
    { "Escapes", "[\"a\\\"b\",\"c\\\\\",\"\\u00e9\\uD83D\\uDE00\",\"\\/\\n\"]" },
    { "Utf8", "[\"caf\xC3\xA9\",\"\xE2\x98\x83\",\"\xF0\x9F\x98\x80\"]" },
    { "Nested", "[{\"a\":[1,{\"b\":\"],}\"}]},[],{},-12.5e-3,true,false,null]" },
    { "Numbers", "[0,-0,1.5e-3,-12.25,2E+10,7e0,123456789012345678901234567890]" },
    { "Spaces", " \r\n[ 1 ,\t\"x\" , { \"k\" : [ ] } ] \n" },
    { "ByteOrderMark", "\xEF\xBB\xBF[1,2]" },
    { "Empty", "[ ]" },
};

class PiecesAtEveryPlace : public ::testing::TestWithParam<SplitBodyCase>
{
};

TEST_P(PiecesAtEveryPlace, ReadAsTheAnswerCameWhole)
{
    const QByteArray &body = GetParam().body;
    const std::optional<JsonArrayParts> whole = JsonArrayParts::read(body);
    ASSERT_TRUE(whole);
    const QJsonArray elements = whole->part(0, whole->size());
    ASSERT_EQ(elements, QJsonDocument::fromJson(body).array());
    for (const std::vector<qsizetype> &cuts : everyCut(body)) {
        const std::optional<JsonArrayParts> parts = JsonArrayParts::read(cutAt(body, cuts));
        ASSERT_TRUE(parts) << described(cuts);
        ASSERT_EQ(parts->size(), elements.size()) << described(cuts);
        EXPECT_EQ(parts->part(0, parts->size()), elements) << described(cuts);
        for (qsizetype i = 0; i < parts->size(); ++i)
            EXPECT_EQ(parts->at(i), elements.at(i)) << described(cuts) << ", element " << i;
        if (parts->size() > 2) {
            QJsonArray middle;
            for (qsizetype i = 1; i + 1 < elements.size(); ++i)
                middle.append(elements.at(i));
            EXPECT_EQ(parts->part(1, parts->size() - 2), middle) << described(cuts);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PiecesAtEveryPlace, ::testing::ValuesIn(kSplitBodies),
    [](const auto &info) { return std::string(info.param.name); });

// Text that is not one JSON array stays refused however it is cut, so that
// it is read whole and found wanting there, as when it came in one piece.
const SplitBodyCase kRefusedBodies[] = {
    { "CutShort", "[1,{\"a\":" },
    { "CutInAString", "[\"ab\\" },
    { "CutInAnEscape", "[\"\\u00" },
    { "CutUtf8", "[\"\xC3\"]" },
    { "CutLiteral", "[tru]" },
    { "CutNumber", "[1.5e]" },
    { "MissingComma", "[1 2]" },
    { "TrailingComma", "[1,]" },
    { "GarbageAfter", "[1] x" },
    { "TwoArrays", "[1],[2]" },
    { "NotAnArray", "{\"a\":1}" },
    { "NotUtf8", "[\"\xff\xfe\"]" },
};

class RefusedAtEveryPlace : public ::testing::TestWithParam<SplitBodyCase>
{
};

TEST_P(RefusedAtEveryPlace, StaysRefused)
{
    const QByteArray &body = GetParam().body;
    ASSERT_FALSE(JsonArrayParts::read(body));
    for (const std::vector<qsizetype> &cuts : everyCut(body))
        EXPECT_FALSE(JsonArrayParts::read(cutAt(body, cuts))) << described(cuts);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedAtEveryPlace, ::testing::ValuesIn(kRefusedBodies),
    [](const auto &info) { return std::string(info.param.name); });

// The pieces whose elements are all read go when they are let go, and only those.
TEST(ArrayPartsLetGo, PiecesOfElementsReadGoAndTheRestStay)
{
    QJsonArray all;
    for (int i = 0; i < 3000; ++i)
        all.append(QJsonObject { { "id", i }, { "text", QStringLiteral("caf\u00e9 %1").arg(i) } });
    const QByteArray body = QJsonDocument(all).toJson(QJsonDocument::Compact);
    std::vector<qsizetype> cuts;
    for (qsizetype at = 997; at < body.size(); at += 997)
        cuts.push_back(at);
    std::vector<QByteArray> pieces = cutAt(body, cuts);
    const QByteArray first = pieces.front();
    const QByteArray last = pieces.back();
    std::optional<JsonArrayParts> parts = JsonArrayParts::read(std::move(pieces));
    ASSERT_TRUE(parts);
    ASSERT_FALSE(first.isDetached()) << "the parts hold the first piece";
    parts->letGoBefore(2000);
    EXPECT_TRUE(first.isDetached()) << "the first piece is let go";
    EXPECT_FALSE(last.isDetached()) << "the last piece is kept";
    QJsonArray rest;
    for (qsizetype i = 2000; i < all.size(); ++i)
        rest.append(all.at(i));
    EXPECT_EQ(parts->part(2000, 1000), rest);
    EXPECT_THROW(parts->part(0, 1), std::logic_error);
}

// Gathered as the reply hands the pieces over, each from a device of its own.
ArrivingBody gathered(ArrivingBody::Form form, const QByteArray &body, const std::vector<qsizetype> &cuts,
    qint64 announced)
{
    ArrivingBody arriving(form);
    if (announced >= 0)
        arriving.announce(announced);
    for (QByteArray piece : cutAt(body, cuts)) {
        QBuffer device(&piece);
        device.open(QIODevice::ReadOnly);
        arriving.readFrom(device);
        EXPECT_EQ(device.bytesAvailable(), 0);
    }
    EXPECT_EQ(arriving.size(), body.size());
    return arriving;
}

TEST(ArrivingBodyGathering, EveryByteInOrderInEitherForm)
{
    const QByteArray body = kSplitBodies[0].body;
    for (const ArrivingBody::Form form : { ArrivingBody::Form::oneBlock, ArrivingBody::Form::pieces })
        for (const qint64 announced : { qint64(-1), qint64(body.size()) })
            for (const std::vector<qsizetype> &cuts : everyCut(body))
                EXPECT_EQ(gathered(form, body, cuts, announced).takeBlock(), body) << described(cuts);
}

// The announced length is the one block, taken before the first byte: it
// never grows, so it is never moved or copied while it fills.
TEST(ArrivingBodyGathering, TheAnnouncedLengthIsTheOneBlock)
{
    const QByteArray body = QByteArray(300 * 1024, 'x');
    std::vector<qsizetype> cuts;
    for (qsizetype at = 1000; at < body.size(); at += 4096)
        cuts.push_back(at);
    const QByteArray bytes = gathered(ArrivingBody::Form::oneBlock, body, cuts, body.size()).takeBlock();
    EXPECT_EQ(bytes, body);
    EXPECT_EQ(bytes.capacity(), body.size());
}

// In pieces the body is kept in pieces of a bounded size, whatever the reply hands over.
TEST(ArrivingBodyGathering, PiecesAreOfTheirSize)
{
    const QByteArray body = QByteArray(ArrivingBody::kPieceBytes * 5 / 2, 'x');
    for (const qint64 announced : { qint64(-1), qint64(body.size()) }) {
        const std::vector<QByteArray> pieces
            = gathered(ArrivingBody::Form::pieces, body, { 1, 100, ArrivingBody::kPieceBytes * 2 + 7 }, announced)
                  .takePieces();
        ASSERT_EQ(pieces.size(), 3u);
        EXPECT_EQ(pieces[0].size(), ArrivingBody::kPieceBytes);
        EXPECT_EQ(pieces[1].size(), ArrivingBody::kPieceBytes);
        EXPECT_EQ(pieces[2].size(), body.size() - 2 * ArrivingBody::kPieceBytes);
    }
}

// A length no answer has is not taken: the block grows as the bytes come.
TEST(ArrivingBodyGathering, AFalseLengthTakesNoMoreThanTheBound)
{
    for (const ArrivingBody::Form form : { ArrivingBody::Form::oneBlock, ArrivingBody::Form::pieces }) {
        ArrivingBody arriving(form);
        EXPECT_NO_THROW(arriving.announce(qint64(1) << 50));
        QByteArray piece("[1]");
        QBuffer device(&piece);
        device.open(QIODevice::ReadOnly);
        arriving.readFrom(device);
        const QByteArray bytes = arriving.takeBlock();
        EXPECT_EQ(bytes, "[1]");
        EXPECT_LE(bytes.capacity(), ArrivingBody::kReserveMost);
    }
}

// ---- through the call layer, from a server that writes its answer in pieces

struct ServedCase
{
    const char *name;
    bool chunked; // Transfer-Encoding: chunked, no length; else Content-Length
    bool inParts; // else read whole
};

void PrintTo(const ServedCase &c, std::ostream *os)
{
    *os << c.name;
}

// Answers each request with `body`, written `piece` bytes at a time, each
// once the one before has gone out (so neither side holds more of it).
class PieceServer : public QTcpServer
{
public:
    PieceServer(QByteArray body, bool chunked, qsizetype piece)
        : m_body(std::move(body))
        , m_chunked(chunked)
        , m_piece(piece)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request[s] += s->readAll();
                    if (!m_request[s].contains("\r\n\r\n"))
                        return;
                    m_request.remove(s);
                    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                    head += m_chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                                      : "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
                    s->write(head + "\r\n");
                    auto at = std::make_shared<qsizetype>(0);
                    connect(s, &QTcpSocket::bytesWritten, s, [this, s, at] {
                        if (s->bytesToWrite() == 0)
                            writeNext(s, *at);
                    });
                });
            }
        });
    }

private:
    void writeNext(QTcpSocket *s, qsizetype &at)
    {
        if (at > m_body.size())
            return;
        const QByteArray piece = m_body.mid(at, m_piece);
        at += piece.size();
        if (piece.isEmpty()) {
            at = m_body.size() + 1;
            if (m_chunked)
                s->write("0\r\n\r\n");
            return;
        }
        s->write(m_chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
    }

    QByteArray m_body;
    bool m_chunked;
    qsizetype m_piece;
    QHash<QTcpSocket *, QByteArray> m_request;
};

ApiCallResponse callInParts(const QTcpServer &server, bool inParts = true)
{
    ApiCallOptions options;
    options.arrayInParts = inParts;
    return runSync(ApiManager::instance().makeApiCall("Test",
        QStringLiteral("http://127.0.0.1:%1/api/attendance").arg(server.serverPort()), ApiCallType::GET, {}, {},
        std::nullopt, std::nullopt, options));
}

class AnswerInPieces : public ::testing::TestWithParam<ServedCase>
{
};

TEST_P(AnswerInPieces, IsReadAsItWasSentAndHeldOnce)
{
    InstallationSettings::instance().httpTimeoutSeconds = 10;
    QJsonArray all;
    for (int i = 0; i < 25000; ++i)
        all.append(QJsonObject { { "personId", i + 1 },
            { "text", QStringLiteral("caf\u00e9 \"%1\" \\ \u2603 \U0001F600 ],{").arg(i) } });
    const QByteArray body = QJsonDocument(all).toJson(QJsonDocument::Compact);
    ASSERT_GT(body.size(), 1024 * 1024) << "larger than the reply's own buffer, and decoded on the API worker";
    // Pieces of an odd size, so that they end anywhere in the text.
    PieceServer server(body, GetParam().chunked, 7777);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const ApiCallResponse r = callInParts(server, GetParam().inParts);
    InstallationSettings::instance().httpTimeoutSeconds = 60;
    ASSERT_EQ(r.statusCode, 200) << r.error.value_or(QString()).toStdString();
    ASSERT_TRUE(r.httpResponse);
    if (GetParam().inParts) {
        ASSERT_TRUE(r.arrayBody);
        EXPECT_FALSE(r.jsonBody);
        EXPECT_EQ(r.arrayBody->part(0, r.arrayBody->size()), all);
        EXPECT_TRUE(r.httpResponse->bodyBytes.isEmpty()) << "the parts hold the bytes, and nothing else";
        return;
    }
    ASSERT_TRUE(r.jsonBody && r.jsonBody->isArray());
    EXPECT_EQ(r.jsonBody->toArray(), all);
    EXPECT_EQ(r.httpResponse->bodyBytes, body);
    if (!GetParam().chunked) {
        EXPECT_EQ(r.httpResponse->bodyBytes.capacity(), body.size()) << "one block of the announced length";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerInPieces,
    ::testing::Values(ServedCase { "ContentLengthInParts", false, true }, ServedCase { "ChunkedInParts", true, true },
        ServedCase { "ContentLengthWhole", false, false }, ServedCase { "ChunkedWhole", true, false }),
    [](const auto &info) { return std::string(info.param.name); });

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
// The process's resident memory (VmRSS) or its high-water mark (VmHWM), in KiB.
long residentKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    return -1;
}

// A large answer is held once while it arrives and is checked: gathered as
// pieces and then joined, it was held twice.
TEST(LargeAnswerMemory, IsHeldOnceWhileItArrivesAndIsChecked)
{
    InstallationSettings::instance().httpTimeoutSeconds = 10;
    QJsonArray all;
    const QString text(2000, QLatin1Char('a'));
    for (int i = 0; i < 20000; ++i)
        all.append(QJsonObject { { "personId", i + 1 }, { "text", text } });
    const QByteArray body = QJsonDocument(all).toJson(QJsonDocument::Compact);
    all = QJsonArray();
    PieceServer server(body, false, 64 * 1024);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // From here the high-water mark counts only what the call takes: the
    // free pages go back first, or the call would reuse them unseen.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush());
    clear.close();
    const long before = residentKb("VmRSS:");
    const ApiCallResponse r = callInParts(server);
    const long rise = residentKb("VmHWM:") - before;
    InstallationSettings::instance().httpTimeoutSeconds = 60;
    ASSERT_EQ(r.statusCode, 200) << r.error.value_or(QString()).toStdString();
    ASSERT_TRUE(r.arrayBody);
    EXPECT_EQ(r.arrayBody->size(), 20000);
    const long answerKb = long(body.size() / 1024);
    EXPECT_LT(rise, answerKb * 3 / 2) << "the answer is " << answerKb << " KiB; the call's peak rose by " << rise
                                      << " KiB";
}
#endif

} // namespace
