#pragma once

#include "ui/tessel/tessel_model.h"

#include <QWidget>

class CompanyLogoImage;

class CompanyLogoModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;
};

// The selected school's logo, 120 by 120 with 10 around it (smaller, and
// centred, where less room is given): the built-in icon while
// `FFAppState.companyLogo` is empty, else the picture at that address.
// Follows the app state; while the picture loads, or when it cannot be
// loaded, the built-in icon shows.
class CompanyLogoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CompanyLogoWidget(CompanyLogoModel *provided = nullptr, QWidget *parent = nullptr);
    ~CompanyLogoWidget() override;

    // The address shown now; empty for the built-in icon.
    QString shownAddress() const { return m_shown; }
    bool showingBuiltIn() const { return m_shown.isEmpty(); }

private:
    void refresh();
    QCoro::Task<void> load(QString address);
    void showBuiltIn();

    TesselModelHandle<CompanyLogoModel> m_model;
    CompanyLogoImage *m_image = nullptr;
    QString m_wanted;
    QString m_shown;
};
