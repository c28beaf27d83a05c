/*
 * Tests media picking: the file-format check and the storage names given to picked files, then
 * selectMedia and the source sheet. These run against a TestMediaPicker whose file, camera and
 * picture fields decide what each source returns, and whose picks and pictures counters show what
 * was asked. Further cases cover files over the size cap, a blocking read from a FIFO, dialogs
 * answered from the event loop, the capture dialog with and without a camera, and permission
 * status.
 */
#include "core/clock.h"
#include "run_sync.h"
#include "test_files.h"
#include "ui/components/snack_bar.h"
#include "ui/media/camera_capture.h"
#include "ui/media/media_selection.h"
#include "support/gui/test_media_picker.h"
#include "ui/media/permissions.h"
#include "ui/tessel/tessel_dialog.h"

#include <QApplication>
#include <QCamera>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A path, whether validateFileFormat should accept it, and the snack-bar text expected afterwards,
// which is empty when the path is accepted.
struct FormatCase
{
    const char *path;
    bool accepted;
    const char *snack; // shown when refused
};

class ValidateFileFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(ValidateFileFormat, AcceptsOnlyPicturesAndMp4)
{
    // The check is given this window, and the snack-bar text is read back from the same window.
    QWidget window;
    window.resize(800, 600);
    window.show();
    EXPECT_EQ(validateFileFormat(QString::fromUtf8(GetParam().path), &window), GetParam().accepted);
    EXPECT_EQ(currentSnackBarText(&window), QString::fromUtf8(GetParam().snack));
}

// Extensions match regardless of case. A path without an extension is refused with "null" in the
// message, including one whose only dot is in a folder name. Other refused files name their MIME
// type.
INSTANTIATE_TEST_SUITE_P(Cases, ValidateFileFormat,
    ::testing::Values(FormatCase { "/tmp/photo.JPG", true, "" }, FormatCase { "/tmp/a.jpeg", true, "" },
        FormatCase { "b.png", true, "" }, FormatCase { "c.gif", true, "" }, FormatCase { "clip.mp4", true, "" },
        FormatCase { "/tmp/photo", false, "Invalid file format: null" },
        FormatCase { "/tmp/dir.d/photo", false, "Invalid file format: null" },
        FormatCase { "notes.pdf", false, "Invalid file format: application/pdf" },
        FormatCase { "pic.webp", false, "Invalid file format: image/webp" }));

