#include "ui/components/result_sounds.h"

#include "core/app_scope.h"
#include "core/app_state.h"
#include "ui/media/media_module.h"
#include "ui/ui_logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace {
void notify(ResultSound sound)
{
    emit ResultSoundNotifier::instance().started(sound);
}

// The longest any result sound lasts, and then some: a player without an
// audio device reports "playing" for good, so it is not waited for longer.
constexpr int kLongestSoundMs = 5000;

// Qt's shared sample cache, destroyed at the process's end, waits for its
// loader thread under a lock that thread needs: a sound still loading then
// hangs the process for good. So the application's end waits (briefly) until
// no player is loading.
constexpr int kLongestLoadMs = 1000;

QList<QPointer<QObject>> &players()
{
    static QList<QPointer<QObject>> list;
    return list;
}

bool anyLoading()
{
    for (const QPointer<QObject> &p : players())
        if (p && media_module::soundLoading(p))
            return true;
    return false;
}

// A sound effect of the media module; null without it (then nothing is heard).
QObject *newPlayer(QObject *parent)
{
    static const bool registered = [] {
        AppScope::atEnd([] {
            QElapsedTimer waited;
            waited.start();
            while (anyLoading() && waited.elapsed() < kLongestLoadMs)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        });
        return true;
    }();
    Q_UNUSED(registered);
    QObject *player = media_module::newSound(parent);
    players().removeAll(QPointer<QObject>());
    if (player)
        players().append(player);
    return player;
}
}

QUrl resultSoundUrl(ResultSound sound)
{
    return QUrl(sound == ResultSound::success ? QStringLiteral("qrc:/sounds/success.wav")
                                              : QStringLiteral("qrc:/sounds/failure.wav"));
}

bool resultSoundEnabled(ResultSound sound)
{
    const SettingsStruct &s = FFAppState::instance().Settings();
    if (!s.soundOptionsEnabled())
        return false;
    const SoundOptionsStruct individual = s.soundsIndividual();
    return sound == ResultSound::success ? individual.successfulAttendance() : individual.unsuccessfulAttendance();
}

ResultSoundNotifier &ResultSoundNotifier::instance()
{
    static ResultSoundNotifier notifier;
    return notifier;
}

QCoro::Task<void> playSuccessSound()
{
    try {
        static QPointer<QObject> player;
        if (!player) {
            // Owned by the application's scope, so it goes before the application does.
            player = newPlayer(AppScope::object());
        }
        // Loaded once: later plays restart it.
        media_module::playSound(player, resultSoundUrl(ResultSound::success), false);
        notify(ResultSound::success);
    } catch (const std::exception &e) {
        qCDebug(lcUi).noquote() << QStringLiteral("Error playing success sound: ") + QString::fromUtf8(e.what());
    }
    co_return;
}

ResultSoundPlayer::ResultSoundPlayer(ResultSound sound, QObject *parent)
    : QObject(parent)
    , m_sound(sound)
{
}

FailureSoundPlayer::FailureSoundPlayer(QObject *parent)
    : ResultSoundPlayer(ResultSound::failure, parent)
{
}

ResultSoundPlayer::~ResultSoundPlayer()
{
    if (!m_player)
        return;
    QObject *scope = AppScope::object();
    if (!scope) {
        // The application is ending: the player goes with this object while
        // the application still exists; after it, it is left to the process's
        // end (a player destroyed then waits for ever on its loader thread).
        if (!QCoreApplication::instance())
            m_player->setParent(nullptr);
        return;
    }
    // Let the sound finish: the player outlives the sheet until it stops.
    QObject *p = m_player;
    p->setParent(scope);
    if (!media_module::soundPlaying(p)) {
        p->deleteLater();
        return;
    }
    QPointer<QObject> guard(p);
    media_module::onPlayingChanged(p, p, [p] {
        if (!media_module::soundPlaying(p))
            p->deleteLater();
    });
    QTimer::singleShot(kLongestSoundMs, p, [guard] {
        if (guard)
            guard->deleteLater();
    });
}

void ResultSoundPlayer::play()
{
    if (!m_player)
        m_player = newPlayer(this);
    // Loaded anew each time; a sound that is still loading starts once loaded.
    media_module::playSound(m_player, resultSoundUrl(m_sound), true);
    notify(m_sound);
}
