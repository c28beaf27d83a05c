#pragma once

#include "core/param_forms.h"
#include "ui/media/media_picker.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QWidget>

class FFButtonWidget;

// What the developer page keeps of its picks; the page shows neither value.
class DevUtilsPageModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    bool uploadInProgress = false;
    FFUploadedFile lastPickedFile;
    // Where the button picks from.
    std::shared_ptr<MediaPicker> mediaPicker = MediaPicker::system();
};

// The developer page (route "DevUtilsPage"): one button that tries out the
// media picker and keeps the picked image as an uploaded-file value. Uploads
// and stores nothing. Object name of the button: DevUtilsUploadTrigger.
class DevUtilsPageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DevUtilsPageWidget(QWidget *parent = nullptr);
    ~DevUtilsPageWidget() override;

    DevUtilsPageModel *model() const { return m_model.get(); }

    QCoro::Task<void> pick();

private:
    TesselModelHandle<DevUtilsPageModel> m_model;
};
