/*
 * Drives the editable student photo on the PersonDetails page from end to end. A Person row is
 * inserted and the page opened for it, a TestMediaPicker supplies the picked file, and a tap on
 * the photo answers the source sheet with Gallery. Each case then checks the snack bar text, the
 * PUTs the test server recorded for person 1234's photo, the widget's Shown state and model files,
 * and what reached the Person and Barcode tables. Parameterized suites cover failed uploads,
 * answers about another record or without a loadable address, refused picks, content checks on
 * picked files, display of a stored address, and the consent icon.
 */
#include "people_fixture.h"
#include "support/gui/test_media_picker.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include "ui/pages/people/consent_given_widget.h"
#include "ui/pages/people/editable_student_photo_widget.h"
#include "ui/pages/people/person_details_widget.h"
#include "ui/tessel/tessel_theme.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>

using Shown = EditableStudentPhotoWidget::Shown;

// Every page opened here gets clientId 5, which the upload then sends as a form field.
class EditablePhotoTest : public PeopleTest
{
protected:
    // Inserts Ada Lovelace with role 14, status 1, no photo consent and the given ImageUrl, then
    // waits up to 5 seconds for the page to load and show the record. Returns the page's photo
    // widget, or nullptr when the page or the widget is absent.
    EditableStudentPhotoWidget *openPhoto(qint64 personId, const QVariant &imageUrl = QVariant())
    {
        person(personId, "Ada", "Lovelace", QVariant(), 14, 1, QVariant(), 0, imageUrl);
        openWindow(QStringLiteral("PersonDetails"),
            { { QStringLiteral("personId"), QString::number(personId) }, { QStringLiteral("clientId"), "5" } });
        auto *w = page<PersonDetailsWidget>();
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->loaded() && w->showsRecord(); }, 5000));
        return w->findChild<EditableStudentPhotoWidget *>();
    }

    // The local row has consent 0 and no barcode. Tests that later read PhotoConsent 1 and Barcode
    // ADA-1 rely on this server record being merged in.
    void serverPerson(qint64 id)
    {
        server.setData("/api/person",
            QJsonArray { QJsonObject { { "personId", id }, { "firstName", "Ada" }, { "lastName", "Lovelace" },
                { "personRoles", QJsonArray { 14 } }, { "personStatus", 1 }, { "genderId", 2 },
                { "photoConsent", true }, { "hasOutstandingPayment", false },
                { "barcodes", QJsonArray { "ADA-1" } } } });
    }

    // Clicks inside the widget at (50, 50). The sheet is answered unless expectSheet is false, as
    // in the refused case where none appears. It then waits up to 5 seconds for busy to clear, and
    // flushes so the snack bar and table writes can be seen.
    void tapAndPick(EditableStudentPhotoWidget *photo, bool expectSheet = true)
    {
        ASSERT_TRUE(photo->isVisible());
        QTest::mouseClick(photo, Qt::LeftButton, {}, QPoint(50, 50));
        if (expectSheet)
            chooseGallery();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !photo->busy(); }, 5000));
        flush();
    }

    // The upload tests all open person 1234, so only PUTs to that person's photo are counted.
    QList<RecordedRequest> photoPuts() const { return server.requestsTo("PUT", "/api/person/1234/photo"); }

    // Encodes an 8×8 PNG in memory; PhotoDisplay serves it as the photo at a stored address.
    static QByteArray png(const QColor &colour)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

