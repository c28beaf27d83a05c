/*
 * Tests the developer utilities page. The page holds one upload trigger at its top centre, and the
 * tests follow the gallery pick flow through the media source sheet. The page model's mediaPicker
 * is replaced by TestMediaPicker::picking, so the picked file comes from a temporary directory. A
 * picked picture ends up in the model's lastPickedFile, while a file of another type is refused
 * with a snack bar. Dismissing the sheet leaves lastPickedFile equal to a default FFUploadedFile.
 */
#include "support/gui/test_media_picker.h"
#include "tools_fixture.h"

#include "ui/components/snack_bar.h"
#include "ui/media/media_selection.h"
#include "ui/pages/tools/dev_utils_page_widget.h"
#include "ui/tessel/ff_button_widget.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QPushButton>

namespace {

class DevUtilsPage : public ToolsTest
{
protected:
    void SetUp() override
    {
        // The page is opened signed in, and the temporary directory for picked files must exist.
        ToolsTest::SetUp();
        restoreState(signedIn());
        ASSERT_TRUE(m_files.isValid());
    }
    void TearDown() override { ToolsTest::TearDown(); }

    // Writes the bytes to a file in the temporary directory and returns its path; a failed open is
    // reported but the path is still returned.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Polls every application widget, not only the page's children, for up to 2000 ms for a
    // visible dialog named "MediaSourceSheet"; returns null if none appears.
    static QDialog *sourceSheet()
    {
        QDialog *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *d = qobject_cast<QDialog *>(w);
                        d && d->objectName() == "MediaSourceSheet" && d->isVisible())
                        found = d;
                return found != nullptr;
            },
            2000);
        return found;
    }

    // Presses the trigger and picks from the gallery what the hook gives.
    void pickFromGallery(DevUtilsPageWidget *w)
    {
        auto *trigger = child<FFButtonWidget>("DevUtilsUploadTrigger");
        click(trigger);
        QDialog *sheet = sourceSheet();
        ASSERT_NE(sheet, nullptr);
        click(sheet->findChild<QPushButton *>("MediaSourceGallery"));
        // The trigger shows loading while the pick runs; the wait lasts up to 3000 ms for it to
        // end.
        ASSERT_TRUE(QTest::qWaitFor([trigger] { return !trigger->loading(); }, 3000));
        EXPECT_FALSE(w->model()->uploadInProgress);
    }

    QTemporaryDir m_files;
};

TEST_F(DevUtilsPage, ShowsOnlyItsButton)
{
    openTools("DevUtilsPage", false);
    auto *w = page<DevUtilsPageWidget>();
    ASSERT_NE(w, nullptr);
    const auto buttons = w->findChildren<QAbstractButton *>();
    // Exactly one button anywhere under the page.
    ASSERT_EQ(buttons.size(), 1);
    auto *trigger = child<FFButtonWidget>("DevUtilsUploadTrigger");
    EXPECT_EQ(trigger->text(), "Hidden Upload Trigger");
    EXPECT_EQ(trigger->height(), 40);
    EXPECT_LT(trigger->y(), 40) << "at the top";
    // Horizontally centred within 2 pixels.
    EXPECT_NEAR(trigger->geometry().center().x(), w->width() / 2, 2);
    EXPECT_FALSE(w->model()->uploadInProgress);
    EXPECT_FALSE(w->model()->lastPickedFile.name.has_value());
    EXPECT_FALSE(w->model()->lastPickedFile.bytes.has_value());
}

TEST_F(DevUtilsPage, DismissedSourceSheetChangesNothing)
{
    openTools("DevUtilsPage", false);
    auto *w = page<DevUtilsPageWidget>();
    ASSERT_NE(w, nullptr);
    auto *trigger = child<FFButtonWidget>("DevUtilsUploadTrigger");
    click(trigger);
    QDialog *sheet = sourceSheet();
    ASSERT_NE(sheet, nullptr);
    // Escape closes the sheet without choosing a source.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([trigger] { return !trigger->loading(); }, 3000));
    EXPECT_EQ(w->model()->lastPickedFile, FFUploadedFile());
}

TEST_F(DevUtilsPage, PictureIsKeptAsTheLastPickedFile)
{
    const QString path = file("face.png", "\x89PNG picture");
    openTools("DevUtilsPage", false);
    auto *w = page<DevUtilsPageWidget>();
    ASSERT_NE(w, nullptr);
    w->model()->mediaPicker = TestMediaPicker::picking(path);
    pickFromGallery(w);
    const FFUploadedFile &f = w->model()->lastPickedFile;
    ASSERT_TRUE(f.name.has_value());
    // The stored name keeps the .png extension but carries no directory; the original file name is
    // kept in its own field.
    EXPECT_TRUE(f.name->endsWith(".png"));
    EXPECT_FALSE(f.name->contains('/'));
    EXPECT_EQ(f.bytes, QByteArray("\x89PNG picture"));
    EXPECT_EQ(f.originalFilename, "face.png");
    // No width is recorded for the picture.
    EXPECT_FALSE(f.width.has_value());
    EXPECT_EQ(w->findChildren<QAbstractButton *>().size(), 1) << "nothing new on the page";
    EXPECT_EQ(m_router->currentRouteName(), "DevUtilsPage");
}

TEST_F(DevUtilsPage, FileOfAnotherTypeIsRefused)
{
    const QString path = file("notes.pdf", "%PDF");
    openTools("DevUtilsPage", false);
    auto *w = page<DevUtilsPageWidget>();
    ASSERT_NE(w, nullptr);
    w->model()->mediaPicker = TestMediaPicker::picking(path);
    pickFromGallery(w);
    // The refusal message names the file's type, and nothing is kept.
    EXPECT_EQ(currentSnackBarText(w), "Invalid file format: application/pdf");
    EXPECT_EQ(w->model()->lastPickedFile, FFUploadedFile());
}

} // namespace
