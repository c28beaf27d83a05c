#include "core/installation_settings.h"
#include "core/settings_records.h"
#include "support/qt_printers.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QJsonObject objectOf(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// A test value of the installation's default PIN, restored afterwards.
class SettingsRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = InstallationSettings::instance().defaultAppPin;
        InstallationSettings::instance().defaultAppPin = QStringLiteral("4821");
    }
    void TearDown() override { InstallationSettings::instance().defaultAppPin = m_saved; }

private:
    QString m_saved;
};

// ---- reading stored texts

TEST_F(SettingsRecords, AnEmptyStoredSettingsTextReadsTheGetterDefaults)
{
    const SettingsStruct s = SettingsStruct::fromSerializableMap(objectOf("{}"));
    EXPECT_FALSE(s.notifications());
    EXPECT_TRUE(s.personImage());
    EXPECT_TRUE(s.alerts());
    EXPECT_EQ(s.pin(), QStringLiteral("4821"));
    EXPECT_EQ(s.messageDisplayTime(), QString());
    EXPECT_TRUE(s.soundOptionsEnabled());
    EXPECT_FALSE(s.screenAwake());
    EXPECT_TRUE(s.biometricAuth());
    EXPECT_TRUE(s.soundsIndividual().successfulAttendance());
    EXPECT_TRUE(s.soundsIndividual().unsuccessfulAttendance());
    EXPECT_FALSE(s.SoundsIndividual); // read, not stored
    EXPECT_EQ(s.serialize(), QByteArray("{}"));

    const LessonNameFiltersStruct f = LessonNameFiltersStruct::fromSerializableMap(objectOf("{}"));
    EXPECT_TRUE(f.ddStudent());
    EXPECT_TRUE(f.birthdayToday());
    EXPECT_TRUE(f.tags().isEmpty());
    EXPECT_EQ(f.photoConsent(), QStringLiteral("All"));
}

struct FlagText
{
    const char *text;
    bool expected;
};

class StoredFlagTexts : public SettingsRecords, public ::testing::WithParamInterface<FlagText>
{
};