// With id -1 the tap only shows a snack. It never calls the picker and sends nothing, so no sheet
// is expected.
TEST_F(EditablePhotoTest, APersonNotYetUploadedIsRefused)
{
    EditableStudentPhotoWidget *photo = openPhoto(-1);
    ASSERT_NE(photo, nullptr);
    auto picker = std::make_shared<TestMediaPicker>();
    photo->model()->mediaPicker = picker;
    tapAndPick(photo, false);
    EXPECT_EQ(snack(), "A photo can only be added when the person has been registered with the VARN servers.");
    EXPECT_EQ(picker->picks, 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The right person's id with fields missing: what it carries is stored,
// and the person's names, status and consent stay as they were.
TEST_F(EditablePhotoTest, AnAnswerWithSomeFieldsStoresThoseAndBlanksNoOther)
{
    EditableStudentPhotoWidget *photo = openPhoto(1234);
    ASSERT_NE(photo, nullptr);
    server.script("PUT", "/api/person/1234/photo",
        ScriptedReply::withBody(R"({"personId": 1234, "portraitImageUrl": "https://photos.example/1234.jpg"})"));
    const QString path = pictureFile("portrait.png");
    photo->model()->mediaPicker = TestMediaPicker::picking(path);
    tapAndPick(photo);

    EXPECT_EQ(snack(), "Image Updated Successfully");
    EXPECT_EQ(photoPuts().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return photo->shown() == Shown::pickedFile; }, 3000));
    EXPECT_EQ(scalar("SELECT FirstName || ' ' || Surname FROM Person WHERE PersonId = 1234").toString(),
        "Ada Lovelace");
    EXPECT_EQ(scalar("SELECT Status FROM Person WHERE PersonId = 1234").toLongLong(), 1);
    EXPECT_EQ(scalar("SELECT ImageUrl FROM Person WHERE PersonId = 1234").toString(), "https://photos.example/1234.jpg");
}

// This case checks that the bearer token is sent and that the multipart body carries clientId 5
// and the file's exact bytes. It also checks that the server's person data, consent and barcode,
// is merged into the local tables.
TEST_F(EditablePhotoTest, AnAcceptedPhotoIsStoredAndShown)
{
    serverPerson(1234);
    EditableStudentPhotoWidget *photo = openPhoto(1234);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->shown(), Shown::placeholder);
    const QString path = pictureFile("portrait.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    photo->model()->mediaPicker = TestMediaPicker::picking(path);
    tapAndPick(photo);

    EXPECT_EQ(snack(), "Image Updated Successfully");
    ASSERT_TRUE(QTest::qWaitFor([&] { return photo->shown() == Shown::pickedFile; }, 3000));
    ASSERT_EQ(photoPuts().size(), 1);
    const RecordedRequest &put = photoPuts().constFirst();
    EXPECT_EQ(put.header("Authorization"), QByteArray("Bearer ") + kToken);
    // Each multipart header block ends with a blank line, so the clientId value appears as CRLF
    // CRLF 5 CRLF. On failure, the first 400 bytes of the body are printed.
    EXPECT_TRUE(put.body.contains("name=\"clientId\"\r\n\r\n5\r\n")) << put.body.left(400).toStdString();
    EXPECT_TRUE(put.body.contains("name=\"formFile\"; filename=\""));
    EXPECT_TRUE(put.body.contains(bytes));
    // No PUT reply is scripted here, and the stored address comes back under the server's root.
    EXPECT_EQ(
        scalar("SELECT ImageUrl FROM Person WHERE PersonId = 1234").toString(), server.root() + "/photos/1234.jpg");
    EXPECT_EQ(scalar("SELECT SyncComplete FROM Person WHERE PersonId = 1234").toLongLong(), 1);
    EXPECT_EQ(scalar("SELECT PhotoConsent FROM Person WHERE PersonId = 1234").toLongLong(), 1);
    EXPECT_EQ(scalar("SELECT Barcode FROM Barcode WHERE PersonId = 1234").toString(), "ADA-1");
    // The page's next read shows the consent the server sent; the picked picture stays.
    FFAppState::instance().update();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page<PersonDetailsWidget>()->findChild<ConsentGivenWidget *>()->consent(); }, 2000));
    EXPECT_EQ(photo->shown(), Shown::pickedFile);
}

// label names the generated test; reply is the scripted answer to the photo PUT.
struct FailureCase
{
    const char *label;
    ScriptedReply reply;
};

// Lets gtest print a case by its label rather than as raw bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.label;
}

class PhotoUploadFailure : public EditablePhotoTest, public ::testing::WithParamInterface<FailureCase>
{
};

