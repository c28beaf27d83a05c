#pragma once

#include <QLayout>
#include <QList>

// Lays items out on lines that wrap, with fixed spacing between neighbours and
// between lines; each line aligned at the start or centred.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int itemSpacing = 0, int lineSpacing = 0,
                        Qt::Alignment lineAlignment = Qt::AlignLeft);
    ~FlowLayout() override;

    void setItemSpacing(int s) { m_itemSpacing = s; invalidate(); }
    void setLineSpacing(int s) { m_lineSpacing = s; invalidate(); }
    void setLineAlignment(Qt::Alignment a) { m_lineAlignment = a; invalidate(); }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_itemSpacing;
    int m_lineSpacing;
    Qt::Alignment m_lineAlignment;
};
