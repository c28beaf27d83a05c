#include "ui/pages/people/editable_student_photo_model.h"

#include "api/add_api_person.h"
#include "api/endpoints/multipart_calls.h"
#include "core/app_state.h"
#include "ui/ui_logging.h"

#include <QJsonObject>
#include <exception>

QCoro::Task<ApiCallResponse> EditableStudentPhotoModel::upload(qint64 clientId, FFUploadedFile file, qint64 personId)
{
    return ApiPhotoCall::call(clientId, file, personId, FFAppState::instance().token());
}

EditableStudentPhotoModel::Answer EditableStudentPhotoModel::readAnswer(
    const ApiCallResponse &response, qint64 personId)
{
    using Kind = Answer::Kind;
    if (!response.succeeded())
        return {};
    // Not a person record: nothing to store, and the old picture stays.
    if (!response.jsonBody || !response.jsonBody->isObject()) {
        qCWarning(lcUi).noquote() << QStringLiteral("The photo upload's answer is no person record; nothing stored.");
        return { Kind::notAPerson, std::nullopt };
    }
    const QJsonValue id = response.jsonBody->toObject().value(QLatin1String("personId"));
    if (!id.isDouble() || id.toInteger(-1) != personId || double(id.toInteger()) != id.toDouble()) {
        qCWarning(lcUi).noquote() << QStringLiteral(
            "The photo upload's answer is not this person's record; nothing stored.");
        return { Kind::otherPerson, std::nullopt };
    }
    // The fields it carries are stored, the others stay as they are; one of
    // the wrong type makes it no record of this person at all.
    std::optional<ApiPersonStruct> person;
    try {
        person = ApiPersonStruct::maybeFromMap(*response.jsonBody);
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("The photo upload's answer is not a person record (")
                + QString::fromUtf8(e.what()) + QStringLiteral("); nothing stored.");
        return { Kind::incomplete, std::nullopt };
    }
    return { Kind::person, std::move(person) };
}

QCoro::Task<bool> EditableStudentPhotoModel::storePerson(ApiPersonStruct person)
{
    try {
        auto storing = addApiPerson(person);
        co_await storing;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Storing the person after the photo upload failed: ")
                + QString::fromUtf8(e.what());
        co_return false;
    }
    co_return true;
}
