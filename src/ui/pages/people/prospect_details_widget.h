#pragma once

#include "ui/pages/people/prospect_details_model.h"
#include "ui/pages/people/record_screen.h"

#include <QVariantMap>

// A prospect's record, read-only (route "ProspectDetails", parameters
// "personId" and "clientId"). Object names: ProspectDetailsSpinner,
// ProspectDetailsContent, panels PanelMedical, PanelInsights,
// PanelContactDetails, PanelContacts, PanelAppointments, button CreateEdd.
class ProspectDetailsWidget : public RecordScreen
{
    Q_OBJECT

public:
    explicit ProspectDetailsWidget(const QVariantMap &params, QWidget *parent = nullptr);
    ~ProspectDetailsWidget() override;

    ProspectDetailsModel *model() const { return static_cast<ProspectDetailsModel *>(recordModel()); }
    bool interestsRead() const { return model()->interests.has_value(); }

protected:
    void fillLists() override;
    void showRecord() override;
};
