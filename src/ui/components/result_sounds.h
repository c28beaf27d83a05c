#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>

enum class ResultSound { success, failure };

// The application's own result sounds (16-bit PCM WAV, embedded).
QUrl resultSoundUrl(ResultSound sound);

// Whether the settings let this sound play: the switch for all sounds and the
// sound's own switch (unset switches count as on).
bool resultSoundEnabled(ResultSound sound);

// Tells of each result sound as it starts (whether or not a device plays it).
class ResultSoundNotifier : public QObject
{
    Q_OBJECT

public:
    static ResultSoundNotifier &instance();

signals:
    void started(ResultSound sound);
};

// The success sound on the one player of the process (loaded once): a new
// call restarts it from the beginning. Never blocks and never fails towards
// its caller; with no audio device nothing is heard.
QCoro::Task<void> playSuccessSound();

// One sound on a player of its own, made on first play; a new play stops it
// and starts again from the beginning. When its owner goes, the player is
// kept until the sound has finished.
class ResultSoundPlayer : public QObject
{
    Q_OBJECT

public:
    explicit ResultSoundPlayer(ResultSound sound, QObject *parent = nullptr);
    ~ResultSoundPlayer() override;

    void play();
    bool hasPlayer() const { return m_player != nullptr; }
    ResultSound sound() const { return m_sound; }

private:
    ResultSound m_sound;
    QObject *m_player = nullptr; // a sound effect of the media module
};

// The failure sound of one failure sheet.
class FailureSoundPlayer : public ResultSoundPlayer
{
    Q_OBJECT

public:
    explicit FailureSoundPlayer(QObject *parent = nullptr);
};