TEST(MediaSelection, StorageNameKeepsTheExtensionAsPicked)
{
    // A fixed clock makes the name predictable: milliseconds 1700000000123 give the stem
    // 1700000000123000, which is that number times 1000.
    FixedClock clock(QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    Clock::setInstance(&clock);
    EXPECT_EQ(storageNameFor("photo.JPG", false), "1700000000123000.JPG");
    // A video is named .mp4 whatever the picked extension; a picture keeps its extension, capitals
    // included.
    EXPECT_EQ(storageNameFor("clip.mov", true), "1700000000123000.mp4");
    // Clears the fixed clock, which lives on this stack frame and must not be used after it.
    Clock::setInstance(nullptr);
}

// The storage name's extension is what the content is when the content is a
// picture or the name claims one; the picked name is kept otherwise.
struct ContentNameCase
{
    const char *label;
    const char *picked;
    const char *format; // a picture written in this format; nullptr: `text`
    const char *text;
    const char *storedSuffix;
};

void PrintTo(const ContentNameCase &c, std::ostream *os)
{
    *os << c.label;
}

class StorageNameByContent : public ::testing::TestWithParam<ContentNameCase>
{
};

TEST_P(StorageNameByContent, FollowsWhatTheFileIs)
{
    const ContentNameCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The picked name goes into a temporary folder, so each case starts with a fresh file.
    const QString path = dir.filePath(QString::fromLatin1(c.picked));
    if (c.format) {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        // A small solid image saved in the given format, so the content really is that kind of
        // picture whatever the name says.
        ASSERT_TRUE(image.save(path, c.format));
    } else {
        writeTestFile(path, c.text);
    }
    const SelectedFile f = selectedFileFromPath(path, false);
    EXPECT_EQ(f.originalFilename, QString::fromLatin1(c.picked));
    // Only the suffix is compared, since the stem of the storage path is not fixed in this test.
    EXPECT_TRUE(f.storagePath.endsWith(QString::fromLatin1(c.storedSuffix))) << f.storagePath.toStdString();
}

// A real picture's own format decides the suffix. A JPEG is given .jpg when its name claims
// another format, and the picked capitals are kept when name and content agree. Text under a
// picture name becomes .txt, while unrecognised bytes and a non-picture name keep the picked
// suffix.
INSTANTIATE_TEST_SUITE_P(Cases, StorageNameByContent,
    ::testing::Values(ContentNameCase { "PngAsPng", "a.png", "PNG", nullptr, ".png" },
        ContentNameCase { "PngCapitalsKept", "a.PNG", "PNG", nullptr, ".PNG" },
        ContentNameCase { "JpegAsJpeg", "a.jpeg", "JPEG", nullptr, ".jpeg" },
        ContentNameCase { "PngNamedMp4", "a.mp4", "PNG", nullptr, ".png" },
        ContentNameCase { "JpegNamedPng", "a.png", "JPEG", nullptr, ".jpg" },
        ContentNameCase { "BmpNamedJpg", "a.jpg", "BMP", nullptr, ".bmp" },
        ContentNameCase { "TextNamedPng", "a.png", nullptr, "plain words\n", ".txt" },
        ContentNameCase { "UnknownBytesKeepTheName", "a.png", nullptr, "\x01\x02\x03\x04\x05", ".png" },
        ContentNameCase { "TextNamedPdfKeepsItsName", "a.pdf", nullptr, "%PDF", ".pdf" }),
    [](const auto &info) { return std::string(info.param.label); });

// Fixture for selectMedia: a small file named photo.JPG, a shown window to host dialogs and snack
// bars, and a fresh TestMediaPicker for each test.
class Picking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("photo.JPG");
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xff\xd8\xff picture bytes");
        m_window.resize(800, 600);
        m_window.show();
    }

    // A dialog of the application, a window of its own or one inside the window.
    template <typename T> static T *visibleDialog(const QString &name)
    {
        // Walks every widget of the application, so it finds top-level dialogs as well as ones
        // embedded in the window; the first visible widget of that type and name is returned.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->objectName() == name && t->isVisible())
                return t;
        return nullptr;
    }

    QTemporaryDir m_dir;
    QString m_path;
    QWidget m_window;
    std::shared_ptr<TestMediaPicker> m_picker = std::make_shared<TestMediaPicker>();
};

TEST_F(Picking, PickedFileIsReadWhole)
{
    // The gallery pick returns the fixture's file whether or not a video is asked for.
    m_picker->file = [this](bool) { return m_path; };
    const auto files = runSync(selectMedia(&m_window, MediaSource::photoGallery, false, m_picker));
    ASSERT_TRUE(files.has_value());
    ASSERT_EQ(files->size(), 1);
    const SelectedFile &f = files->first();
    EXPECT_EQ(f.originalFilename, "photo.JPG");
    EXPECT_EQ(f.bytes, QByteArray("\xff\xd8\xff picture bytes"));
    EXPECT_TRUE(f.storagePath.endsWith(".JPG"));
    // The file is only read here: no width or blur hash is filled in.
    EXPECT_FALSE(f.width.has_value());
    EXPECT_FALSE(f.blurHash.has_value());
    // The storage path keeps .JPG, which the format check accepts.
    EXPECT_TRUE(validateFileFormat(f.storagePath, &m_window));
}

