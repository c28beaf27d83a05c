/*
 * Typed rows of the kiosk's check-in reads: a profile's sessions, the month and day pickers,
 * profile choice, barcode lookup, the package allowance checks and the school, location and
 * setting lookups. Each class takes SqliteRow's constructor and adds only named column readers;
 * the two package classes add none and GetClientsRow only the name, so their other columns are
 * read through SqliteRow itself.
 */
#pragma once

#include "core/sqlite_row.h"
#include "db/queries/row_accessors.h"

#include <QString>
#include <optional>

// Rows of the kiosk's check-in queries. Non-null accessors throw on NULL or
// a value of another type; nullable ones give nullopt for NULL.

class QryProfileRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 sessionId() const { return requireInt(*this, QStringLiteral("SessionId")); }
    QString sessionName() const { return requireText(*this, QStringLiteral("SessionName")); }
    std::optional<QString> sessionTime() const { return textValue(QStringLiteral("SessionTime")); }
    qint64 bookingCondition() const { return requireInt(*this, QStringLiteral("BookingCondition")); }
    // IsFull and IsRegistered are required integers; a NULL in either throws rather than reading
    // as zero.
    qint64 isFull() const { return requireInt(*this, QStringLiteral("IsFull")); }
    qint64 isRegistered() const { return requireInt(*this, QStringLiteral("IsRegistered")); }
};

class QryMonthPageRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 monthNo() const { return requireInt(*this, QStringLiteral("MonthNo")); }
    QString monthName() const { return requireText(*this, QStringLiteral("MonthName")); }
    // Note the opposite senses: months carry IsDisabled, days IsEnabled.
    qint64 isDisabled() const { return requireInt(*this, QStringLiteral("IsDisabled")); }
};

class QryDayPageRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // Read under the lower-case column name day, unlike every other column here.
    qint64 day() const { return requireInt(*this, QStringLiteral("day")); }
    qint64 isEnabled() const { return requireInt(*this, QStringLiteral("IsEnabled")); }
};

class QrySelectProfileRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 personId() const { return requireInt(*this, QStringLiteral("PersonId")); }
    // Name is nullable here, while QryScanBarcodeRow's Name is required and throws on NULL.
    std::optional<QString> name() const { return textValue(QStringLiteral("Name")); }
    std::optional<QString> imageUrl() const { return textValue(QStringLiteral("ImageUrl")); }
    qint64 isProspect() const { return requireInt(*this, QStringLiteral("IsProspect")); }
};

class QryScanBarcodeRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 personId() const { return requireInt(*this, QStringLiteral("PersonId")); }
    std::optional<QString> imageUrl() const { return textValue(QStringLiteral("ImageUrl")); }
    QString name() const { return requireText(*this, QStringLiteral("Name")); }
    qint64 isProspect() const { return requireInt(*this, QStringLiteral("IsProspect")); }
};

// Callers read Availability from data() as a nullable integer.
class PackagesLogicSessionAllowedRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
};

// No readers of its own: like the session check, its columns are read through SqliteRow.
class PackagesLogicNonSessionAllowedRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
};

// Callers read ClientId and AllowOvertraining from data().
class GetClientsRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // Only the name has a reader; a NULL name throws.
    QString clientName() const { return requireText(*this, QStringLiteral("ClientName")); }
};

class GetSessionLocationsRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 locationId() const { return requireInt(*this, QStringLiteral("LocationId")); }
    // Both id and name are required; a location with a NULL name makes the read throw.
    QString locationName() const { return requireText(*this, QStringLiteral("LocationName")); }
};

class QryQRCodeRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    QString locationName() const { return requireText(*this, QStringLiteral("LocationName")); }
};

class QrySchoolSelectRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 clientId() const { return requireInt(*this, QStringLiteral("ClientId")); }
    QString clientName() const { return requireText(*this, QStringLiteral("ClientName")); }
    // The logo link may be NULL; the id and name may not.
    std::optional<QString> companyLogoUrl() const { return textValue(QStringLiteral("CompanyLogoUrl")); }
};

class GetAppSettingRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // A stored NULL gives nullopt rather than an empty text.
    std::optional<QString> settingValue() const { return textValue(QStringLiteral("SettingValue")); }
};
