/*
 * Runs the staff PIN lock and the PIN change as coroutines over PinPadWidget pages. navBioPin
 * opens a Verify pad for the stored PIN. Where biometrics are offered, it also starts an
 * operating-system authentication at once, and again on each fingerprint-key press. The pad's
 * unlocked signal and a successful authentication both lead to AfterAuthenticated, which closes
 * every pad over the window and rebuilds the route stack. navSetPin chains a Verify pad for the
 * old PIN to a Create pad and stores the new PIN, rechecking its QPointers after each suspension
 * because the widgets may be destroyed meanwhile.
 */
#include "ui/lock/staff_lock.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/error_reporting.h"
#include "platform/biometric.h"
#include "ui/lock/pin_attempt_limit.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/ui_logging.h"

#include <QCoroSignal>
#include <QDebug>
#include <QPointer>
#include <memory>

namespace {
struct Capability
{
    bool supported = false;
    bool biometrics = false;
};

// Asks the two questions in order; an exception from either is reported and turns both flags
// false, so the pad then opens without the biometric key.
QCoro::Task<Capability> checkCapability(LocalAuthenticator &authenticator)
{
    Capability c;
    try {
        c.supported = co_await authenticator.isDeviceSupported();
        c.biometrics = co_await authenticator.canCheckBiometrics();
    } catch (...) {
        ErrorReport report = reportFromCurrentException({ QStringLiteral("Biometric") }, QStringLiteral("navBioPin"));
        qCWarning(lcUi).noquote() << QStringLiteral("Biometric check failed: ") + report.message;
        reportError(report);
        c = {};
    }
    co_return c;
}

// Waits until the page has closed (at once when it already has).
QCoro::Task<void> untilFinished(QPointer<PinPadWidget> pad)
{
    if (pad && !pad->isFinished())
        co_await untilSignalOrGone(pad.data(), &PinPadWidget::finished);
}
}

void AfterAuthenticated(QWidget *context)
{
    // Runs before any early return, so the attempt limit hears of the acceptance even when no
    // router is found.
    PinAttemptLimit::shared().accepted();
    // Every pad is laid over the window as a direct child of it, so this closes the Verify page
    // and any Create page alike; a null context closes nothing.
    QWidget *window = context ? context->window() : nullptr;
    if (window) {
        for (PinPadWidget *pad : window->findChildren<PinPadWidget *>(Qt::FindDirectChildrenOnly))
            pad->finish();
    }
    FFRouter *router = FFRouter::of(context);
    if (!router) {
        qCWarning(lcUi) << "No router to return to after the staff lock";
        return;
    }
    // Pops down to the first route, so after the push the stack holds two: the first route and a
    // fresh Home.
    while (router->depth() > 1)
        router->pop();
    router->push(QStringLiteral("Home"));
}

// The authentication of one lock page: once the page has closed (the PIN
// or another authentication got there first) a success changes nothing.
static QCoro::Task<bool> authenticateAndUnlock(
    QPointer<QWidget> ctx, QPointer<PinPadWidget> pad, bool guarded, std::shared_ptr<LocalAuthenticator> authenticator)
{
    // Captured by reference and evaluated again after each suspension, since the QPointers turn
    // null once their widgets are destroyed; unguarded calls look only at the context.
    const auto stillOpen = [&] { return ctx && (!guarded || (pad && !pad->isFinished())); };
    if (!stillOpen())
        co_return false;
    bool ok = false;
    try {
        ok = co_await authenticator->authenticate(QStringLiteral("Please authenticate"));
        if (ok && stillOpen())
            co_await authenticator->stopAuthentication();
    } catch (...) {
        // A failed authentication leaves the PIN lock open.
        reportError(reportFromCurrentException({ QStringLiteral("Biometric") }, QStringLiteral("localAuthentication")));
        co_return false;
    }
    // A success that arrives after the pad finished, e.g. because the PIN was typed first, returns
    // false and does not run AfterAuthenticated a second time.
    if (!ok || !stillOpen())
        co_return false;
    AfterAuthenticated(ctx);
    co_return true;
}

QCoro::Task<bool> localAuthentication(QWidget *context, LocalAuthenticator &authenticator)
{
    // Not owned here: the caller keeps the authenticator alive for the call.
    std::shared_ptr<LocalAuthenticator> borrowed(&authenticator, [](LocalAuthenticator *) {});
    // An empty pad pointer with guarded false means no page decides; only the context must still
    // exist.
    co_return co_await authenticateAndUnlock(QPointer<QWidget>(context), {}, false, borrowed);
}

QCoro::Task<void> navBioPin(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    const QString pin = FFAppState::instance().Settings().pin();
    std::shared_ptr<LocalAuthenticator> authenticator = makeLocalAuthenticator();
    const Capability cap = co_await checkCapability(*authenticator);
    if (!ctx)
        co_return;
    const bool offerBiometrics = cap.supported && cap.biometrics && FFAppState::instance().Settings().biometricAuth();

    QPointer<PinPadWidget> pad = PinPadWidget::openVerify(ctx, QStringLiteral("Enter app PIN"), pin, offerBiometrics);
    // The pad is the receiver, so this handler is dropped when the pad is destroyed.
    QObject::connect(pad, &PinPadWidget::unlocked, pad, [ctx] {
        if (ctx)
            AfterAuthenticated(ctx);
    });
    if (offerBiometrics) {
        // Both the opening and the fingerprint key start an authentication;
        // whichever succeeds first unlocks, and a later one finds the page gone.
        auto start = [ctx, pad, authenticator] {
            if (ctx && pad && !pad->isFinished())
                fireAndForget(
                    [](QPointer<QWidget> c, QPointer<PinPadWidget> p,
                        std::shared_ptr<LocalAuthenticator> a) -> QCoro::Task<void> {
                        co_await authenticateAndUnlock(c, p, true, a);
                    }(ctx, pad, authenticator),
                    QStringLiteral("localAuthentication"));
        };
        QObject::connect(pad, &PinPadWidget::biometricRequested, pad, start);
        // The first authentication starts as soon as the page opens, without waiting for a press
        // of the key.
        start();
    }
    co_await untilFinished(pad);
}

QCoro::Task<void> navSetPin(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    if (!ctx)
        co_return;
    const QString current = FFAppState::instance().Settings().pin();
    QPointer<PinPadWidget> lock = PinPadWidget::openVerify(ctx, QStringLiteral("Enter old app PIN"), current, false);
    // The old PIN only leads on to the creation page: resetEntry leaves the Verify page up, so the
    // later wait still runs until that page finishes.
    QObject::connect(lock, &PinPadWidget::unlocked, lock, [ctx, lock] {
        if (!ctx || !lock)
            return;
        lock->resetEntry();
        QPointer<PinPadWidget> create = PinPadWidget::openCreate(
            ctx, QStringLiteral("Set new app PIN"), QStringLiteral("Please confirm new app PIN"), 4);
        // Only a matching second entry stores the PIN; both pages are then finished, which ends
        // the wait on the lock below.
        QObject::connect(create, &PinPadWidget::pinCreated, create, [lock, create](const QString &pin) {
            FFAppState::instance().updateSettingsStruct([&pin](SettingsStruct &s) { s.PIN = pin; });
            if (create)
                create->finish();
            if (lock)
                lock->finish();
        });
    });
    co_await untilFinished(lock);
    // A creation screen still open (its lock was cancelled meanwhile) goes too.
    if (ctx)
        for (PinPadWidget *pad : ctx->window()->findChildren<PinPadWidget *>(Qt::FindDirectChildrenOnly))
            if (pad->mode() == PinPadWidget::Mode::Create)
                pad->finish();
}
