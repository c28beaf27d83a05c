#include "api/api_worker.h"

#include <QThreadPool>

namespace {

// One thread: answers are decoded one after another, so at most one large
// answer is being worked on at a time. At exit it finishes its job first.
class Pool : public QThreadPool
{
public:
    Pool()
    {
        setObjectName(QStringLiteral("ApiWorker"));
        setMaxThreadCount(1);
    }
};

Q_GLOBAL_STATIC(Pool, g_pool)

} // namespace

namespace api_worker {

QThreadPool &pool()
{
    return *g_pool;
}

} // namespace api_worker
