#include "ui/pages/kiosk/kiosk_location_page.h"

#include "ui/components/icon_bar_widget.h"
#include "ui/components/kiosk_location_field.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/page_common.h"
#include "ui/pages/page_icon_bar.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// Lays the page out from top to bottom: the icon bar with back, settings and the frame's refresh,
// then the centred title, then either the empty view or a scroll area holding the column. Without
// lessons it returns after the empty view, so column and content stay null.
KioskLocationPageLayout buildKioskLocationPage(
    QWidget *page, KioskLocationModel *model, bool hasLessons, const KioskLocationPage &frame)
{
    const TesselTheme &theme = TesselTheme::of(page);
    KioskLocationPageLayout layout;
    layout.outer = new QVBoxLayout(page);
    layout.outer->setContentsMargins(0, 0, 0, 16);
    layout.outer->setSpacing(frame.spacing);
    IconBarOptions bar;
    bar.showBack = true;
    bar.showSettings = true;
    bar.onAction = frame.onRefresh;
    layout.outer->addWidget(makeIconBar(bar, wrapWithModel(model->iconBarModel), page));

    TextStyle titleStyle = theme.titleLarge();
    titleStyle.color = theme.primaryText();
    QLabel *title = styledLabel(frame.title, titleStyle, page);
    title->setObjectName(frame.titleName);
    title->setAlignment(Qt::AlignCenter);
    layout.outer->addWidget(title);

    if (!hasLessons) {
        layout.outer->addWidget(new NoDataWidget(frame.emptyText, wrapWithModel(model->noDataModel), page), 1);
        return layout;
    }
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is resized with the scroll area, so the column spans its full width.
    scroll->setWidgetResizable(true);
    // Created without a parent; setWidget gives it to the scroll area.
    layout.content = new QWidget;
    paintPageBackground(layout.content);
    layout.column = new QVBoxLayout(layout.content);
    layout.column->setContentsMargins(16, 0, 16, 0);
    layout.column->setSpacing(frame.columnSpacing);
    scroll->setWidget(layout.content);
    layout.outer->addWidget(scroll, 1);
    return layout;
}