#ifdef Q_OS_UNIX
// A picked file is read away from the window's thread: one whose bytes are
// slow to come (a network share, a camera's card; here a pipe) leaves the
// window answering meanwhile.
TEST_F(Picking, AFileSlowToComeLeavesTheWindowAnswering)
{
    const QString slow = m_dir.filePath("slow.jpg");
    // A FIFO: opening it for reading blocks until a writer opens the other end, so the pick cannot
    // finish until the writer thread below writes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(slow).constData(), 0600), 0);
    const QByteArray bytes("\xff\xd8\xff picture bytes");
    m_picker->file = [slow](bool) { return slow; };

    std::mutex mutex;
    std::condition_variable turned;
    bool windowAnswered = false;
    std::atomic_bool answeredBeforeTheBytes = false;
    // The bytes come once the window has answered, or at the latest after a
    // bound, so a window held by the read is not held for good.
    std::thread writer([&] {
        {
            std::unique_lock lock(mutex);
            // wait_for returns the predicate's value, which is true only if the window's timer ran
            // before the bound. After ten seconds it gives false and the bytes are written anyway,
            // so a blocked read still ends.
            answeredBeforeTheBytes = turned.wait_for(lock, std::chrono::seconds(10), [&] { return windowAnswered; });
        }
        const int fd = ::open(QFile::encodeName(slow).constData(), O_WRONLY);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
            ::close(fd);
        }
    });
    // A zero-delay timer on the window runs only when the window's thread handles events, which it
    // can do only if the read happens off that thread.
    QTimer::singleShot(0, &m_window, [&] {
        std::lock_guard lock(mutex);
        windowAnswered = true;
        turned.notify_one();
    });
    const auto files = runSync(selectMedia(&m_window, MediaSource::photoGallery, false, m_picker));
    // Joined before the checks so the thread never outlives the locals it captures by reference.
    writer.join();
    EXPECT_TRUE(answeredBeforeTheBytes) << "the window did not answer while the file was read";
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(files->first().bytes, bytes);
}
#endif

TEST_F(Picking, CancelledPickGivesNothing)
{
    // No file function is set here; the result has no value and the picker was asked exactly once.
    EXPECT_FALSE(runSync(selectMedia(&m_window, MediaSource::photoGallery, false, m_picker)).has_value());
    EXPECT_EQ(m_picker->picks, 1);
}

TEST_F(Picking, UnreadableFileIsPassedOn)
{
    m_picker->file = [this](bool) { return m_dir.filePath("gone.png"); };
    // The read error for the missing file reaches the caller as std::runtime_error through
    // runSync.
    EXPECT_THROW(runSync(selectMedia(&m_window, MediaSource::photoGallery, false, m_picker)), std::runtime_error);
}

// A file over the cap is never read into memory: it picks nothing, and the
// person is told why. So is a camera's picture or a video.
struct OversizedCase
{
    const char *label;
    MediaSource source;
    bool isVideo;
};
void PrintTo(const OversizedCase &c, std::ostream *os)
{
    *os << c.label;
}
class OversizedPick : public Picking, public ::testing::WithParamInterface<OversizedCase>
{
};

TEST_P(OversizedPick, PicksNothingAndSaysSo)
{
    // Named by kind, so the video case's extension matches what it asks for.
    const QString big = m_dir.filePath(GetParam().isVideo ? "big.mp4" : "big.jpg");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // resize makes a file of exactly kPickedFileMaxBytes + 1 bytes without writing them; that one
    // byte over the cap is enough to refuse it.
    ASSERT_TRUE(f.resize(kPickedFileMaxBytes + 1));
    f.close();
    m_picker->file = [big](bool) { return big; };
    // Every route returns the big file: gallery picks go through file, and the camera case goes
    // through picture once camera is true.
    m_picker->camera = true;
    m_picker->picture = [big] { return big; };
    EXPECT_FALSE(runSync(selectMedia(&m_window, GetParam().source, GetParam().isVideo, m_picker)).has_value());
    EXPECT_EQ(currentSnackBarText(&m_window), "The file is too large: at most 16 MB can be used.");
}

INSTANTIATE_TEST_SUITE_P(Cases, OversizedPick,
    ::testing::Values(OversizedCase { "APicture", MediaSource::photoGallery, false },
        OversizedCase { "AVideo", MediaSource::videoGallery, true },
        OversizedCase { "ACameraPicture", MediaSource::camera, false }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Picking, AFileJustUnderTheCapIsPicked)
{
    const QString large = m_dir.filePath("large.jpg");
    QFile f(large);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The exact cap is still accepted, so the limit is inclusive: kPickedFileMaxBytes bytes pass
    // and one more does not.
    ASSERT_TRUE(f.resize(kPickedFileMaxBytes));
    f.close();
    m_picker->file = [large](bool) { return large; };
    const auto files = runSync(selectMedia(&m_window, MediaSource::photoGallery, false, m_picker));
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(files->first().bytes.size(), kPickedFileMaxBytes);
}

TEST_F(Picking, WithoutACameraTheUserIsToldAndNothingIsPicked)
{
    // The task is started but not awaited, so the dialog can be found and answered while the task
    // waits.
    auto task = selectMedia(&m_window, MediaSource::camera, false, m_picker);
    TesselDialog *box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = visibleDialog<TesselDialog>("CameraUnavailableDialog")); }, 2000));
    EXPECT_TRUE(box->text().startsWith("No camera was found on this device."));
    box->findChild<QPushButton *>("CameraUnavailableDialogOk")->click();
    EXPECT_FALSE(runSync(std::move(task)).has_value());
    // The picker's camera flag is not set here, so neither a file pick nor a picture was asked
    // for.
    EXPECT_EQ(m_picker->picks, 0);
    EXPECT_EQ(m_picker->pictures, 0);
}