// serverPerson has scripted data here, yet each failure must leave the placeholder, clear
// shownFile and write nothing into Person or Barcode. Exactly one PUT is recorded, so a failed
// upload is not retried.
TEST_P(PhotoUploadFailure, NothingIsStoredAndTheOldPictureStays)
{
    serverPerson(1234);
    server.script("PUT", "/api/person/1234/photo", GetParam().reply);
    EditableStudentPhotoWidget *photo = openPhoto(1234);
    ASSERT_NE(photo, nullptr);
    const QString path = pictureFile("portrait.jpg");
    photo->model()->mediaPicker = TestMediaPicker::picking(path);
    tapAndPick(photo);
    EXPECT_EQ(snack(), "Image failed to upload to Kelvo");
    EXPECT_EQ(photo->shown(), Shown::placeholder);
    EXPECT_FALSE(photo->model()->shownFile.has_value());
    EXPECT_TRUE(scalar("SELECT ImageUrl FROM Person WHERE PersonId = 1234").isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Barcode").toLongLong(), 0);
    EXPECT_EQ(photoPuts().size(), 1) << "the photo is never sent twice";
}

// A 401, a 500 with a message body, a dropped connection and a connection closed without an
// answer. The fixture's 2 second timeout bounds the wait on the last two. The lambda names each
// case, e.g. Cases/PhotoUploadFailure.NothingIsStoredAndTheOldPictureStays/ServerError.
INSTANTIATE_TEST_SUITE_P(Cases, PhotoUploadFailure,
    ::testing::Values(FailureCase { "Unauthorised", ScriptedReply::withStatus(401) },
        FailureCase { "ServerError", ScriptedReply::withStatus(500, R"({"message":"boom"})") },
        FailureCase { "Dropped", ScriptedReply::dropped() },
        FailureCase { "Unanswered", ScriptedReply::closedUnanswered() }),
    [](const auto &info) { return std::string(info.param.label); });

// A 2xx answer is applied only when it is the record of the person whose photo went up.
struct OtherRecordCase
{
    const char *label;
    const char *body;
};

void PrintTo(const OtherRecordCase &c, std::ostream *os)
{
    *os << c.label;
}

class PhotoAnswerOfAnotherRecord : public EditablePhotoTest, public ::testing::WithParamInterface<OtherRecordCase>
{
};

// Person 999 exists locally, so the AnotherPerson answer has a real row it could land on. The
// checks show 999 keeps its surname and null ImageUrl, and that no third person row appears.
TEST_P(PhotoAnswerOfAnotherRecord, CountsAsAFailedUpload)
{
    person(999, "Grace", "Old", QVariant(), 14, 1, QVariant(), 0);
    server.script("PUT", "/api/person/1234/photo", ScriptedReply::withBody(GetParam().body));
    EditableStudentPhotoWidget *photo = openPhoto(1234);
    ASSERT_NE(photo, nullptr);
    const QString path = pictureFile("portrait.png");
    photo->model()->mediaPicker = TestMediaPicker::picking(path);
    tapAndPick(photo);
    EXPECT_EQ(photoPuts().size(), 1);
    EXPECT_EQ(snack(), "Image failed to upload to Kelvo");
    EXPECT_EQ(photo->shown(), Shown::placeholder);
    EXPECT_FALSE(photo->model()->shownFile.has_value());
    EXPECT_TRUE(scalar("SELECT ImageUrl FROM Person WHERE PersonId = 1234").isNull());
    EXPECT_EQ(scalar("SELECT Surname FROM Person WHERE PersonId = 999").toString(), "Old");
    EXPECT_TRUE(scalar("SELECT ImageUrl FROM Person WHERE PersonId = 999").isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Person WHERE PersonId NOT IN (999, 1234)").toLongLong(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Barcode").toLongLong(), 0);
}

// An empty object, one without personId, personId 0, and a full record of person 999; none of
// these is person 1234.
INSTANTIATE_TEST_SUITE_P(Cases, PhotoAnswerOfAnotherRecord,
    ::testing::Values(OtherRecordCase { "EmptyObject", "{}" },
        OtherRecordCase { "WithoutAnId", R"({"firstName": "Ada", "lastName": "Lovelace", "barcodes": ["ADA-1"]})" },
        OtherRecordCase { "PersonZero", R"({"personId": 0, "firstName": "Ada", "barcodes": ["ADA-1"]})" },
        OtherRecordCase { "AnotherPerson",
            R"({"personId": 999, "firstName": "Grace", "lastName": "Hopper",
                "portraitImageUrl": "https://img.example.test/999.jpg", "barcodes": ["GH-9"]})" }),
    [](const auto &info) { return std::string(info.param.label); });

