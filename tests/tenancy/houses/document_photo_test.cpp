// Document photos with the fake camera: the file name and folder, the JPEG,
// PhotoPath handed over only after the file was written, no camera, and the viewer.
#include "tenancy/houses/DocumentPhotos.h"
#include "tenancy/houses/u_dj_tp.h"
#include "tenancy/houses/u_mx_tp.h"

#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/ui/FormRunner.h"
#include "platform/camera/Jpeg.h"

#include "tests/sim/FakeCamera.h"
#include "tests/support/Environment.h"
#include "tests/support/ModalForms.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using tvtest::child;

// The first value of the first quantisation table: 8 for libjpeg's luminance table at quality 75.
int firstQuantValue(const QByteArray& jpeg)
{
    // By the JPEG layout, the quantisation-table marker is followed by a two-byte length and one
    // precision/table byte, so the first table value sits five bytes after the marker starts. The
    // helper returns -1 when there is no marker or the data ends before that byte. A failed or
    // truncated write then fails the equality check instead of reading past the array.
    const int at = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    // QByteArray elements are plain char and may be signed, so the cast to quint8 keeps table
    // values above 127 from turning negative.
    return at < 0 || at + 5 >= jpeg.size() ? -1 : quint8(jpeg[at + 5]);
}

// The name joins the document number and the time as year, month, day, hour, minute, second. For
// 2024-05-06 10:07:05 that is 20240506100507, so the seconds come last and two shots a second
// apart get different names.
TEST(DocumentPhotoFiles, NameSecondsBeforeMinutesAndOneSafeComponent)
{
    const QDateTime at(QDate(2024, 5, 6), QTime(10, 7, 5));
    EXPECT_EQ(tv::tenancy::PhotoFileName("Sfd0000012", at), "Sfd0000012_20240506100507.jpg");
    // Same minute, other second: another name.
    EXPECT_NE(tv::tenancy::PhotoFileName("Sfd0000012", at.addSecs(1)), tv::tenancy::PhotoFileName("Sfd0000012", at));
    // Each hostile or empty document number must still give a path directly inside image_dj under
    // the program folder. A parent-directory step, a bare "..", or a backslash fails the check if
    // it moves the file or adds a folder.
    for (const QString& doc : {QStringLiteral("../../etc/x"), QStringLiteral(".."), QStringLiteral("a\\b"),
                               QStringLiteral("")}) {
        const QFileInfo f(tv::tenancy::PhotoFilePath("/prog/", doc, at));
        // absolutePath is the folder alone, so any extra component the number smuggled in shows up
        // here. The streamed doc names the case that failed.
        EXPECT_EQ(f.absolutePath(), "/prog/image_dj") << doc.toStdString();
        EXPECT_TRUE(f.isAbsolute());
    }
    // A relative stored path with a backslash is joined to the program folder with a forward
    // slash. An absolute path is returned unchanged.
    EXPECT_EQ(tv::tenancy::ResolvePhotoPath("image_dj\\Sfd1_1.jpg", "/prog/"), "/prog/image_dj/Sfd1_1.jpg");
    EXPECT_EQ(tv::tenancy::ResolvePhotoPath("/abs/p.jpg", "/prog/"), "/abs/p.jpg");
}

