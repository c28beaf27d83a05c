#include "ui/pages/people/editable_student_photo_model.h"

#include "api/add_api_person.h"
#include "api/endpoints/multipart_calls.h"
#include "core/app_state.h"
#include "ui/ui_logging.h"

#include <QJsonObject>
#include <QUrl>
#include <exception>

namespace {
// An address a picture can be loaded from (as the network image reads it):
// http or https, with a host.
bool isPhotoAddress(const ApiField<QString> &address)
{
    if (!address.has())
        return false;
    const QUrl url(address());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
} // namespace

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
    // The photo's address is what the upload is for: without one, the picked
    // picture would show now and be gone when the page opens again.
    if (!person || !isPhotoAddress(person->portraitImageUrl)) {
        qCWarning(lcUi).noquote() << QStringLiteral(
            "The photo upload's answer holds no photo address; nothing stored.");
        return { Kind::withoutPhoto, std::nullopt };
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