// The capture dialog builds its pipeline only over a camera that is there.
// Without one the backend would start a test pattern: it could be "taken" as a
// photo, and tearing it down while its sink waited for the GUI thread
// deadlocked about 1 run in 25.
TEST_F(Picking, CaptureDialogBuildsAPipelineOnlyOverACamera)
{
    // This runs the real capture dialog, so the expectations follow cameraAvailable() on the
    // machine running the test.
    auto task = capturePictureToFile(&m_window);
    QDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = visibleDialog<QDialog>("CameraCaptureDialog")); }, 2000));
    // A QCamera child exists exactly when the machine has a camera.
    EXPECT_EQ(!dialog->findChildren<QCamera *>().isEmpty(), cameraAvailable());
    if (!cameraAvailable()) {
        EXPECT_EQ(dialog->findChild<QLabel *>("CameraStatus")->text(), "No camera was found on this device.");
        EXPECT_FALSE(dialog->findChild<QPushButton *>("CameraTakePicture")->isEnabled());
    }
    dialog->findChild<QPushButton *>("CameraCancel")->click();
    // Cancelling gives an empty path.
    EXPECT_TRUE(runSync(std::move(task)).isEmpty());
}

TEST_F(Picking, CameraPictureIsReadWholeAndNamedAfterItsFile)
{
    // The name of the file the picture route returns becomes the original filename.
    const QString taken = m_dir.filePath("camera_17.jpg");
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xff\xd8\xff camera bytes");
    f.close();
    m_picker->camera = true;
    m_picker->picture = [taken] { return taken; };
    const auto files = runSync(selectMedia(&m_window, MediaSource::camera, false, m_picker));
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(files->first().originalFilename, "camera_17.jpg");
    EXPECT_EQ(files->first().bytes, QByteArray("\xff\xd8\xff camera bytes"));
    EXPECT_TRUE(files->first().storagePath.endsWith(".jpg"));
    EXPECT_EQ(m_picker->picks, 0); // the file selector stays closed
}

TEST_F(Picking, CancelledCameraGivesNothing)
{
    m_picker->camera = true;
    // With camera set but no picture function, the capture ends with nothing, and the picture
    // route was asked once.
    EXPECT_FALSE(runSync(selectMedia(&m_window, MediaSource::camera, false, m_picker)).has_value());
    EXPECT_EQ(m_picker->pictures, 1);
}

TEST_F(Picking, SourceSheetGalleryPicks)
{
    // Returns nothing for a video request, so only the photo route yields the file.
    m_picker->file = [this](bool isVideo) { return isVideo ? QString() : m_path; };
    auto task = selectMediaWithSourceBottomSheet(&m_window, m_picker);
    QDialog *sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = visibleDialog<QDialog>("MediaSourceSheet")); }, 2000));
    auto *gallery = sheet->findChild<QPushButton *>("MediaSourceGallery");
    // The gallery button must be usable before it is clicked; otherwise the click would test
    // nothing.
    ASSERT_TRUE(gallery && gallery->isVisible() && gallery->isEnabled());
    QTest::mouseClick(gallery, Qt::LeftButton);
    const auto files = runSync(std::move(task));
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(files->first().originalFilename, "photo.JPG");
}

