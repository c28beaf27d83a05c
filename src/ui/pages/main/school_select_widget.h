#pragma once

#include "db/rows/checkin_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QGridLayout;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The chooser's schools.
class SchoolSelectModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;

    // Absent until the first read has answered; empty after a failed one (printed).
    std::optional<QList<QrySchoolSelectRow>> rows;

    // Reads the schools; true when this read answered and no later one overtook it.
    QCoro::Task<bool> reload();

private:
    int m_reads = 0;
};

// Makes a school the current one: id, name and logo address into the app
// state (and storage), one notification.
void chooseSchool(const QrySchoolSelectRow &row);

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
