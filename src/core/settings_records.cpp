/*
 * Converts four settings records to and from JSON, and gives their printable text, equality and
 * hashes. The stored form keeps flags as the texts "true" and "false" and a nested record as JSON
 * text. The plain form (toMap) keeps flags as JSON booleans and nests records as objects. Three
 * records read and write through tables that pair each key with a member pointer.
 * LessonNameFiltersStruct uses its own flag table and handles Tags by hand. Equality and hashing
 * go through the getters, so unset fields that read as a default match that default. getDataList
 * and deserializeStructParam read JSON lists and nested records, throwing std::runtime_error on
 * bad content.
 */
#include "core/settings_records.h"

#include "core/core_logging.h"
#include "core/installation_settings.h"
#include "core/param_forms.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <variant>

namespace {
// The text stored under a key; a non-text value is unreadable and counts as none.
std::optional<QString> textAt(const QJsonObject &map, const char *key)
{
    // A missing or null key is silently none. Any other non-text value logs a warning before
    // returning none.
    const QJsonValue v = map.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString()) {
        qCWarning(lcCore).noquote()
            << QStringLiteral("Error deserializing parameter: %1 is not a text").arg(QLatin1String(key));
        return std::nullopt;
    }
    return v.toString();
}

std::optional<bool> flagAt(const QJsonObject &map, const char *key)
{
    // Only the exact text "true" reads as true: "True" or "yes" give false, and no text gives
    // none.
    const auto text = textAt(map, key);
    if (!text)
        return std::nullopt;
    return *text == QLatin1String("true");
}

void putFlag(JsonMap &m, const char *key, const std::optional<bool> &v)
{
    // An unset flag writes no key at all; a set one becomes the text "true" or "false".
    if (v)
        m.insert(QLatin1String(key), *v ? QStringLiteral("true") : QStringLiteral("false"));
}

void putText(JsonMap &m, const char *key, const std::optional<QString> &v)
{
    if (v)
        m.insert(QLatin1String(key), *v);
}

void plainFlag(JsonMap &m, const char *key, const std::optional<bool> &v)
{
    // The plain form keeps the flag as a JSON boolean.
    if (v)
        m.insert(QLatin1String(key), *v);
}

QString describe(const char *cls, const JsonMap &map)
{
    // Gives the class name with the map's JSON text in parentheses.
    return QLatin1String(cls) + QLatin1Char('(') + QString::fromUtf8(map.toJson()) + QLatin1Char(')');
}

// One stored field of a record: a flag (stored as the text "true" or "false") or a text.
template <typename S> struct RecordField
{
    using Flag = std::optional<bool> S::*;
    using Text = std::optional<QString> S::*;
    // The JSON key under which the member is stored.
    const char *key;
    // The alternative held decides whether the member is read and written as a flag or as a text.
    std::variant<Flag, Text> member;
};

template <typename S, size_t N> void readFields(S &r, const QJsonObject &map, const RecordField<S> (&fields)[N])
{
    for (const RecordField<S> &f : fields) {
        // Every table entry is assigned, so a key absent from the map leaves its member none
        // rather than keeping an earlier value.
        if (const auto *flag = std::get_if<typename RecordField<S>::Flag>(&f.member))
            r.**flag = flagAt(map, f.key);
        else
            r.*std::get<typename RecordField<S>::Text>(f.member) = textAt(map, f.key);
    }
}

// The stored form writes flags as texts; the plain form (toMap) as JSON flags.
enum class FlagForm { stored, plain };

template <typename S, size_t N>
void writeFields(JsonMap &m, const S &r, const RecordField<S> (&fields)[N], FlagForm form)
{
    // Keys go in table order; text fields are written the same in both forms.
    for (const RecordField<S> &f : fields) {
        if (const auto *flag = std::get_if<typename RecordField<S>::Flag>(&f.member)) {
            if (form == FlagForm::stored)
                putFlag(m, f.key, r.**flag);
            else
                plainFlag(m, f.key, r.**flag);
        } else {
            putText(m, f.key, r.*std::get<typename RecordField<S>::Text>(f.member));
        }
    }
}

