#pragma once

#include "api/api_call_response.h"
#include "core/param_forms.h"

#include <QCoroTask>
#include <QString>

// POST "/api/Application/3/diagnostic": the database backup for support.
// A support code or user name holding CR, LF or NUL is refused (status -1, nothing sent).
class ApiPostDiagnosticsCall
{
public:
    static QCoro::Task<ApiCallResponse> call(
        QString supportCode, qint64 schoolId, FFUploadedFile file, QString token, QString userName);
};

// PUT "/api/person/{id}/photo"; on 2xx the updated person record.
class ApiPhotoCall
{
public:
    static QCoro::Task<ApiCallResponse> call(qint64 schoolId, FFUploadedFile file, qint64 personId, QString token);
};