TEST_P(StoredFlagTexts, AreTrueOnlyForExactlyTrue)
{
    const QString text = QString::fromLatin1(GetParam().text);
    // A field whose default is on, so that "false" is visibly read.
    const SettingsStruct s
        = SettingsStruct::fromSerializableMap(QJsonObject { { "PersonImage", text }, { "Alerts", text } });
    EXPECT_EQ(s.personImage(), GetParam().expected);
    EXPECT_EQ(s.alerts(), GetParam().expected);
    const LessonNameFiltersStruct f
        = LessonNameFiltersStruct::fromSerializableMap(QJsonObject { { "Prospect", text } });
    EXPECT_EQ(f.prospect(), GetParam().expected);
    const SoundOptionsStruct o
        = SoundOptionsStruct::fromSerializableMap(QJsonObject { { "SuccessfulAttendance", text } });
    EXPECT_EQ(o.successfulAttendance(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredFlagTexts,
    ::testing::Values(FlagText { "true", true }, FlagText { "false", false }, FlagText { "1", false },
        FlagText { "True", false }, FlagText { "TRUE", false }, FlagText { "", false }, FlagText { " true", false }));

TEST_F(SettingsRecords, UnknownKeysAreIgnored)
{
    const LoginDetailsStruct l
        = LoginDetailsStruct::fromSerializableMap(objectOf(R"({"Username":"amy","Colour":"red"})"));
    EXPECT_EQ(l.toSerializableMap().keys(), (QList<QString> { "Username" }));
}

TEST_F(SettingsRecords, TheInnerSoundRecordReadsFromTextOrObject)
{
    const SettingsStruct fromText
        = SettingsStruct::fromSerializableMap(objectOf(R"({"SoundsIndividual":"{\"SuccessfulAttendance\":\"false\"}"})"));
    ASSERT_TRUE(fromText.SoundsIndividual);
    EXPECT_FALSE(fromText.soundsIndividual().successfulAttendance());
    EXPECT_TRUE(fromText.soundsIndividual().unsuccessfulAttendance());

    const SettingsStruct fromObject
        = SettingsStruct::fromSerializableMap(objectOf(R"({"SoundsIndividual":{"UnsuccessfulAttendance":"false"}})"));
    EXPECT_FALSE(fromObject.soundsIndividual().unsuccessfulAttendance());

    // A broken inner text leaves the field without a value; the rest is read.
    const SettingsStruct broken
        = SettingsStruct::fromSerializableMap(objectOf(R"({"SoundsIndividual":"{oops","PIN":"1111"})"));
    EXPECT_FALSE(broken.SoundsIndividual);
    EXPECT_EQ(broken.pin(), QStringLiteral("1111"));
}

TEST(DeserializeStructParam, ReadsObjectsTextsAndNull)
{
    EXPECT_FALSE(deserializeStructParam(QJsonValue()));
    EXPECT_FALSE(deserializeStructParam(QJsonValue(QJsonValue::Undefined)));
    EXPECT_EQ(
        deserializeStructParam(QJsonObject { { "a", "1" } }), std::optional<QJsonObject>(QJsonObject { { "a", "1" } }));
    EXPECT_EQ(deserializeStructParam(QStringLiteral(R"({"a":"1"})")),
        std::optional<QJsonObject>(QJsonObject { { "a", "1" } }));
    // The JSON text of no value is an empty record.
    EXPECT_EQ(deserializeStructParam(QStringLiteral("null")), std::optional<QJsonObject>(QJsonObject()));
    EXPECT_THROW(deserializeStructParam(QStringLiteral("[1]")), std::runtime_error);
    EXPECT_THROW(deserializeStructParam(QStringLiteral("{")), std::runtime_error);
    EXPECT_THROW(deserializeStructParam(QJsonValue(5)), std::runtime_error);
}

// ---- writing

TEST_F(SettingsRecords, AClearedPasswordLeavesOnlyTheUserName)
{
    LoginDetailsStruct l;
    l.Username = QStringLiteral("amy");
    l.Password = QStringLiteral("secret");
    l.Password.reset();
    EXPECT_EQ(l.toSerializableMap().keys(), (QList<QString> { "Username" }));
    EXPECT_EQ(l.serialize(), QByteArray(R"({"Username":"amy"})"));
    EXPECT_EQ(l.password(), QString());
}

TEST_F(SettingsRecords, PrintableTextsHideSecrets)
{
    LoginDetailsStruct l;
    l.Username = QStringLiteral("amy");
    l.Password = QStringLiteral("secret");
    EXPECT_FALSE(l.toString().contains(QStringLiteral("secret")));
    SettingsStruct s;
    s.PIN = QStringLiteral("9876");
    EXPECT_FALSE(s.toString().contains(QStringLiteral("9876")));
}

TEST_F(SettingsRecords, TagsTravelAsTheJsonTextOfTheList)
{
    LessonNameFiltersStruct f;
    f.Tags = QStringList { QStringLiteral("Medical Condition") };
    EXPECT_EQ(f.serialize(), QByteArray(R"({"Tags":"[\"Medical Condition\"]"})"));
    const LessonNameFiltersStruct back = LessonNameFiltersStruct::fromSerializableMap(objectOf(f.serialize()));
    ASSERT_TRUE(back.Tags);
    EXPECT_EQ(*back.Tags, QStringList { QStringLiteral("Medical Condition") });
    EXPECT_EQ(back, f);
}

TEST_F(SettingsRecords, AnEmptyTagListReadsAsNoValue)
{
    const LessonNameFiltersStruct f = LessonNameFiltersStruct::fromSerializableMap(QJsonObject { { "Tags", "[]" } });
    EXPECT_FALSE(f.Tags);
    EXPECT_TRUE(f.tags().isEmpty());
}

TEST_F(SettingsRecords, TheFirstStartTextsAreTheFixedOnes)
{
    EXPECT_EQ(SettingsStruct::firstStart().serialize(),
        QByteArray(R"({"PersonImage":"true","PIN":"4821","MessageDisplayTime":"3 seconds",)"
                   R"("SoundOptionsEnabled":"true","BiometricAuth":"false",)"
                   R"("SoundsIndividual":"{\"SuccessfulAttendance\":\"true\",\"UnsuccessfulAttendance\":\"true\"}"})"));
    EXPECT_EQ(SettingsStruct::firstStart().messageDisplayTime(), QStringLiteral("3 seconds"));
    EXPECT_FALSE(SettingsStruct::firstStart().biometricAuth());
    // "[]" reads as no value, so the stored filters carry no Tags key.
    EXPECT_EQ(LessonNameFiltersStruct::firstStart().serialize(),
        QByteArray(R"({"Student":"true","Prospect":"true","CancelledStudents":"true",)"
                   R"("SuspendedStudent":"true","MedicalCondition":"true","PhotoConsentGiven":"true",)"
                   R"("Overtraining":"true","PhotoConsentNotGiven":"true","FirstFailedPayment":"true",)"
                   R"("BirthdayToday":"true","PhotoConsent":"All"})"));
}

TEST_F(SettingsRecords, StoredRecordsRestoreEqual)
{
    SettingsStruct s = SettingsStruct::firstStart();
    s.ScreenAwake = true;
    s.updateSoundsIndividual([](SoundOptionsStruct &o) { o.UnsuccessfulAttendance = false; });
    EXPECT_EQ(SettingsStruct::fromSerializableMap(objectOf(s.serialize())), s);

    LessonNameFiltersStruct f = LessonNameFiltersStruct::firstStart();
    f.Overtraining = false;
    f.Tags = QStringList { "a", "b" };
    f.PhotoConsent = QStringLiteral("NoConsent");
    EXPECT_EQ(LessonNameFiltersStruct::fromSerializableMap(objectOf(f.serialize())), f);
}

TEST_F(SettingsRecords, UpdateSoundsIndividualStoresADefaultRecordFirst)
{
    SettingsStruct s;
    s.updateSoundsIndividual([](SoundOptionsStruct &o) { o.SuccessfulAttendance = false; });
    ASSERT_TRUE(s.SoundsIndividual);
    EXPECT_FALSE(s.soundsIndividual().successfulAttendance());
    EXPECT_TRUE(s.soundsIndividual().unsuccessfulAttendance());
    EXPECT_EQ(s.serialize(), QByteArray(R"({"SoundsIndividual":"{\"SuccessfulAttendance\":\"false\"}"})"));
}

// ---- equality and hash

TEST_F(SettingsRecords, RecordsCompareByTheirGetters)
{
    SettingsStruct empty;
    SettingsStruct explicitDefaults;
    explicitDefaults.PersonImage = true;
    explicitDefaults.PIN = QStringLiteral("4821");
    explicitDefaults.SoundsIndividual = SoundOptionsStruct();
    EXPECT_EQ(empty, explicitDefaults);
    EXPECT_EQ(qHash(empty), qHash(explicitDefaults));
    explicitDefaults.ScreenAwake = true;
    EXPECT_NE(empty, explicitDefaults);

    LessonNameFiltersStruct a, b;
    a.Tags = QStringList { "x", "y" };
    b.Tags = QStringList { "y", "x" };
    EXPECT_NE(a, b); // element by element
    b.Tags = QStringList { "x", "y" };
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    LoginDetailsStruct l1, l2;
    l2.Username = QString(QLatin1String(""));
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(qHash(l1), qHash(l2));
}

// ---- readers of JSON values

TEST(GetDataList, CastsEachElement)
{
    const QJsonArray mixed { 1, 2.0, 3 };
    EXPECT_EQ(getDataList(mixed, ListElement::Int),
        std::optional<QVariantList>(QVariantList { qint64(1), qint64(2), qint64(3) }));
    EXPECT_EQ(getDataList(mixed, ListElement::Double), std::optional<QVariantList>(QVariantList { 1.0, 2.0, 3.0 }));
    EXPECT_EQ(getDataList(QJsonArray { "a", "b" }, ListElement::String),
        std::optional<QVariantList>(QVariantList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(getDataList(QJsonArray {}, ListElement::Bool), std::optional<QVariantList>(QVariantList {}));
}

TEST(GetDataList, ANonListGivesNoValue)
{
    EXPECT_FALSE(getDataList(QJsonObject { { "a", 1 } }, ListElement::Int));
    EXPECT_FALSE(getDataList(QJsonValue(), ListElement::Int));
    EXPECT_FALSE(getDataList(QJsonValue(QStringLiteral("[1]")), ListElement::Int));
}

TEST(GetDataList, AnElementOfTheWrongTypeOrWithoutValueFails)
{
    EXPECT_THROW(getDataList(QJsonArray { 1, QJsonValue() }, ListElement::Int), std::runtime_error);
    EXPECT_THROW(getDataList(QJsonArray { 1.5 }, ListElement::Int), std::runtime_error);
    EXPECT_THROW(getDataList(QJsonArray { 1e300 }, ListElement::Int), std::runtime_error);
    EXPECT_THROW(getDataList(QJsonArray { "1" }, ListElement::Int), std::runtime_error);
    EXPECT_THROW(getDataList(QJsonArray { 1 }, ListElement::String), std::runtime_error);
}

TEST(GetStructList, BuildsTheObjectElementsOnly)
{
    const QJsonArray list { QJsonObject { { "Username", "a" } }, 5, QJsonObject { { "Username", "b" } } };
    const auto records = getStructList<LoginDetailsStruct>(list, &LoginDetailsStruct::fromSerializableMap);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2);
    EXPECT_EQ(records->at(1).username(), QStringLiteral("b"));
    EXPECT_FALSE(getStructList<LoginDetailsStruct>(QJsonObject {}, &LoginDetailsStruct::fromSerializableMap));
}

} // namespace
