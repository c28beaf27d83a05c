#pragma once

#include <QtGlobal>

// What the database workers of this process have done since it started, for
// a benchmark to count the trips an action takes to the worker: the jobs
// posted, and the answers handed back on the posting thread's event loop
// (each resumes the code that awaited it).
quint64 databaseJobsPosted();
quint64 databaseAnswersResumed();