TEST(DocumentPhotoFiles, JpegOfTheWholeFrameAtQuality75)
{
    tvtest::TempDrives drives;
    const QString path = drives.c() + "/frame.jpg";
    QString error;
    // A 640x480 fake frame is written at quality 75; on failure the writer's error text is printed
    // with the assertion.
    ASSERT_TRUE(tv::camera::WriteJpeg(tvsim::FakeFrame({640, 480}, 1), path, 75, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(firstQuantValue(bytes), 8);
    // The size read back from the file equals the frame size, so the whole frame is encoded,
    // neither cropped nor scaled.
    EXPECT_EQ(QImageReader(path).size(), QSize(640, 480));
    // A null image must fail and leave no file under the requested name, so no caller finds an
    // empty or partial JPEG there.
    EXPECT_FALSE(tv::camera::WriteJpeg(QImage(), drives.c() + "/none.jpg", 75, &error));
    EXPECT_FALSE(QFile::exists(drives.c() + "/none.jpg"));
}

// Each test starts from a reset session with ProgramDir set to a temporary program folder. The
// photo folder is removed so the tests can see the form create it.
class DocumentPhotoForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSession();
        ProgramDir = prog.path();
        QDir(prog.path() + "image_dj").removeRecursively();   // the form makes it
        // The stale value lets tests tell that the form clears PhotoPath on opening rather than
        // leaving an earlier result behind.
        PhotoPath = QStringLiteral("stale.jpg");
    }
    void TearDown() override { ResetSession(); }

    tvtest::ProgramFolder prog;
    // This fixed time is what yields the 20240506100507 part of every expected file name in these
    // tests.
    tvtest::FixedClock clock{QDateTime(QDate(2024, 5, 6), QTime(10, 7, 5))};
    tvtest::ScriptedDialogs dialogs;
    tvtest::ModalForms forms;
    // Tests change camera.options before opening the form and read camera.opened and
    // camera.lastFrame afterwards.
    tvsim::FakeCameraInstaller camera;
};

TEST_F(DocumentPhotoForm, SnapshotSavedAndItsAbsolutePathHandedOver)
{
    // The callback passed to forms.expect drives the next modal dialog. Inside it PhotoPath is
    // already empty, so the stale value seeded by the fixture was cleared when the form opened,
    // before any snapshot.
    forms.expect([&](QDialog* d) {
        EXPECT_TRUE(PhotoPath.isEmpty());
        EXPECT_EQ(d->windowTitle(), "单据图片");
        child<QPushButton>(d, "btnShot")->click();
        // The second snapshot must replace the first. The saved file is compared with
        // camera.lastFrame further down.
        child<QPushButton>(d, "btnShot")->click();   // the last snapshot counts
        EXPECT_FALSE(child<QLabel>(d, "Image1")->pixmap().isNull());
        child<QPushButton>(d, "btnSave")->click();
    });
    // Opened by class name with the number as a property, as the journal does.
    RegisterDocumentPhotoForms();
    // NamedForm returns a factory. The created widget is owned by the unique_ptr and freed when
    // the test ends.
    std::unique_ptr<QWidget> w(tv::core::NamedForm("Tfrm_mx_tp")());
    w->setProperty("DocNo", QStringLiteral("Sfd0000012"));
    // PhotoPath is read only after exec returns, because the path is handed over only once the
    // file exists.
    tv::ui::FormRunner::exec(qobject_cast<QDialog*>(w.get()));
    tv::core::ClearFormRegistry();
    const QString path = PhotoPath;
    // The expected path is passed through QDir::cleanPath, so the handed-over path must be
    // absolute and already normalised.
    EXPECT_EQ(path, QDir::cleanPath(prog.path() + "image_dj/Sfd0000012_20240506100507.jpg"));
    // The camera is opened once, even though two snapshots were taken.
    EXPECT_EQ(camera.opened, 1);
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(640, 480));
    // The frame written is the last one taken (a photo of its blue channel).
    EXPECT_NEAR(qBlue(saved.pixel(600, 400)), qBlue(camera.lastFrame.pixel(600, 400)), 12);
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(DocumentPhotoForm, NoPathWithoutASavedPhoto)
{
    // Each case has a failure to arrange, whether to click snapshot, and an expected message
    // prefix. An empty message means save is not clicked and no dialog may appear.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool shoot;
        QString message;
    };
    const std::vector<Case> cases = {
        {"closed without saving", [] {}, false, ""},
        {"saved without a snapshot", [] {}, false, "没有拍摄照片，请先拍照！"},
        {"the folder cannot be made", [&] { prog.write("image_dj", "a file in the way"); }, true, "照片保存失败："},
        {"the camera gives no frame", [&] { camera.options.captureFails = true; }, true, "拍摄照片失败"},
        {"no camera", [&] { camera.options.present = false; }, true, "拍摄照片失败"},
    };
    // All cases share one fixture, so their arrangements accumulate. The file in the way, the
    // failing capture and the missing camera all stay set for the cases after them.
    for (const Case& c : cases) {
        c.arrange();
        // Counting dialogs beforehand limits the message check to the texts this case produced.
        const int before = dialogs.texts().size();
        forms.expect([&](QDialog* d) {
            if (c.shoot)
                child<QPushButton>(d, "btnShot")->click();
            if (!c.message.isEmpty())
                child<QPushButton>(d, "btnSave")->click();
            // After a failed or skipped save the form must still be open; it is then closed by
            // reject.
            EXPECT_TRUE(d->isVisible()) << c.what;
            d->reject();
        });
        EXPECT_EQ(TakeDocumentPhoto("Sfd0000012"), "") << c.what;
        EXPECT_TRUE(PhotoPath.isEmpty()) << c.what;
        if (c.message.isEmpty())
            EXPECT_EQ(dialogs.texts().size(), before) << c.what;
        else
            EXPECT_TRUE(dialogs.texts().mid(before).join('|').startsWith(c.message)) << c.what;
    }
    // No case may leave a directory at image_dj.
    EXPECT_FALSE(QFileInfo(prog.path() + "image_dj").isDir());
}

