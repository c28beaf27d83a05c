#pragma once

#include "api/api_call_response.h"
#include "api/records/api_records.h"
#include "core/param_forms.h"
#include "ui/media/media_picker.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <memory>
#include <optional>

// The photo's state and the steps of a change: the upload, the reading of the
// server's answer and the storing of the person it returns.
class EditableStudentPhotoModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;

    std::optional<FFUploadedFile> shownFile; // shown after a successful upload
    std::optional<FFUploadedFile> pickedFile; // the last pick; none after a cancelled one
    std::optional<ApiCallResponse> photoResponse;
    // Where a tap picks the new photo from.
    std::shared_ptr<MediaPicker> mediaPicker = MediaPicker::system();

    // What the server's answer to an upload says.
    struct Answer
    {
        enum class Kind { failed, notAPerson, otherPerson, incomplete, withoutPhoto, person } kind = Kind::failed;
        std::optional<ApiPersonStruct> person; // with `person`
    };

    // Puts the photo on the server for the person, with the signed-in token.
    static QCoro::Task<ApiCallResponse> upload(qint64 clientId, FFUploadedFile file, qint64 personId);
    // A failed request; an answer that is no person record (printed); a
    // record without this person's id (printed: the server did not take the
    // photo for this person, and storing it would put another person's record
    // over person 0); this person's record with a field of the wrong type
    // (printed: the upload counts as failed); this person's record without a
    // photo address a picture can be loaded from (printed: it tells nothing
    // of the photo, so the upload counts as failed); or this person's record,
    // whose fields are stored where it carries them.
    static Answer readAnswer(const ApiCallResponse &response, qint64 personId);
    // Stores the returned person with its barcodes; false when that failed (printed).
    static QCoro::Task<bool> storePerson(ApiPersonStruct person);
};
