#pragma once

#include "ui/media/media_picker.h"

#include <QString>
#include <functional>

// A media picker a test gives a page: it answers at once with the path it is
// told (an empty one for "cancelled") and counts how often it was asked.
class TestMediaPicker : public MediaPicker
{
public:
    // The picked file's path for the file selector; none: cancelled.
    std::function<QString(bool isVideo)> file;
    // The taken picture's path; none: cancelled.
    std::function<QString()> picture;
    bool camera = false;
    int picks = 0;
    int pictures = 0;

    QCoro::Task<QString> pickFile(QWidget *, bool isVideo) override
    {
        ++picks;
        co_return file ? file(isVideo) : QString();
    }
    bool hasCamera() override { return camera; }
    QCoro::Task<QString> takePicture(QWidget *) override
    {
        ++pictures;
        co_return picture ? picture() : QString();
    }

    // One that always picks `path`.
    static std::shared_ptr<TestMediaPicker> picking(const QString &path)
    {
        auto picker = std::make_shared<TestMediaPicker>();
        picker->file = [path](bool) { return path; };
        return picker;
    }
};