// No camera, or one that fails as it starts: the form says so in Chinese, the
// system's own (English) reason on a line of its own.
TEST_F(DocumentPhotoForm, WithoutACameraTheFormSaysSo)
{
    // With an empty reason the text is the Chinese sentence alone, with no trailing newline.
    EXPECT_EQ(tv::camera::CameraNotStartedText(QString()), "摄像头不能启动，不能拍照！");
    const struct {
        bool present;
        QString startError;
        QString text;
    } cases[] = {
        {false, {}, "没有找到摄像头，不能拍照！"},
        {true, "Camera is in use", "摄像头不能启动，不能拍照！\nCamera is in use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        camera.options.present = c.present;
        camera.options.startError = c.startError;
        forms.expect([&](QDialog* d) {
            // Without a working camera the reason stands in label VideoCap1. Clicking btnFormat
            // shows the same text again as a dialog.
            EXPECT_EQ(child<QLabel>(d, "VideoCap1")->text(), c.text);
            child<QPushButton>(d, "btnFormat")->click();
            EXPECT_EQ(dialogs.last().text, c.text);
            d->reject();
        });
        TakeDocumentPhoto("Sfd0000012");
    }
    // One photo form was shown per case.
    EXPECT_EQ(forms.shown().size(), 2);
}

// Without a camera a scan of the document is chosen instead and saved under
// the photo's own name; a file that is no picture is refused.
TEST_F(DocumentPhotoForm, WithoutACameraAPictureFileIsSavedAsThePhoto)
{
    camera.options.present = false;
    QImage scan(800, 600, QImage::Format_RGB32);
    // A solid fill with blue 200 lets the saved JPEG be checked at a single pixel.
    scan.fill(QColor(20, 40, 200));
    const QString scanPath = prog.path() + "scan.png";
    ASSERT_TRUE(scan.save(scanPath));
    prog.write("notes.txt", "not a picture");
    forms.expect([&](QDialog* d) {
        auto* f = qobject_cast<Tfrm_mx_tp*>(d);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->btnFile->isVisible());
        // choosePictureFile replaces the file dialog, so each click gets the path set just before
        // it.
        f->choosePictureFile = [&] { return prog.path() + "notes.txt"; };
        f->btnFile->click();
        EXPECT_TRUE(dialogs.last().text.startsWith("该文件不是可读的图片：")) << dialogs.last().text.toStdString();
        // A refused file leaves no snapshot, so save would have nothing to write.
        EXPECT_TRUE(f->Snapshot().isNull());
        f->choosePictureFile = [] { return QString(); };   // cancelled
        f->btnFile->click();
        EXPECT_TRUE(f->Snapshot().isNull());
        f->choosePictureFile = [&] { return scanPath; };
        f->btnFile->click();
        EXPECT_FALSE(f->Image1->pixmap().isNull());
        f->btnSave->click();
    });
    // The chosen picture is saved under the same name a camera shot would get, at its full 800x600
    // size.
    EXPECT_EQ(TakeDocumentPhoto("Sfd0000012"), QDir::cleanPath(prog.path() + "image_dj/Sfd0000012_20240506100507.jpg"));
    const QImage saved(PhotoPath);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(800, 600));
    EXPECT_NEAR(qBlue(saved.pixel(400, 300)), 200, 12);

    // With a camera there is nothing to choose.
    camera.options.present = true;
    forms.expect([&](QDialog* d) {
        EXPECT_FALSE(child<QPushButton>(d, "btnFile")->isVisible());
        d->reject();
    });
    // A second document number is used, and the return value is not needed here.
    TakeDocumentPhoto("Sfd0000013");
}

