#pragma once

#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/scan_pages.h"
#include "ui/tessel/nav/ff_router.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

// The codes the scanner page looks up, in order, as the kiosk shows them:
// each lookup opens "Profile" from the page or answers with its alert, and
// the code is what the page's field held then. Read from the router's moves,
// the field's text and the alerts that come up; nothing in the product.
class ScanLookups : public QObject
{
public:
    explicit ScanLookups(FFRouter *router)
        : m_router(router)
    {
        QObject::connect(router, &FFRouter::locationChanged, this, [this] { pageChanged(); });
        QCoreApplication::instance()->installEventFilter(this);
        pageChanged();
    }

    const QStringList &codes() const { return m_codes; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *alert = event->type() == QEvent::Show ? qobject_cast<KioskAlert *>(watched) : nullptr;
        if (alert && m_scanPage && alert->window() == m_router->window() && answersALookup(alert->title()))
            m_codes.append(m_scanPage->codeField()->text());
        return false;
    }

private:
    static bool answersALookup(const QString &title)
    {
        return title == QLatin1String("Barcode not found") || title == QLatin1String("Barcode Lookup Failed");
    }

    void pageChanged()
    {
        QWidget *page = m_router ? m_router->currentPage() : nullptr;
        // A lookup that found its person leaves the scanner page for "Profile".
        if (m_scanPage && page != m_scanPage && page && page->objectName() == QLatin1String("Profile"))
            m_codes.append(m_fieldText);
        auto *scan = qobject_cast<BarcodeScanWidget *>(page);
        if (scan && scan != m_scanPage) {
            m_fieldText = scan->codeField()->text();
            QObject::connect(
                scan->codeField(), &QLineEdit::textChanged, this, [this](const QString &text) { m_fieldText = text; });
        }
        m_scanPage = scan;
    }

    QPointer<FFRouter> m_router;
    QPointer<BarcodeScanWidget> m_scanPage;
    QString m_fieldText;
    QStringList m_codes;
};