// What the upload is for is the photo's address: an answer of this person
// that carries none a picture can be loaded from says the upload failed and
// stores nothing, since the picked picture would be gone on the page's next
// opening.
struct AnswerShapeCase
{
    const char *label;
    const char *body;
    const char *stored; // the address stored; nullptr: the upload failed and nothing is stored
};

void PrintTo(const AnswerShapeCase &c, std::ostream *os)
{
    *os << c.label;
}

class PhotoAnswerShape : public EditablePhotoTest, public ::testing::WithParamInterface<AnswerShapeCase>
{
};

TEST_P(PhotoAnswerShape, CountsAsAnUploadOnlyWithAnAddressToShow)
{
    const AnswerShapeCase &c = GetParam();
    server.script("PUT", "/api/person/1234/photo", ScriptedReply::withBody(c.body));
    EditableStudentPhotoWidget *photo = openPhoto(1234);
    ASSERT_NE(photo, nullptr);
    photo->model()->mediaPicker = TestMediaPicker::picking(pictureFile("portrait.png"));
    tapAndPick(photo);

    EXPECT_EQ(photoPuts().size(), 1);
    EXPECT_EQ(scalar("SELECT FirstName || ' ' || Surname FROM Person WHERE PersonId = 1234").toString(),
        "Ada Lovelace");
    // A refused answer leaves the same traces as a failed upload: the failure snack, the
    // placeholder, no shownFile, a null ImageUrl and no barcodes.
    if (!c.stored) {
        EXPECT_EQ(snack(), "Image failed to upload to Kelvo");
        EXPECT_EQ(photo->shown(), Shown::placeholder);
        EXPECT_FALSE(photo->model()->shownFile.has_value());
        EXPECT_TRUE(scalar("SELECT ImageUrl FROM Person WHERE PersonId = 1234").isNull());
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Barcode").toLongLong(), 0);
        return;
    }
    EXPECT_EQ(snack(), "Image Updated Successfully");
    EXPECT_TRUE(QTest::qWaitFor([&] { return photo->shown() == Shown::pickedFile; }, 3000));
    EXPECT_EQ(scalar("SELECT ImageUrl FROM Person WHERE PersonId = 1234").toString(), c.stored);
}

// Of these cases, only the https and http addresses are stored. A missing key, null, empty text,
// the text "null", a relative path, a number, or other fields without an address all fail.
INSTANTIATE_TEST_SUITE_P(Cases, PhotoAnswerShape,
    ::testing::Values(AnswerShapeCase { "WithoutAnAddress", R"({"personId": 1234})", nullptr },
        AnswerShapeCase { "NullAddress", R"({"personId": 1234, "portraitImageUrl": null})", nullptr },
        AnswerShapeCase { "EmptyAddress", R"({"personId": 1234, "portraitImageUrl": ""})", nullptr },
        AnswerShapeCase { "TheTextNull", R"({"personId": 1234, "portraitImageUrl": "null"})", nullptr },
        AnswerShapeCase { "NoWebAddress", R"({"personId": 1234, "portraitImageUrl": "photos/1234.jpg"})", nullptr },
        AnswerShapeCase { "AddressNotText", R"({"personId": 1234, "portraitImageUrl": 1234})", nullptr },
        AnswerShapeCase { "WithoutAnAddressButOtherFields",
            R"({"personId": 1234, "firstName": "Ada", "lastName": "Lovelace", "barcodes": ["ADA-1"]})", nullptr },
        AnswerShapeCase { "UsableAddress", R"({"personId": 1234, "portraitImageUrl": "https://photos.example/1234.jpg"})",
            "https://photos.example/1234.jpg" },
        AnswerShapeCase { "PlainHttpAddress", R"({"personId": 1234, "portraitImageUrl": "http://photos.example/1.png"})",
            "http://photos.example/1.png" }),
    [](const auto &info) { return std::string(info.param.label); });