TEST_F(DocumentPhotoForm, VideoFormatChosenFromTheCamerasList)
{
    Tfrm_mx_tp* form = nullptr;
    forms.expect([&](QDialog* d) {
        form = qobject_cast<Tfrm_mx_tp*>(d);
        // This second expectation is registered inside the first, so it matches the formats dialog
        // opened by btnFormat, not the photo form.
        forms.expect([](QDialog* f) {
            auto* list = child<QListWidget>(f, "lstFormats");
            // The fake camera offers two formats; the second row is chosen and accepted.
            EXPECT_EQ(list->count(), 2);
            list->setCurrentRow(1);
            f->accept();
        });
        child<QPushButton>(d, "btnFormat")->click();
        child<QPushButton>(d, "btnShot")->click();
        EXPECT_FALSE(form->Snapshot().isNull());
        d->reject();
    });
    TakeDocumentPhoto("Sfd1");
    // Two dialogs were shown: the photo form and the formats list.
    EXPECT_EQ(forms.shown().size(), 2);
}

TEST_F(DocumentPhotoForm, ViewerShowsAStoredPhotoAndReportsAMissingOne)
{
    QDir().mkpath(prog.path() + "image_dj");
    ASSERT_TRUE(tv::camera::WriteJpeg(tvsim::FakeFrame({320, 240}, 3), prog.path() + "image_dj/Sfd1_1.jpg", 75));
    {
        // Opened by class name, as the journal does.
        RegisterDocumentPhotoForms();
        std::unique_ptr<QWidget> w(tv::core::NamedForm("Tfrm_dj_tp")());
        // The relative, backslashed path is resolved against the program folder before loading.
        w->setProperty("ImageFile", QStringLiteral("image_dj\\Sfd1_1.jpg"));   // as older rows hold it
        w->show();
        // The pixmap has the stored file's 320x240 size, and no message is shown.
        EXPECT_EQ(child<QLabel>(w.get(), "Image1")->pixmap().size(), QSize(320, 240));
        EXPECT_TRUE(dialogs.texts().isEmpty());
        tv::core::ClearFormRegistry();
    }
    // The form is built directly with an absolute path to a file that does not exist. It shows no
    // picture and reports the file.
    Tfrm_dj_tp missing;
    missing.ImageFile = prog.path() + "image_dj/none.jpg";
    missing.show();
    EXPECT_TRUE(missing.Image1->pixmap().isNull());
    EXPECT_TRUE(dialogs.last().text.startsWith("图片文件不能打开："));
}

} // namespace