TEST_F(Picking, DismissedSourceSheetPicksNothing)
{
    auto task = selectMediaWithSourceBottomSheet(&m_window, m_picker);
    QDialog *sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = visibleDialog<QDialog>("MediaSourceSheet")); }, 2000));
    // Escape dismisses the sheet; no source was chosen, so the picker is never asked.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(runSync(std::move(task)).has_value());
    EXPECT_EQ(m_picker->picks, 0);
}

// A dialog answered from inside the event loop, as a user's click is: what
// it deletes on close must not swallow the answer the caller awaits.
struct AnsweredDialog
{
    const char *label;
    const char *objectName;
    std::function<QCoro::Task<bool>(QWidget *)> ask; // true: something was picked
    // Answers the found dialog as a user would; it is called from a zero-delay timer.
    std::function<void(QDialog *)> answer;
};

void PrintTo(const AnsweredDialog &c, std::ostream *os)
{
    *os << c.label;
}

class AnsweredInTheLoop : public Picking, public ::testing::WithParamInterface<AnsweredDialog>
{
};

TEST_P(AnsweredInTheLoop, CallerGetsTheAnswer)
{
    const AnsweredDialog &c = GetParam();
    // The no-camera box appears only on a machine without a camera.
    if (QByteArray(c.objectName) == "CameraUnavailableDialog" && cameraAvailable())
        GTEST_SKIP() << "this machine has a camera";
    // These ask functions pass no picker, so the application's own dialogs named in the table
    // appear.
    QCoro::Task<bool> task = c.ask(&m_window);
    QDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = visibleDialog<QDialog>(c.objectName)); }, 2000));
    // The QPointer becomes null if the dialog is deleted before the timer fires, so answer is
    // never called on a deleted dialog.
    QPointer<QDialog> answered(dialog);
    // With the dialog as context, the answer runs from the event loop as a click would, and is
    // dropped if the dialog is deleted first.
    QTimer::singleShot(0, dialog, [this, answered, &c] {
        if (answered)
            c.answer(answered);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }, 2000)) << "the caller still waits";
    // Every case here cancels, so the caller's answer is false.
    EXPECT_FALSE(runSync(std::move(task)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered.isNull(); }, 2000)) << "the dialog is deleted afterwards";
}

// Reduces a pick result to whether any files came back, so all cases share one task type.
QCoro::Task<bool> picked(QCoro::Task<std::optional<QList<SelectedFile>>> task)
{
    const std::optional<QList<SelectedFile>> files = co_await task;
    co_return files.has_value();
}

// Does the same for the capture dialog: an empty path means nothing was captured.
QCoro::Task<bool> captured(QWidget *context)
{
    const QString path = co_await capturePictureToFile(context);
    co_return !path.isEmpty();
}

INSTANTIATE_TEST_SUITE_P(Cases, AnsweredInTheLoop,
    ::testing::Values(
        AnsweredDialog { "FileDialogCancelled", "MediaFileDialog",
            [](QWidget *w) { return picked(selectMedia(w, MediaSource::photoGallery)); },
            [](QDialog *d) { d->reject(); } },
        AnsweredDialog { "NoCameraBoxClosed", "CameraUnavailableDialog",
            [](QWidget *w) { return picked(selectMedia(w, MediaSource::camera)); },
            [](QDialog *d) { d->findChild<QPushButton *>("CameraUnavailableDialogOk")->click(); } },
        AnsweredDialog { "SourceSheetDismissed", "MediaSourceSheet",
            [](QWidget *w) { return picked(selectMediaWithSourceBottomSheet(w)); },
            [](QDialog *d) { d->reject(); } },
        AnsweredDialog { "CameraCancelled", "CameraCaptureDialog", [](QWidget *w) { return captured(w); },
            [](QDialog *d) { d->findChild<QPushButton *>("CameraCancel")->click(); } }),
    [](const ::testing::TestParamInfo<AnsweredDialog> &info) { return std::string(info.param.label); });

TEST(Permissions, PhotoLibraryGrantedCameraWhereOneIsFound)
{
    // The photo library is reported as granted and the camera only where one is found; a camera
    // request must complete either way.
    EXPECT_TRUE(runSync(getPermissionStatus(Permission::photoLibraryPermission)));
    EXPECT_EQ(runSync(getPermissionStatus(Permission::cameraPermission)), cameraAvailable());
    runSync(requestPermission(Permission::cameraPermission));
}

} // namespace