// A 2xx body that is a JSON string rather than an object gets neither the success nor the failure
// snack. The placeholder stays and nothing is stored.
TEST_F(EditablePhotoTest, AnAnswerThatIsNoPersonStoresNothingAndSaysNothing)
{
    server.script("PUT", "/api/person/1234/photo", ScriptedReply::withBody(R"("stored")"));
    EditableStudentPhotoWidget *photo = openPhoto(1234);
    ASSERT_NE(photo, nullptr);
    const QString path = pictureFile("portrait.png");
    photo->model()->mediaPicker = TestMediaPicker::picking(path);
    tapAndPick(photo);
    EXPECT_EQ(photoPuts().size(), 1);
    EXPECT_EQ(snack(), "");
    EXPECT_EQ(photo->shown(), Shown::placeholder);
    EXPECT_TRUE(scalar("SELECT ImageUrl FROM Person WHERE PersonId = 1234").isNull());
}

// Picks that stop before any upload, each with the snack it should leave.
struct PickCase
{
    const char *label;
    const char *file; // empty: the pick is cancelled
    const char *snack;
    QByteArray (*bytes)() = nullptr; // none: a small picture of the file's type
};

void PrintTo(const PickCase &c, std::ostream *os)
{
    *os << c.label;
}

class PhotoPick : public EditablePhotoTest, public ::testing::WithParamInterface<PickCase>
{
};

TEST_P(PhotoPick, NothingIsUploaded)
{
    EditableStudentPhotoWidget *photo = openPhoto(1234);
    ASSERT_NE(photo, nullptr);
    // An empty file name stands for a cancelled pick, so no file is written. When bytes is set,
    // the saved picture is overwritten with those bytes under the same name.
    QString path = *GetParam().file ? pictureFile(GetParam().file) : QString();
    if (GetParam().bytes)
        writeTestFile(path, GetParam().bytes());
    photo->model()->mediaPicker = TestMediaPicker::picking(path);
    tapAndPick(photo);
    EXPECT_EQ(snack(), GetParam().snack);
    EXPECT_TRUE(photoPuts().isEmpty());
    EXPECT_FALSE(photo->model()->pickedFile.has_value());
    EXPECT_EQ(photo->shown(), Shown::placeholder);
}

// TooManyPixels is 6000×5000 = 30 million pixels, over the 24 million limit. OverTheCap is
// kPickedFileMaxBytes + 1 bytes, one over the cap shown as 16 MB. Bitmap is a real BMP, refused by
// its type.
INSTANTIATE_TEST_SUITE_P(Cases, PhotoPick,
    ::testing::Values(
        PickCase { "Cancelled", "", "" }, PickCase { "Bitmap", "portrait.bmp", "Invalid file format: image/bmp" },
        // The limits of every picture shown guard a picked one too.
        PickCase { "TooManyPixels", "huge.png", "The picture is too large: at most 24 million pixels can be used.",
            [] { return bitmapPng(6000, 5000); } },
        PickCase { "OverTheCap", "heavy.png", "The file is too large: at most 16 MB can be used.",
            [] { return QByteArray(kPickedFileMaxBytes + 1, 'x'); } }),
    [](const auto &info) { return std::string(info.param.label); });

// ---- a picked file is what its content is, whatever its name says