// Each table lists the keys a record stores. A field added here is read, written in both forms and
// printed without further code.
const RecordField<SoundOptionsStruct> kSoundFields[] = {
    { "SuccessfulAttendance", &SoundOptionsStruct::SuccessfulAttendance },
    { "UnsuccessfulAttendance", &SoundOptionsStruct::UnsuccessfulAttendance },
};
// SoundsIndividual, a record of its own, follows these.
const RecordField<SettingsStruct> kSettingsFields[] = {
    { "Notifications", &SettingsStruct::Notifications },
    { "PersonImage", &SettingsStruct::PersonImage },
    { "Alerts", &SettingsStruct::Alerts },
    { "PIN", &SettingsStruct::PIN },
    { "MessageDisplayTime", &SettingsStruct::MessageDisplayTime },
    { "SoundOptionsEnabled", &SettingsStruct::SoundOptionsEnabled },
    { "ScreenAwake", &SettingsStruct::ScreenAwake },
    { "BiometricAuth", &SettingsStruct::BiometricAuth },
};
const RecordField<LoginDetailsStruct> kLoginFields[] = {
    { "Username", &LoginDetailsStruct::Username },
    { "Password", &LoginDetailsStruct::Password },
};
}

// ---- SoundOptionsStruct

SoundOptionsStruct SoundOptionsStruct::fromSerializableMap(const QJsonObject &map)
{
    SoundOptionsStruct r;
    readFields(r, map, kSoundFields);
    return r;
}

JsonMap SoundOptionsStruct::toSerializableMap() const
{
    JsonMap m;
    writeFields(m, *this, kSoundFields, FlagForm::stored);
    return m;
}

JsonMap SoundOptionsStruct::toMap() const
{
    JsonMap m;
    writeFields(m, *this, kSoundFields, FlagForm::plain);
    return m;
}

QString SoundOptionsStruct::toString() const
{
    return describe("SoundOptionsStruct", toMap());
}

bool SoundOptionsStruct::operator==(const SoundOptionsStruct &o) const
{
    // Compares through the getters, not the stored optionals.
    return successfulAttendance() == o.successfulAttendance() && unsuccessfulAttendance() == o.unsuccessfulAttendance();
}

// ---- SettingsStruct

QString SettingsStruct::pin() const
{
    // An unset PIN reads as the installation default. A record without PIN therefore compares and
    // hashes equal to one holding that default.
    return PIN.value_or(InstallationSettings::instance().defaultAppPin);
}

SettingsStruct SettingsStruct::fromSerializableMap(const QJsonObject &map)
{
    SettingsStruct r;
    readFields(r, map, kSettingsFields);
    // A bad SoundsIndividual, such as text that is not a JSON object, is logged and left unset
    // while the other fields still read normally.
    try {
        if (const auto inner = deserializeStructParam(map.value(QLatin1String("SoundsIndividual"))))
            r.SoundsIndividual = SoundOptionsStruct::fromSerializableMap(*inner);
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << QStringLiteral("Error deserializing parameter: ") + QString::fromUtf8(e.what());
    }
    return r;
}

SettingsStruct SettingsStruct::firstStart()
{
    // Defaults are written in stored form, SoundsIndividual included as JSON text, and read back
    // through fromSerializableMap. First-start records thus take the same path as stored ones.
    // Notifications, Alerts and ScreenAwake stay unset.
    QJsonObject map{
        {QStringLiteral("PersonImage"), QStringLiteral("true")},
        {QStringLiteral("MessageDisplayTime"), QStringLiteral("3 seconds")},
        {QStringLiteral("SoundOptionsEnabled"), QStringLiteral("true")},
        {QStringLiteral("BiometricAuth"), QStringLiteral("false")},
        {QStringLiteral("SoundsIndividual"),
         QStringLiteral("{\"SuccessfulAttendance\":\"true\",\"UnsuccessfulAttendance\":\"true\"}")},
    };
    const QString pin = InstallationSettings::instance().defaultAppPin;
    // PIN is added only when the installation default is non-empty.
    if (!pin.isEmpty())
        map.insert(QStringLiteral("PIN"), pin);
    return fromSerializableMap(map);
}

JsonMap SettingsStruct::toSerializableMap() const
{
    JsonMap m;
    writeFields(m, *this, kSettingsFields, FlagForm::stored);
    if (SoundsIndividual)
        m.insert(QStringLiteral("SoundsIndividual"), QString::fromUtf8(SoundsIndividual->serialize()));
    return m;
}

JsonMap SettingsStruct::toMap() const
{
    JsonMap m;
    writeFields(m, *this, kSettingsFields, FlagForm::plain);
    if (SoundsIndividual)
        m.insert(QStringLiteral("SoundsIndividual"), SoundsIndividual->toMap().toObject());
    return m;
}

