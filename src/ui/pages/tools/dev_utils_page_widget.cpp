/*
 * A developer page with a single button that runs pick. pick opens the media picker through a
 * source bottom sheet, checks each picked file's format, converts the files into FFUploadedFile
 * values and keeps the first in the model. Picker failures are logged and end the pick.
 */
#include "ui/pages/tools/dev_utils_page_widget.h"

#include "ui/components/page_common.h"
#include "ui/media/media_selection.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

DevUtilsPageWidget::DevUtilsPageWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<DevUtilsPageModel>(this))
{
    setObjectName(QStringLiteral("DevUtilsPage"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    const TesselTheme &theme = TesselTheme::of(this);
    const QPointer<DevUtilsPageWidget> self(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 0);
    FFButtonOptions o;
    o.height = 40;
    o.color = theme.primary();
    o.textStyle = theme.titleSmall();
    o.textStyle.color = QColor(Qt::white);
    o.borderRadius = FFBorderRadius::circular(8);
    o.padding = QMargins(24, 0, 24, 0);
    auto *trigger = new FFButtonWidget(
        QStringLiteral("Hidden Upload Trigger"), o,
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->pick();
        },
        this);
    trigger->setObjectName(QStringLiteral("DevUtilsUploadTrigger"));
    column->addWidget(trigger, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);
}

DevUtilsPageWidget::~DevUtilsPageWidget() = default;

QCoro::Task<void> DevUtilsPageWidget::pick()
{
    // The awaits below can outlast the page, so this pointer is checked before members are used
    // after them.
    QPointer<DevUtilsPageWidget> self(this);
    std::optional<QList<SelectedFile>> picked;
    try {
        QCoro::Task<std::optional<QList<SelectedFile>>> choosing = selectMediaWithSourceBottomSheet(this, m_model->mediaPicker);
        picked = co_await choosing;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Picking a file failed: ") + QString::fromUtf8(e.what());
        co_return;
    }
    // A cancelled pick (no value) or an empty list ends here without touching the model.
    if (!self || !picked || picked->isEmpty())
        co_return;
    // The first file that fails the format check ends the pick, so nothing is kept.
    for (const SelectedFile &f : *picked)
        if (!validateFileFormat(f.storagePath, this))
            co_return;

    m_model->uploadInProgress = true;
    update();
    QList<FFUploadedFile> converted;
    try {
        for (const SelectedFile &f : *picked) {
            FFUploadedFile file;
            // The name is the last path segment: a storage path of a/b/c.jpg gives c.jpg, and a
            // path without a slash is kept whole.
            file.name = f.storagePath.section(QLatin1Char('/'), -1);
            file.bytes = f.bytes;
            file.height = f.height;
            file.width = f.width;
            file.blurHash = f.blurHash;
            file.originalFilename = f.originalFilename;
            converted.append(file);
        }
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Reading the picked file failed: ") + QString::fromUtf8(e.what());
    }
    m_model->uploadInProgress = false;
    // Something is kept only when every picked file converted, and then just the first; the list
    // is non-empty here, so first() is valid.
    if (converted.size() == picked->size())
        m_model->lastPickedFile = converted.first();
    update();
}