namespace {
// The start of an MP4 file: its "ftyp" box.
const QByteArray kMp4 = QByteArray("\x00\x00\x00\x18" "ftypmp42" "\x00\x00\x00\x00" "mp42isom", 24)
    + QByteArray("\x00\x00\x00\x08" "free", 8) + QByteArray(64, '\0');

// Takes no argument, unlike EditablePhotoTest::png, so it fits ContentCase::bytes.
QByteArray redPng()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

// sentType and sentSuffix are the Content-Type and filename ending expected in the formFile part.
// snack is checked only when the pick is refused.
struct ContentCase
{
    const char *label;
    const char *name;
    QByteArray (*bytes)();
    const char *sentType; // nullptr: refused, nothing is sent
    const char *sentSuffix;
    const char *snack;
};

void PrintTo(const ContentCase &c, std::ostream *os)
{
    *os << c.label;
}

class PhotoContent : public EditablePhotoTest, public ::testing::WithParamInterface<ContentCase>
{
};

TEST_P(PhotoContent, DecidesWhatIsSentAndAs)
{
    const ContentCase &c = GetParam();
    serverPerson(1234);
    EditableStudentPhotoWidget *photo = openPhoto(1234);
    ASSERT_NE(photo, nullptr);
    // Written directly rather than through pictureFile, so the file holds exactly c.bytes()
    // whatever its suffix says.
    const QString path = m_dir.filePath(QString::fromLatin1(c.name));
    const QByteArray bytes = c.bytes();
    writeTestFile(path, bytes);
    photo->model()->mediaPicker = TestMediaPicker::picking(path);
    tapAndPick(photo);

    if (!c.sentType) {
        EXPECT_EQ(snack(), c.snack);
        EXPECT_TRUE(photoPuts().isEmpty());
        EXPECT_FALSE(photo->model()->pickedFile.has_value());
        return;
    }
    EXPECT_EQ(snack(), "Image Updated Successfully");
    ASSERT_EQ(photoPuts().size(), 1);
    const QByteArray body = photoPuts().constFirst().body;
    const qsizetype part = body.indexOf("name=\"formFile\"; filename=\"");
    ASSERT_GE(part, 0);
    // head runs from the formFile disposition to the blank line that ends that part's headers, so
    // the checks cannot match text from the clientId part.
    const QByteArray head = body.mid(part, body.indexOf("\r\n\r\n", part) - part);
    // The closing quote after the suffix makes it the end of the filename, so "portrait.png.mp4"
    // would not pass as ".png".
    EXPECT_TRUE(head.contains(QByteArray(c.sentSuffix) + '"')) << head.toStdString();
    EXPECT_TRUE(head.contains(QByteArray("Content-Type: ") + c.sentType)) << head.toStdString();
    EXPECT_TRUE(body.contains(bytes));
}

// PNG content is sent as image/png with a .png name whatever it was picked as, and MP4 content as
// video/mp4. Text and BrokenPng are refused, with the reason given in the snack.
INSTANTIATE_TEST_SUITE_P(Cases, PhotoContent,
    ::testing::Values(
        ContentCase { "PngNamedPng", "portrait.png", redPng, "image/png", ".png", "" },
        ContentCase { "PngNamedMp4", "portrait.mp4", redPng, "image/png", ".png", "" },
        ContentCase { "PngNamedJpg", "portrait.jpg", redPng, "image/png", ".png", "" },
        ContentCase { "Mp4NamedMp4", "clip.mp4", [] { return kMp4; }, "video/mp4", ".mp4", "" },
        ContentCase { "TextNamedPng", "portrait.png", [] { return QByteArray("just some words\n"); }, nullptr, "",
            "Invalid file format: text/plain" },
        ContentCase { "TextNamedMp4", "clip.mp4", [] { return QByteArray("just some words\n"); }, nullptr, "",
            "Invalid file format: text/plain" },
        ContentCase { "BrokenPng", "portrait.png",
            [] { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("no picture follows"); }, nullptr, "",
            "Invalid file format: not a picture that can be read" }),
    [](const auto &info) { return std::string(info.param.label); });

// A reply delayed by 200 ms keeps the first upload running. A second tap after the PUT has reached
// the server must open no sheet and start no second PUT.
TEST_F(EditablePhotoTest, ASecondTapWhileOneRunsStartsNothing)
{
    serverPerson(1234);
    server.script("PUT", "/api/person/1234/photo", ScriptedReply::delayed(200));
    EditableStudentPhotoWidget *photo = openPhoto(1234);
    ASSERT_NE(photo, nullptr);
    const QString path = pictureFile("portrait.png");
    photo->model()->mediaPicker = TestMediaPicker::picking(path);
    QTest::mouseClick(photo, Qt::LeftButton, {}, QPoint(50, 50));
    chooseGallery();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 3000));
    QTest::mouseClick(photo, Qt::LeftButton, {}, QPoint(50, 50));
    // A second pick would open its sheet inside the tap; what the tap queued runs once.
    QCoreApplication::processEvents();
    for (QWidget *w : QApplication::allWidgets()) // the sheet lies inside the window
        EXPECT_FALSE(w->objectName() == "MediaSourceSheet" && w->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !photo->busy(); }, 5000));
    EXPECT_EQ(photoPuts().size(), 1);
    EXPECT_EQ(snack(), "Image Updated Successfully");
}