QString SettingsStruct::toString() const
{
    // The PIN is a secret: never part of a printable text.
    JsonMap m = toMap();
    // Masked only when present; an unset PIN shows no key at all.
    if (m.contains(QStringLiteral("PIN")))
        m.insert(QStringLiteral("PIN"), QStringLiteral("****"));
    return describe("SettingsStruct", m);
}

bool SettingsStruct::operator==(const SettingsStruct &o) const
{
    return notifications() == o.notifications() && personImage() == o.personImage() && alerts() == o.alerts()
        && pin() == o.pin() && messageDisplayTime() == o.messageDisplayTime()
        && soundOptionsEnabled() == o.soundOptionsEnabled() && screenAwake() == o.screenAwake()
        && biometricAuth() == o.biometricAuth() && soundsIndividual() == o.soundsIndividual();
}

// ---- LoginDetailsStruct

LoginDetailsStruct LoginDetailsStruct::fromSerializableMap(const QJsonObject &map)
{
    LoginDetailsStruct r;
    readFields(r, map, kLoginFields);
    return r;
}

JsonMap LoginDetailsStruct::toSerializableMap() const
{
    JsonMap m;
    writeFields(m, *this, kLoginFields, FlagForm::stored);
    return m;
}

JsonMap LoginDetailsStruct::toMap() const
{
    // Only text fields exist, so the plain form is the stored form.
    return toSerializableMap();
}

QString LoginDetailsStruct::toString() const
{
    JsonMap m = toMap();
    // The password is masked in the same way as the PIN in SettingsStruct::toString.
    if (m.contains(QStringLiteral("Password")))
        m.insert(QStringLiteral("Password"), QStringLiteral("****"));
    return describe("LoginDetailsStruct", m);
}

bool LoginDetailsStruct::operator==(const LoginDetailsStruct &o) const
{
    return username() == o.username() && password() == o.password();
}

// ---- LessonNameFiltersStruct

namespace {
// Holds only the flags; Tags and PhotoConsent are read and written by hand in each method.
struct FilterFlag
{
    const char *key;
    std::optional<bool> LessonNameFiltersStruct::*field;
};
const FilterFlag kFilterFlags[] = {
    {"DdStudent", &LessonNameFiltersStruct::DdStudent},
    {"Student", &LessonNameFiltersStruct::Student},
    {"Prospect", &LessonNameFiltersStruct::Prospect},
    {"CancelledStudents", &LessonNameFiltersStruct::CancelledStudents},
    {"SuspendedStudent", &LessonNameFiltersStruct::SuspendedStudent},
    {"MedicalCondition", &LessonNameFiltersStruct::MedicalCondition},
    {"PhotoConsentGiven", &LessonNameFiltersStruct::PhotoConsentGiven},
    {"Overtraining", &LessonNameFiltersStruct::Overtraining},
    {"PhotoConsentNotGiven", &LessonNameFiltersStruct::PhotoConsentNotGiven},
    {"FirstFailedPayment", &LessonNameFiltersStruct::FirstFailedPayment},
    {"BirthdayToday", &LessonNameFiltersStruct::BirthdayToday},
};
}

LessonNameFiltersStruct LessonNameFiltersStruct::fromSerializableMap(const QJsonObject &map)
{
    LessonNameFiltersStruct r;
    for (const FilterFlag &f : kFilterFlags)
        r.*f.field = flagAt(map, f.key);
    // Tags arrive as stored text and are converted by deserializeParam; a null result leaves Tags
    // unset.
    const QVariant tags = deserializeParam(textAt(map, "Tags"), ParamType::String, true);
    if (!tags.isNull())
        r.Tags = tags.toStringList();
    r.PhotoConsent = textAt(map, "PhotoConsent");
    return r;
}

LessonNameFiltersStruct LessonNameFiltersStruct::firstStart()
{
    QJsonObject map;
    // Every flag is set true except DdStudent, which stays unset. Tags start as the empty list
    // text "[]" and PhotoConsent as "All".
    for (const FilterFlag &f : kFilterFlags)
        if (qstrcmp(f.key, "DdStudent") != 0)
            map.insert(QLatin1String(f.key), QStringLiteral("true"));
    map.insert(QStringLiteral("Tags"), QStringLiteral("[]"));
    map.insert(QStringLiteral("PhotoConsent"), QStringLiteral("All"));
    return fromSerializableMap(map);
}

