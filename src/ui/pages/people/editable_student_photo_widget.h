#pragma once

#include "core/param_forms.h"
#include "ui/media/media_picker.h"
#include "ui/pages/people/editable_student_photo_model.h"
#include "ui/tessel/tessel_model.h"
#include "ui/tessel/tessel_tap_frame.h"

#include <QCoroTask>
#include <QPixmap>
#include <memory>
#include <optional>

// Picks one photo: the file selector on Windows and macOS, the "Choose Source"
// sheet elsewhere, from `picker` (none: the system's). None when nothing was
// picked, or its type or size is refused.
QCoro::Task<std::optional<FFUploadedFile>> pickMediaBasedOnPlatform(
    QWidget *context, std::shared_ptr<MediaPicker> picker = {});
// The file as it is: nothing to compress on the desktop.
FFUploadedFile compressImage(const FFUploadedFile &file);

// A person's photo in a 100 by 100 square with a camera badge; a tap picks a
// new photo and puts it on the server for that person. Object name
// "EditableStudentPhoto".
class EditableStudentPhotoWidget : public TesselTapFrame
{
    Q_OBJECT

public:
    enum class Shown { pickedFile, errorImage, placeholder, networkImage, badgeOnly };

    EditableStudentPhotoWidget(std::optional<QString> imageUrl, qint64 personId, qint64 clientId,
        EditableStudentPhotoModel *provided = nullptr, QWidget *parent = nullptr);
    ~EditableStudentPhotoWidget() override;

    EditableStudentPhotoModel *model() const { return m_model.get(); }
    // The embedding page's row may hold a new address at its next build.
    void setImageUrl(const std::optional<QString> &imageUrl);
    std::optional<QString> imageUrl() const { return m_imageUrl; }
    Shown shown() const { return m_shown; }
    // The address asked of the image cache (empty when none).
    QString requestedAddress() const { return m_requested; }
    bool busy() const { return m_busy; }
    // What a tap runs; a tap while one runs starts nothing.
    QCoro::Task<void> tap();

    QSize sizeHint() const override { return { 100, 100 }; }

signals:
    // The picture shown has changed (a load or decode ended).
    void pictureChanged();
    void tapFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void whenTapped() override;

private:
    void redraw();
    QCoro::Task<void> loadNetwork(QString address);
    QCoro::Task<void> decodeShown(QByteArray bytes);
    QCoro::Task<void> runTap();

    std::optional<QString> m_imageUrl;
    qint64 m_personId;
    qint64 m_clientId;
    TesselModelHandle<EditableStudentPhotoModel> m_model;
    QPixmap m_picture;
    Shown m_shown = Shown::placeholder;
    QString m_requested;
    int m_loads = 0;
    bool m_busy = false;
};
