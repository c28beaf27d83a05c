#pragma once

#include "db/rows/checkin_rows.h"
#include "ui/pages/main/school_select_model.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QGridLayout;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The school chooser (route "SchoolSelect"): a staggered grid of one tile
// per school; a tap makes it current and goes to "Home". Object names:
// SchoolSelectSpinner, SchoolSelectGrid, and "SchoolTile_<id>" per tile.
class SchoolSelectWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SchoolSelectWidget(QWidget *parent = nullptr);
    ~SchoolSelectWidget() override;

    SchoolSelectModel *model() const { return m_model.get(); }
    // 4 from a width of 600, else 2.
    static int columnsForWidth(int width);
    int columnCount() const { return m_columns; }
    bool loading() const { return !m_model->rows.has_value(); }
    const QList<QrySchoolSelectRow> &schools() const;
    // The border colour of a school's tile (invalid when it has none).
    QColor tileBorder(qint64 clientId) const;

signals:
    void schoolsLoaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCoro::Task<void> reload();
    void layoutTiles();

    TesselModelHandle<SchoolSelectModel> m_model;
    QStackedLayout *m_panel = nullptr;
    QWidget *m_spinner = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    int m_columns = 0;
};
