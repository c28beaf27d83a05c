#pragma once

#include <QEasingCurve>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <optional>

class QAbstractAnimation;
class QObject;
class QParallelAnimationGroup;
class QWidget;

enum class AnimationTrigger { onPageLoad, onActionTrigger };

// One visual effect of an animation.
struct AnimationEffect
{
    enum class Kind { fade, move };
    Kind kind = Kind::fade;
    int delayMs = 0;
    int durationMs = 600;
    QEasingCurve curve = QEasingCurve::InOutQuad;
    double beginOpacity = 0.0, endOpacity = 1.0; // fade
    QPoint beginOffset{}, endOffset{};             // move, relative to the view's place

    static AnimationEffect fade(int durationMs, double begin = 0.0, double end = 1.0, int delayMs = 0);
    static AnimationEffect move(int durationMs, QPoint begin, QPoint end = {}, int delayMs = 0);
};

// A descriptor of one animation: its trigger, its effects (built on first use
// and kept), whether it loops, and for action-triggered ones its controller.
struct AnimationInfo
{
    AnimationTrigger trigger = AnimationTrigger::onPageLoad;
    std::function<QList<AnimationEffect>()> effectsBuilder;
    bool loop = false;
    // Set by createAnimation; owned by the screen that set it up.
    QPointer<QParallelAnimationGroup> controller;

    const QList<AnimationEffect> &effects();

private:
    std::optional<QList<AnimationEffect>> m_effects;
};

// Gives `info` a new controller owned by `owner` (the screen).
void createAnimation(AnimationInfo &info, QObject *owner);
void setupAnimations(const QList<AnimationInfo *> &infos, QObject *owner);

// Plays `info`'s effects on `view` when it is first shown; a looping one
// repeats from its start without end. Returns the view.
QWidget *animateOnPageLoad(QWidget *view, AnimationInfo &info);
// Binds `info`'s effects on `view` to `info.controller`, which does not start
// by itself (a page calls controller->start()). Returns the view.
QWidget *animateOnActionTrigger(QWidget *view, AnimationInfo &info);
