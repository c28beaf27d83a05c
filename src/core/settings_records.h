#pragma once

#include "core/base_struct.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <optional>

// The four records the app state persists. Every field is optional; a getter
// answers its default when the field holds no value. Stored as a string map:
// flags as "true"/"false", an inner record as its JSON text, a list as the
// JSON text of the list.

class SoundOptionsStruct : public BaseStruct
{
public:
    std::optional<bool> SuccessfulAttendance;
    std::optional<bool> UnsuccessfulAttendance;

    bool successfulAttendance() const { return SuccessfulAttendance.value_or(true); }
    bool unsuccessfulAttendance() const { return UnsuccessfulAttendance.value_or(true); }

    static SoundOptionsStruct fromSerializableMap(const QJsonObject &map);
    JsonMap toSerializableMap() const override;
    JsonMap toMap() const;
    QString toString() const;
    bool operator==(const SoundOptionsStruct &o) const;
};

class SettingsStruct : public BaseStruct
{
public:
    std::optional<bool> Notifications;
    std::optional<bool> PersonImage;
    std::optional<bool> Alerts;
    std::optional<QString> PIN;
    std::optional<QString> MessageDisplayTime;
    std::optional<bool> SoundOptionsEnabled;
    std::optional<bool> ScreenAwake;
    std::optional<bool> BiometricAuth;
    std::optional<SoundOptionsStruct> SoundsIndividual;

    bool notifications() const { return Notifications.value_or(false); }
    bool personImage() const { return PersonImage.value_or(true); }
    bool alerts() const { return Alerts.value_or(true); }
    // The installation's default app PIN when none is stored.
    QString pin() const;
    QString messageDisplayTime() const { return MessageDisplayTime.value_or(QString()); }
    bool soundOptionsEnabled() const { return SoundOptionsEnabled.value_or(true); }
    bool screenAwake() const { return ScreenAwake.value_or(false); }
    bool biometricAuth() const { return BiometricAuth.value_or(true); }
    // A fresh default record, not stored, when none is held.
    SoundOptionsStruct soundsIndividual() const { return SoundsIndividual.value_or(SoundOptionsStruct()); }
    // Stores a default record first when none is held, then changes it in place.
    template<typename F>
    void updateSoundsIndividual(F change)
    {
        if (!SoundsIndividual)
            SoundsIndividual = SoundOptionsStruct();
        change(*SoundsIndividual);
    }

    static SettingsStruct fromSerializableMap(const QJsonObject &map);
    // The record a new installation starts with.
    static SettingsStruct firstStart();
    JsonMap toSerializableMap() const override;
    JsonMap toMap() const;
    QString toString() const;
    bool operator==(const SettingsStruct &o) const;
};

class LoginDetailsStruct : public BaseStruct
{
public:
    std::optional<QString> Username;
    std::optional<QString> Password;

    QString username() const { return Username.value_or(QString()); }
    QString password() const { return Password.value_or(QString()); }

    static LoginDetailsStruct fromSerializableMap(const QJsonObject &map);
    JsonMap toSerializableMap() const override;
    JsonMap toMap() const;
    QString toString() const;
    bool operator==(const LoginDetailsStruct &o) const;
};

class LessonNameFiltersStruct : public BaseStruct
{
public:
    std::optional<bool> DdStudent;
    std::optional<bool> Student;
    std::optional<bool> Prospect;
    std::optional<bool> CancelledStudents;
    std::optional<bool> SuspendedStudent;
    std::optional<bool> MedicalCondition;
    std::optional<bool> PhotoConsentGiven;
    std::optional<bool> Overtraining;
    std::optional<bool> PhotoConsentNotGiven;
    std::optional<bool> FirstFailedPayment;
    std::optional<bool> BirthdayToday;
    std::optional<QStringList> Tags;
    std::optional<QString> PhotoConsent;

    bool ddStudent() const { return DdStudent.value_or(true); }
    bool student() const { return Student.value_or(true); }
    bool prospect() const { return Prospect.value_or(true); }
    bool cancelledStudents() const { return CancelledStudents.value_or(true); }
    bool suspendedStudent() const { return SuspendedStudent.value_or(true); }
    bool medicalCondition() const { return MedicalCondition.value_or(true); }
    bool photoConsentGiven() const { return PhotoConsentGiven.value_or(true); }
    bool overtraining() const { return Overtraining.value_or(true); }
    bool photoConsentNotGiven() const { return PhotoConsentNotGiven.value_or(true); }
    bool firstFailedPayment() const { return FirstFailedPayment.value_or(true); }
    bool birthdayToday() const { return BirthdayToday.value_or(true); }
    QStringList tags() const { return Tags.value_or(QStringList()); }
    QString photoConsent() const { return PhotoConsent.value_or(QStringLiteral("All")); }

    static LessonNameFiltersStruct fromSerializableMap(const QJsonObject &map);
    static LessonNameFiltersStruct firstStart();
    JsonMap toSerializableMap() const override;
    JsonMap toMap() const;
    QString toString() const;
    bool operator==(const LessonNameFiltersStruct &o) const;
};

size_t qHash(const SoundOptionsStruct &r, size_t seed = 0);
size_t qHash(const SettingsStruct &r, size_t seed = 0);
size_t qHash(const LoginDetailsStruct &r, size_t seed = 0);
size_t qHash(const LessonNameFiltersStruct &r, size_t seed = 0);

// Readers of JSON values shared with the server records.
enum class ListElement { Int, Double, String, Bool };
// A JSON list as a list of elements cast to the element type; nullopt when
// the value is not a list. Throws when an element is null or of another type.
std::optional<QVariantList> getDataList(const QJsonValue &value, ListElement type);
// Records built from the elements that are JSON objects; nullopt when not a list.
template<typename T, typename Builder>
std::optional<QList<T>> getStructList(const QJsonValue &value, Builder builder)
{
    if (!value.isArray())
        return std::nullopt;
    QList<T> out;
    for (const QJsonValue &e : value.toArray())
        if (e.isObject())
            out.append(builder(e.toObject()));
    return out;
}
// An inner record from a JSON object or the JSON text of one; nullopt for none.
// Throws when a text does not decode to an object.
std::optional<QJsonObject> deserializeStructParam(const QJsonValue &value);
