#include "core/app_state.h"

#include "core/app_scope.h"
#include "core/async.h"
#include "core/core_logging.h"
#include "platform/secure_store.h"

#include <QCoroSignal>
#include <QDebug>
#include <QPointer>
#include <QJsonDocument>

namespace {
const QString kCompanyLogo = QStringLiteral("ff_companyLogo");
const QString kCrossAxisCount = QStringLiteral("ff_crossAxisCount");
const QString kDay = QStringLiteral("ff_day");
const QString kExpires = QStringLiteral("ff_expires");
const QString kLessonNameFilters = QStringLiteral("ff_lessonNameFilters");
const QString kLoginDetails = QStringLiteral("ff_LoginDetails");
const QString kMonth = QStringLiteral("ff_month");
const QString kScannedCodeV2 = QStringLiteral("ff_scannedCodeV2");
const QString kSettings = QStringLiteral("ff_Settings");
const QString kToken = QStringLiteral("ff_token");
const QString kClientId = QStringLiteral("ff_clientId");
const QString kClientName = QStringLiteral("ff_clientName");
const QString kCameraFacingBack = QStringLiteral("ff_cameraFacingBack");
const QString kInitialUploadFinished = QStringLiteral("ff_initialUploadFinished");

QString flagText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// Decimal digits with an optional sign, as a whole number in range; else nullopt.
std::optional<int> decimal(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || text.trimmed() != text || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return v;
}

template<typename Record>
std::optional<Record> decodeRecord(const QString &text)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    QJsonObject object;
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        if (!text.isEmpty()) {
            qCWarning(lcCore).noquote() << QStringLiteral("Can't decode persisted data type. Error: ")
                    + (err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not a JSON object"))
                    + QStringLiteral(".");
            return std::nullopt;
        }
    } else {
        object = doc.object();
    }
    return Record::fromSerializableMap(object);
}

// A record stored as its JSON text.
template <typename T>
concept StoredRecord = requires(const T &r) { r.serialize(); };

// The text a persisted value is stored as.
QString storedText(const QString &v)
{
    return v;
}

QString storedText(int v)
{
    return QString::number(v);
}

QString storedText(bool v)
{
    return flagText(v);
}

template <StoredRecord Record> QString storedText(const Record &v)
{
    return QString::fromUtf8(v.serialize());
}

// The value read back from its stored text; a text that does not read leaves it as it was.
void restore(const QString &text, QString &v)
{
    v = text;
}

void restore(const QString &text, int &v)
{
    v = decimal(text).value_or(v);
}

void restore(const QString &text, bool &v)
{
    v = text == QLatin1String("true");
}

template <StoredRecord Record> void restore(const QString &text, Record &v)
{
    if (std::optional<Record> r = decodeRecord<Record>(text))
        v = *r;
}
}

FFAppState &FFAppState::instance()
{
    static FFAppState *state = new FFAppState; // lives for the whole process
    return *state;
}

FFAppState::FFAppState() = default;

FFAppState::~FFAppState() = default;

QCoro::Task<void> FFAppState::initializePersistedState(std::shared_ptr<SecureStore> store)
{
    m_store = std::move(store);
    m_readFailed = false;
    // A restore starts from the first-start values: a key the store lacks
    // never keeps what an earlier restore in this process read.
    m_persisted = Persisted();
    // The last writes reach the disk before the process ends, though no event loop runs by then.
    AppScope::atEnd([written = std::weak_ptr<SecureStore>(m_store)] {
        if (const std::shared_ptr<SecureStore> store = written.lock())
            store->waitUntilWritten();
    });
    // Each step on its own: a failed read leaves that field at its default.
    co_await restoreKey(kCompanyLogo, &m_persisted.companyLogo);
    co_await restoreKey(kCrossAxisCount, &m_persisted.crossAxisCount);
    co_await restoreKey(kDay, &m_persisted.day);
    co_await restoreKey(kExpires, &m_persisted.expires);
    co_await restoreKey(kLessonNameFilters, &m_persisted.lessonNameFilters);
    co_await restoreKey(kLoginDetails, &m_persisted.loginDetails);
    co_await restoreKey(kMonth, &m_persisted.month);
    co_await restoreKey(kScannedCodeV2, &m_persisted.scannedCodeV2);
    co_await restoreKey(kSettings, &m_persisted.settings);
    co_await restoreKey(kToken, &m_persisted.token);
    co_await restoreKey(kClientId, &m_persisted.clientId);
    co_await restoreKey(kClientName, &m_persisted.clientName);
    co_await restoreKey(kCameraFacingBack, &m_persisted.cameraFacingBack);
    co_await restoreKey(kInitialUploadFinished, &m_persisted.initialUploadFinished);
}

