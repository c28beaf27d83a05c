#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <functional>

class QSoundEffect;

enum class ResultSound { success, failure };

// The application's own result sounds (16-bit PCM WAV, embedded).
QUrl resultSoundUrl(ResultSound sound);

// Whether the settings let this sound play: the switch for all sounds and the
// sound's own switch (unset switches count as on).
bool resultSoundEnabled(ResultSound sound);

// Tests watch which sounds start; an empty function stops watching.
void setResultSoundObserver(std::function<void(ResultSound)> observer);

// The success sound on the one player of the process (loaded once): a new
// call restarts it from the beginning. Never blocks and never fails towards
// its caller; with no audio device nothing is heard.
QCoro::Task<void> playSuccessSound();

// The failure sound of one failure sheet. Its player is made on first play;
// when the sheet goes, the player is kept until the sound has finished.
class FailureSoundPlayer : public QObject
{
    Q_OBJECT

public:
    explicit FailureSoundPlayer(QObject *parent = nullptr);
    ~FailureSoundPlayer() override;

    void play();
    bool hasPlayer() const { return m_player != nullptr; }

private:
    QSoundEffect *m_player = nullptr;
};
