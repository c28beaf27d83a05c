/*
 * Lists every route the application's router knows, each with a label for test names and the query
 * parameters its page needs to show real content over the fixture's seeded school. Tests take
 * everyPage() as gtest parameters, and PrintTo lets a failure name the page by its label. The
 * shared parameter sets and the vector are function-local statics built on the first call, and the
 * vector is returned by reference, so every caller sees the same list.
 */
#pragma once

#include "pages_fixture.h"

#include <ostream>
#include <vector>

// A route as the pages' tests open it (above "Home", PagesFixture::open), with
// the parameters its page needs to show what it is for over the fixture's school.
struct PageOpening
{
    // The part of the test name for this case; PrintTo writes only this, so two cases with the
    // same label would print alike.
    const char *label;
    QString route; // "_initialize": the first route, shown at "/"
    FFQueryParams params;
};

// Lets gtest print a case by its label instead of dumping the struct's bytes.
inline void PrintTo(const PageOpening &p, std::ostream *os)
{
    *os << p.label;
}

// Every route of the application's table, once (appRouteNames checks it).
inline const std::vector<PageOpening> &everyPage()
{
    // Parameters for a session page about session 5 today, matching the Juniors session the
    // fixture seeds at 09:00 - 10:00 for school 1.
    static const FFQueryParams session { { "sessionId", "5" }, { "sessionDate", PagesFixture::kToday },
        { "sessionName", "Juniors" }, { "clientId", "1" }, { "sessionTime", "09:00 - 10:00" } };
    // Picker pages as reached from barcode scanning, at location 1.
    static const FFQueryParams picker { { "originalPage", "BarcodeScan" }, { "locationId", "1" } };
    // A function-local static is initialised once, on the first call, and thread-safely, so
    // references handed to tests stay valid for the whole run.
    static const std::vector<PageOpening> pages {
        { "Initialize", "_initialize", {} },
        { "Login", "Login", {} },
        { "Home", "Home", {} },
        { "Wait", "Wait", {} },
        { "SchoolSelect", "SchoolSelect", {} },
        { "SettingsMain", "SettingsMain", {} },
        { "SoundOptions", "SoundOptions", {} },
        { "MessageDisplayTime", "MessageDisplayTime", {} },
        { "About", "About", {} },
        { "SelfCheckInModes", "SelfCheckInModes", { { "hasLessons", "true" } } },
        { "MonthPage", "MonthPage", picker },
        { "DayPage", "DayPage", picker },
        { "SelectProfile", "SelectProfile", picker },
        { "SuccessRegistration", "SuccessRegistration", {} },
        { "FailedRegistration", "FailedRegistration", {} },
        { "QRCodeLocation", "QRCodeLocation", { { "hasLessons", "true" } } },
        { "QRCode", "QRCode", { { "locationId", "1" } } },
        { "ScanModeV2", "ScanModeV2", { { "locationId", "0" } } },
        { "Profile", "Profile",
            { { "studentId", "1" }, { "studentFullName", "Ann Lee" }, { "previousPage", "BarcodeScan" },
                { "locationId", "1" }, { "isProspect", "false" } } },
        { "BarcodeScan", "BarcodeScan", { { "locationId", "0" } } },
        { "SessionSelect", "SessionSelect", {} },
        { "AdminAttendance", "AdminAttendance",
            [] {
                // The register works on a copy, so the extra session type and booking flag never
                // reach the shared static that CrossTraining also uses.
                FFQueryParams p = session;
                p << FFQueryParams { { "sessionType", "2" }, { "bookingEnabled", "true" } };
                return p;
            }() },
        { "LessonNote", "LessonNote", { { "sessionId", "5" } } },
        { "CrossTraining", "CrossTraining", session },
        { "StudentNote", "StudentNote", { { "personId", "1" }, { "fullName", "Ann Lee" }, { "clientId", "1" } } },
        { "AppointmentList", "AppointmentList", { { "showDate", "2026-03-12T12:00:00.000" } } },
        { "ProspectDetails", "ProspectDetails", { { "personId", "2" }, { "clientId", "1" } } },
        { "PersonDetails", "PersonDetails", { { "personId", "1" }, { "clientId", "1" } } },
        { "CreateNewPerson", "CreateNewPerson", { { "currentClientId", "1" } } },
        { "Notification", "Notification", {} },
        { "Message", "Message", {} },
        { "Conversation", "Conversation", {} },
        { "Sync", "Sync", {} },
        { "DiagnosticsPage", "DiagnosticsPage", {} },
        { "DevUtilsPage", "DevUtilsPage", {} },
    };
    return pages;
}
