#pragma once

#include "ui/components/varn_footer_widget.h"
#include "ui/tessel/tessel_model.h"

#include <QVariantMap>
#include <QWidget>

// Model of a placeholder page: holds the parameters the route passed.
class PlaceholderModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    QVariantMap params;
    VarnFooterModel *footerModel = nullptr;

protected:
    void initState(QObject *view) override;
    void dispose() override;
};

// Stands in for the page of a route a test is not about. Its object name is
// the route name. It keeps the kiosk footer, the staff's way out through the
// PIN lock, so that no stand-in is a dead end.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    PlaceholderPage(const QString &routeName, const QVariantMap &params, QWidget *parent = nullptr);
    ~PlaceholderPage() override;

    const QString &routeName() const { return m_routeName; }
    // The parameters as the route read them (null for absent ones).
    const QVariantMap &params() const { return m_model->params; }
    PlaceholderModel *model() const { return m_model.get(); }

private:
    QString m_routeName;
    TesselModelHandle<PlaceholderModel> m_model;
};