// withAddress stores an ImageUrl, served scripts a PNG at that address, personImage is the
// PersonImage setting, and shown is the state expected.
struct DisplayCase
{
    const char *label;
    bool withAddress;
    bool served;
    bool personImage;
    Shown shown;
};

void PrintTo(const DisplayCase &c, std::ostream *os)
{
    *os << c.label;
}

class PhotoDisplay : public EditablePhotoTest, public ::testing::WithParamInterface<DisplayCase>
{
};

TEST_P(PhotoDisplay, ShowsWhatTheAddressAndSettingGive)
{
    const DisplayCase &c = GetParam();
    // The setting is applied before the page opens, so the widget reads it on first display.
    FFAppState::instance().updateSettingsStruct([&](SettingsStruct &s) { s.PersonImage = c.personImage; });
    if (c.served) {
        ScriptedReply r = ScriptedReply::withBody(png(Qt::blue));
        // The served bytes are labelled as a PNG picture.
        r.contentType = "image/png";
        server.script("GET", "/img/ada.png", r);
    }
    const QString address = server.root() + "/img/ada.png";
    EditableStudentPhotoWidget *photo = openPhoto(1234, c.withAddress ? QVariant(address) : QVariant());
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return photo->shown() == c.shown; }, 3000)) << int(photo->shown());
    if (c.shown == Shown::networkImage || c.shown == Shown::errorImage) {
        // The widget asks for a 100×100 cropped version by appending a query. An unserved address
        // is still requested, and its failed load is what leads to errorImage.
        EXPECT_EQ(photo->requestedAddress(), address + "?width=100&height=100&mode=crop");
        const auto gets = server.requestsTo("GET", "/img/ada.png");
        ASSERT_FALSE(gets.isEmpty());
        EXPECT_EQ(gets.constFirst().rawQuery, "width=100&height=100&mode=crop");
    } else {
        EXPECT_TRUE(server.requestsTo("GET", "/img/ada.png").isEmpty());
    }
}

// SettingOff has a served address yet shows badgeOnly, so the setting alone stops the fetch.
INSTANTIATE_TEST_SUITE_P(Cases, PhotoDisplay,
    ::testing::Values(DisplayCase { "NetworkPhoto", true, true, true, Shown::networkImage },
        DisplayCase { "UnloadablePhoto", true, false, true, Shown::errorImage },
        DisplayCase { "NoAddressSettingOn", false, false, true, Shown::placeholder },
        DisplayCase { "NoAddressSettingOff", false, false, false, Shown::placeholder },
        DisplayCase { "SettingOff", true, true, false, Shown::badgeOnly }),
    [](const auto &info) { return std::string(info.param.label); });

// glyph is the icon code point expected for the state; accent chooses the theme's accent1 colour
// over alternate.
struct ConsentCase
{
    bool consent;
    char32_t glyph;
    bool accent;
};

class ConsentIndicator : public ::testing::TestWithParam<ConsentCase>
{
};

// Built with no window. Checks the 24×24 size and a non-null pixmap, then that flipping the
// consent changes the glyph.
TEST_P(ConsentIndicator, OneIconPerState)
{
    ConsentGivenWidget w(GetParam().consent);
    EXPECT_EQ(w.glyph(), GetParam().glyph);
    const TesselTheme &theme = TesselTheme::of(&w);
    EXPECT_EQ(w.colour(), GetParam().accent ? theme.accent1() : theme.alternate());
    EXPECT_EQ(w.size(), QSize(24, 24));
    EXPECT_FALSE(w.pixmap().isNull());
    w.setConsent(!GetParam().consent);
    EXPECT_NE(w.glyph(), GetParam().glyph);
}

// The cases are named Given and NotGiven after the consent value.
INSTANTIATE_TEST_SUITE_P(Cases, ConsentIndicator,
    ::testing::Values(ConsentCase { true, 0xF164, true }, ConsentCase { false, 0xF165, false }),
    [](const auto &info) { return std::string(info.param.consent ? "Given" : "NotGiven"); });
