#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>

// Keeps a widget (and what it holds) from painting for a short while, so
// that what arrives meanwhile is painted in the same frame as the rest: the
// screen keeps its last frame until then. Holders of one widget share one
// hold: it ends when the last of them lets go, or once `most` has passed
// since the first took it, whichever comes first. A widget whose painting
// someone else has stopped is left to them.
class PaintHold : public QObject
{
    Q_OBJECT

public:
    PaintHold(QWidget *widget, std::chrono::milliseconds most, QObject *parent = nullptr);
    // Lets go.
    ~PaintHold() override;

    // Lets go; the widget paints at once if no other holder remains.
    void release();
    // Whether this holder still holds the widget's painting.
    bool holding() const;

private:
    QPointer<QObject> m_shared;
};