JsonMap LessonNameFiltersStruct::toSerializableMap() const
{
    JsonMap m;
    for (const FilterFlag &f : kFilterFlags)
        putFlag(m, f.key, this->*f.field);
    if (Tags) {
        // Tags are written only when serializeParam yields a text.
        if (const auto text = serializeParam(QVariant(*Tags), ParamType::String, true))
            m.insert(QStringLiteral("Tags"), *text);
    }
    putText(m, "PhotoConsent", PhotoConsent);
    return m;
}

JsonMap LessonNameFiltersStruct::toMap() const
{
    JsonMap m;
    for (const FilterFlag &f : kFilterFlags)
        plainFlag(m, f.key, this->*f.field);
    // The plain form keeps Tags as a JSON array of strings.
    if (Tags)
        m.insert(QStringLiteral("Tags"), QJsonArray::fromStringList(*Tags));
    putText(m, "PhotoConsent", PhotoConsent);
    return m;
}

QString LessonNameFiltersStruct::toString() const
{
    return describe("LessonNameFiltersStruct", toMap());
}

bool LessonNameFiltersStruct::operator==(const LessonNameFiltersStruct &o) const
{
    for (const FilterFlag &f : kFilterFlags)
        if ((this->*f.field).value_or(true) != (o.*f.field).value_or(true))
            return false;
    return tags() == o.tags() && photoConsent() == o.photoConsent();
}

// ---- hashes: over the getters, so equal records hash alike

size_t qHash(const SoundOptionsStruct &r, size_t seed)
{
    return qHashMulti(seed, r.successfulAttendance(), r.unsuccessfulAttendance());
}

size_t qHash(const SettingsStruct &r, size_t seed)
{
    return qHashMulti(seed, r.notifications(), r.personImage(), r.alerts(), r.pin(), r.messageDisplayTime(),
                      r.soundOptionsEnabled(), r.screenAwake(), r.biometricAuth(), r.soundsIndividual());
}

size_t qHash(const LoginDetailsStruct &r, size_t seed)
{
    return qHashMulti(seed, r.username(), r.password());
}

size_t qHash(const LessonNameFiltersStruct &r, size_t seed)
{
    size_t h = seed;
    for (const FilterFlag &f : kFilterFlags)
        h = qHashMulti(h, (r.*f.field).value_or(true));
    return qHashMulti(h, r.tags(), r.photoConsent());
}

// ---- JSON readers

std::optional<QVariantList> getDataList(const QJsonValue &value, ListElement type)
{
    // A non-array gives nullopt, and an empty array gives an empty list. A null element throws
    // rather than being skipped.
    if (!value.isArray())
        return std::nullopt;
    QVariantList out;
    for (const QJsonValue &e : value.toArray()) {
        if (e.isNull() || e.isUndefined())
            throw std::runtime_error("a list element holds no value");
        switch (type) {
        case ListElement::Int: {
            const double d = e.toDouble();
            // Range first: casting a double beyond 64 bits is undefined.
            if (!e.isDouble() || !(d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                || d != std::trunc(d))
                throw std::runtime_error("a list element is not an integer");
            // The range-checked cast serves as toInteger's fallback value.
            out.append(e.toInteger(static_cast<qint64>(d)));
            break;
        }
        case ListElement::Double:
            if (!e.isDouble())
                throw std::runtime_error("a list element is not a number");
            out.append(e.toDouble());
            break;
        case ListElement::String:
            if (!e.isString())
                throw std::runtime_error("a list element is not a text");
            out.append(e.toString());
            break;
        case ListElement::Bool:
            if (!e.isBool())
                throw std::runtime_error("a list element is not a flag");
            out.append(e.toBool());
            break;
        }
    }
    return out;
}

std::optional<QJsonObject> deserializeStructParam(const QJsonValue &value)
{
    // Undefined or null is none; an object is taken as it is.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isObject())
        return value.toObject();
    if (value.isString()) {
        // The JSON text "null" is no value, read as an empty record
        // (QJsonDocument reads only objects and arrays).
        if (value.toString().trimmed() == QLatin1String("null"))
            return QJsonObject();
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8(), &err);
        // Text that parses to an array or fails to parse throws with the parser's message.
        if (!doc.isObject())
            throw std::runtime_error("the inner record is not a JSON object: " + err.errorString().toStdString());
        return doc.object();
    }
    // Numbers, booleans and arrays are refused.
    throw std::runtime_error("the inner record is neither a JSON object nor its text");
}