template <typename T> QCoro::Task<void> FFAppState::restoreKey(QString key, T *field)
{
    std::optional<QString> text;
    try {
        text = co_await m_store->read(key);
    } catch (const std::exception &) {
        m_readFailed = true;
    }
    if (text)
        restore(*text, *field);
}

template <typename T> void FFAppState::store(T Persisted::*field, const QString &key, const T &v)
{
    m_persisted.*field = v;
    persist(key, storedText(v));
}

void FFAppState::update(const std::function<void()> &change)
{
    if (change)
        change();
    emit changed();
}

void FFAppState::persist(const QString &key, const QString &text)
{
    enqueue(key, text);
}

void FFAppState::removeKey(const QString &key)
{
    // Removals share the write queue, so a removal followed by a write of the
    // same key can never reach the store in the other order.
    enqueue(key, std::nullopt);
}

void FFAppState::enqueue(const QString &key, const std::optional<QString> &text)
{
    if (!m_store)
        return; // nothing restored yet, so nothing to write through to
    // Handed over now: the store keeps the order of the calls (a removal
    // followed by a write of the same key never lands the other way round).
    QCoro::Task<void> written = text ? m_store->write(key, *text) : m_store->remove(key);
    ++m_writesInFlight;
    fireAndForget(awaitWrite(std::move(written), key), QStringLiteral("app state write"));
}

QCoro::Task<void> FFAppState::awaitWrite(QCoro::Task<void> written, QString key)
{
    QPointer<FFAppState> self(this);
    try {
        co_await written;
    } catch (const std::exception &e) {
        // The value stays in memory; a key's content is never printed.
        qCWarning(lcCore).noquote()
            << QStringLiteral("Secure store write of %1 failed: %2").arg(key, QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    if (--m_writesInFlight == 0)
        emit writesIdle();
}

QCoro::Task<void> FFAppState::waitForWrites()
{
    if (m_writesInFlight > 0)
        co_await untilSignalOrGone(this, &FFAppState::writesIdle);
}

void FFAppState::setCompanyLogo(const QString &v)
{
    store(&Persisted::companyLogo, kCompanyLogo, v);
}

void FFAppState::setCrossAxisCount(int v)
{
    store(&Persisted::crossAxisCount, kCrossAxisCount, v);
}

void FFAppState::setDay(int v)
{
    store(&Persisted::day, kDay, v);
}

void FFAppState::setExpires(const QString &v)
{
    store(&Persisted::expires, kExpires, v);
}

void FFAppState::deleteExpires()
{
    removeKey(kExpires);
}

void FFAppState::setLessonNameFilters(const LessonNameFiltersStruct &v)
{
    store(&Persisted::lessonNameFilters, kLessonNameFilters, v);
}

void FFAppState::updateLessonNameFiltersStruct(const std::function<void(LessonNameFiltersStruct &)> &change)
{
    change(m_persisted.lessonNameFilters);
    persist(kLessonNameFilters, storedText(m_persisted.lessonNameFilters));
}

void FFAppState::deleteLessonNameFilters()
{
    removeKey(kLessonNameFilters);
}

void FFAppState::updateLoginDetailsStruct(const std::function<void(LoginDetailsStruct &)> &change)
{
    change(m_persisted.loginDetails);
    persist(kLoginDetails, storedText(m_persisted.loginDetails));
}

void FFAppState::setMonth(int v)
{
    store(&Persisted::month, kMonth, v);
}

void FFAppState::setScannedCodeV2(const QString &v)
{
    store(&Persisted::scannedCodeV2, kScannedCodeV2, v);
}

void FFAppState::deleteScannedCodeV2()
{
    removeKey(kScannedCodeV2);
}

void FFAppState::updateSettingsStruct(const std::function<void(SettingsStruct &)> &change)
{
    change(m_persisted.settings);
    persist(kSettings, storedText(m_persisted.settings));
}

void FFAppState::setToken(const QString &v)
{
    store(&Persisted::token, kToken, v);
}

void FFAppState::deleteToken()
{
    removeKey(kToken);
}

void FFAppState::setClientId(int v)
{
    store(&Persisted::clientId, kClientId, v);
}

void FFAppState::setClientName(const QString &v)
{
    store(&Persisted::clientName, kClientName, v);
}

void FFAppState::setCameraFacingBack(bool v)
{
    store(&Persisted::cameraFacingBack, kCameraFacingBack, v);
}

void FFAppState::setInitialUploadFinished(bool v)
{
    store(&Persisted::initialUploadFinished, kInitialUploadFinished, v);
}
