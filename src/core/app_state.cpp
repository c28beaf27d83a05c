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
    const auto read = [this](const QString &key) -> QCoro::Task<std::optional<QString>> {
        try {
            co_return co_await m_store->read(key);
        } catch (const std::exception &) {
            m_readFailed = true;
            co_return std::nullopt;
        }
    };
    if (auto v = co_await read(kCompanyLogo))
        m_persisted.companyLogo = *v;
    if (auto v = co_await read(kCrossAxisCount))
        m_persisted.crossAxisCount = decimal(*v).value_or(m_persisted.crossAxisCount);
    if (auto v = co_await read(kDay))
        m_persisted.day = decimal(*v).value_or(m_persisted.day);
    if (auto v = co_await read(kExpires))
        m_persisted.expires = *v;
    if (auto v = co_await read(kLessonNameFilters))
        if (auto r = decodeRecord<LessonNameFiltersStruct>(*v))
            m_persisted.lessonNameFilters = *r;
    if (auto v = co_await read(kLoginDetails))
        if (auto r = decodeRecord<LoginDetailsStruct>(*v))
            m_persisted.loginDetails = *r;
    if (auto v = co_await read(kMonth))
        m_persisted.month = decimal(*v).value_or(m_persisted.month);
    if (auto v = co_await read(kScannedCodeV2))
        m_persisted.scannedCodeV2 = *v;
    if (auto v = co_await read(kSettings))
        if (auto r = decodeRecord<SettingsStruct>(*v))
            m_persisted.settings = *r;
    if (auto v = co_await read(kToken))
        m_persisted.token = *v;
    if (auto v = co_await read(kClientId))
        m_persisted.clientId = decimal(*v).value_or(m_persisted.clientId);
    if (auto v = co_await read(kClientName))
        m_persisted.clientName = *v;
    if (auto v = co_await read(kCameraFacingBack))
        m_persisted.cameraFacingBack = *v == QLatin1String("true");
    if (auto v = co_await read(kInitialUploadFinished))
        m_persisted.initialUploadFinished = *v == QLatin1String("true");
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
    m_persisted.companyLogo = v;
    persist(kCompanyLogo, v);
}

void FFAppState::setCrossAxisCount(int v)
{
    m_persisted.crossAxisCount = v;
    persist(kCrossAxisCount, QString::number(v));
}

void FFAppState::setDay(int v)
{
    m_persisted.day = v;
    persist(kDay, QString::number(v));
}

void FFAppState::setExpires(const QString &v)
{
    m_persisted.expires = v;
    persist(kExpires, v);
}

void FFAppState::deleteExpires()
{
    removeKey(kExpires);
}

void FFAppState::setLessonNameFilters(const LessonNameFiltersStruct &v)
{
    m_persisted.lessonNameFilters = v;
    persist(kLessonNameFilters, QString::fromUtf8(v.serialize()));
}

void FFAppState::updateLessonNameFiltersStruct(const std::function<void(LessonNameFiltersStruct &)> &change)
{
    change(m_persisted.lessonNameFilters);
    persist(kLessonNameFilters, QString::fromUtf8(m_persisted.lessonNameFilters.serialize()));
}

void FFAppState::deleteLessonNameFilters()
{
    removeKey(kLessonNameFilters);
}

void FFAppState::updateLoginDetailsStruct(const std::function<void(LoginDetailsStruct &)> &change)
{
    change(m_persisted.loginDetails);
    persist(kLoginDetails, QString::fromUtf8(m_persisted.loginDetails.serialize()));
}

void FFAppState::setMonth(int v)
{
    m_persisted.month = v;
    persist(kMonth, QString::number(v));
}

void FFAppState::setScannedCodeV2(const QString &v)
{
    m_persisted.scannedCodeV2 = v;
    persist(kScannedCodeV2, v);
}

void FFAppState::deleteScannedCodeV2()
{
    removeKey(kScannedCodeV2);
}

void FFAppState::updateSettingsStruct(const std::function<void(SettingsStruct &)> &change)
{
    change(m_persisted.settings);
    persist(kSettings, QString::fromUtf8(m_persisted.settings.serialize()));
}

void FFAppState::setToken(const QString &v)
{
    m_persisted.token = v;
    persist(kToken, v);
}

void FFAppState::deleteToken()
{
    removeKey(kToken);
}

void FFAppState::setClientId(int v)
{
    m_persisted.clientId = v;
    persist(kClientId, QString::number(v));
}

void FFAppState::setClientName(const QString &v)
{
    m_persisted.clientName = v;
    persist(kClientName, v);
}

void FFAppState::setCameraFacingBack(bool v)
{
    m_persisted.cameraFacingBack = v;
    persist(kCameraFacingBack, flagText(v));
}

void FFAppState::setInitialUploadFinished(bool v)
{
    m_persisted.initialUploadFinished = v;
    persist(kInitialUploadFinished, flagText(v));
}
