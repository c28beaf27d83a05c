/*
 * Turns effect descriptions into Qt animation groups. Each effect becomes its own sequential
 * group: an optional pause, then one property animation. These sequential groups run side by side
 * in a parallel group, so every effect keeps its own delay. Page-load animations start at once if
 * the view is visible, otherwise on its first Show event. Action-trigger animations are added to
 * the group held in info.controller, which is created if missing and is not started here.
 */
#include "ui/tessel/animations.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QWidget>

AnimationEffect AnimationEffect::fade(int durationMs, double begin, double end, int delayMs)
{
    AnimationEffect e;
    e.kind = Kind::fade;
    e.durationMs = durationMs;
    e.beginOpacity = begin;
    e.endOpacity = end;
    e.delayMs = delayMs;
    return e;
}

AnimationEffect AnimationEffect::move(int durationMs, QPoint begin, QPoint end, int delayMs)
{
    AnimationEffect e;
    e.kind = Kind::move;
    e.durationMs = durationMs;
    e.beginOffset = begin;
    e.endOffset = end;
    e.delayMs = delayMs;
    return e;
}

const QList<AnimationEffect> &AnimationInfo::effects()
{
    // The builder runs at most once per AnimationInfo. Without a builder, an empty list is cached
    // and returned from then on.
    if (!m_effects)
        m_effects = effectsBuilder ? effectsBuilder() : QList<AnimationEffect>{};
    return *m_effects;
}

void createAnimation(AnimationInfo &info, QObject *owner)
{
    // Each call assigns a new, empty group owned by owner.
    info.controller = new QParallelAnimationGroup(owner);
}

void setupAnimations(const QList<AnimationInfo *> &infos, QObject *owner)
{
    for (AnimationInfo *info : infos)
        createAnimation(*info, owner);
}

namespace {
// Adds the effects on `view` to `group`.
void addEffects(QParallelAnimationGroup *group, QWidget *view, const QList<AnimationEffect> &effects)
{
    for (const AnimationEffect &e : effects) {
        auto *seq = new QSequentialAnimationGroup(group);
        if (e.delayMs > 0)
            seq->addPause(e.delayMs);
        QPropertyAnimation *anim = nullptr;
        if (e.kind == AnimationEffect::Kind::fade) {
            // An opacity effect already on the view is reused, so several fades drive the same
            // effect.
            auto *opacity = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
            if (!opacity) {
                opacity = new QGraphicsOpacityEffect(view);
                view->setGraphicsEffect(opacity);
            }
            // The begin opacity is applied immediately, so the view shows it during any delay
            // before the fade starts.
            opacity->setOpacity(e.beginOpacity);
            anim = new QPropertyAnimation(opacity, "opacity", seq);
            anim->setStartValue(e.beginOpacity);
            anim->setEndValue(e.endOpacity);
        } else {
            // The place is taken when the animation starts, after layout.
            anim = new QPropertyAnimation(view, "pos", seq);
            QObject::connect(group, &QAbstractAnimation::stateChanged, anim,
                             [anim, view, e](QAbstractAnimation::State now, QAbstractAnimation::State before) {
                                 // The home position is read only the first time and stored in
                                 // tesselHomePos. Later starts therefore begin from the same place
                                 // rather than from where a previous move left the view. Example:
                                 // home (100, 50), begin offset (0, 20) and end offset (0, 0)
                                 // animate from (100, 70) to (100, 50).
                                 if (now == QAbstractAnimation::Running && before == QAbstractAnimation::Stopped) {
                                     const QPoint home = view->property("tesselHomePos").isValid()
                                                             ? view->property("tesselHomePos").toPoint()
                                                             : view->pos();
                                     view->setProperty("tesselHomePos", home);
                                     anim->setStartValue(home + e.beginOffset);
                                     anim->setEndValue(home + e.endOffset);
                                 }
                             });
        }
        anim->setDuration(e.durationMs);
        anim->setEasingCurve(e.curve);
        seq->addAnimation(anim);
        group->addAnimation(seq);
    }
}

class ShowTrigger : public QObject
{
public:
    // The trigger is parented to the view and filters that view's events.
    ShowTrigger(QWidget *view, QAbstractAnimation *anim) : QObject(view), m_anim(anim) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The guarded pointer skips the start if the group was already deleted. The filter returns
        // false, so the Show event is still delivered. The trigger removes itself after the first
        // Show.
        if (event->type() == QEvent::Show && m_anim) {
            watched->removeEventFilter(this);
            m_anim->start();
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QAbstractAnimation> m_anim;
};
}

QWidget *animateOnPageLoad(QWidget *view, AnimationInfo &info)
{
    auto *group = new QParallelAnimationGroup(view);
    addEffects(group, view, info.effects());
    // A loop count of -1 makes Qt repeat the group until it is stopped.
    group->setLoopCount(info.loop ? -1 : 1);
    if (view->isVisible())
        group->start();
    else
        new ShowTrigger(view, group);
    return view;
}

QWidget *animateOnActionTrigger(QWidget *view, AnimationInfo &info)
{
    if (!info.controller)
        createAnimation(info, view);
    addEffects(info.controller, view, info.effects());
    info.controller->setLoopCount(info.loop ? -1 : 1);
    return view;
}
