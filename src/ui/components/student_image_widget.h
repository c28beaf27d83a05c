#pragma once

#include "ui/tessel/tessel_model.h"

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

class PaintHold;
class QVariantAnimation;

// Starts fetching and decoding a person's photo as StudentImageWidget will
// ask for it (when photos are on and the person has an address), so that a
// page built a moment later finds it ready or on its way. Returns at once.
void prefetchStudentImage(const std::optional<QString> &imageUrl);

class StudentImageModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;
};

// A person's photo in an 80 by 80 box with corners of radius 8: the web photo
// (asked for as an 80 by 80 crop, through the image cache; the error picture
// when it cannot be loaded), or the placeholder when photos are off or the
// person has no photo address. A box first shown while its photo is on its
// way holds its window's painting until the photo (or the error picture)
// is in, for at most kFirstFrameWait: the page opens with its photo rather
// than an empty box that fills a moment later. A photo that comes before the
// box has painted shows at once, with nothing to fade in from; one that comes
// later fades in.
class StudentImageWidget : public QWidget
{
    Q_OBJECT

public:
    enum class Shown { placeholder, loading, photo, error };

    explicit StudentImageWidget(
        std::optional<QString> imageUrl, StudentImageModel *provided = nullptr, QWidget *parent = nullptr);
    ~StudentImageWidget() override;

    // Another person's photo (a page made ahead gets its person late).
    void setImageUrl(std::optional<QString> imageUrl);
    // The size query added to the photo address.
    static QString sizeQuery() { return QStringLiteral("?width=80&height=80&mode=crop"); }
    // The address asked for; empty when the placeholder shows.
    QString requestedAddress() const { return m_requested; }
    Shown shown() const { return m_shown; }

    QSize sizeHint() const override { return QSize(80, 80); }

    // About the time a photo takes from a server on the same network.
    static constexpr std::chrono::milliseconds kFirstFrameWait { 50 };

signals:
    // A load has ended (with the photo or the error picture).
    void imageSettled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QCoro::Task<void> load(QString address);

    std::optional<QString> m_imageUrl;
    TesselModelHandle<StudentImageModel> m_model;
    QString m_requested;
    Shown m_shown = Shown::placeholder;
    QPixmap m_pixmap;
    // m_pixmap scaled and clipped into the box once, so that a repaint (the
    // fade in, a sheet over the page) only copies it.
    QPixmap m_drawn;
    qint64 m_drawnFrom = 0;
    Shown m_drawnAs = Shown::placeholder;
    double m_opacity = 1.0;
    QVariantAnimation *m_fade = nullptr;
    int m_generation = 0;
    // Whether the box has been painted while its photo was loading.
    bool m_loadingPainted = false;
    bool m_shownOnce = false;
    std::unique_ptr<PaintHold> m_hold;
};
