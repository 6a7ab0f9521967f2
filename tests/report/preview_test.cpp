// The print-preview window driven through its named controls.
#include "ReportTestData.h"

#include "core/U_Preview.h"
#include "platform/report/FrReport.h"
#include "platform/report/Output.h"
#include "tests/support/ModalForms.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPrinter>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace reporttest;
using tvtest::child;

namespace {

// Three pages: one per row.
const char* kPerRow = "[Report]\nPage=A5\n[Band MasterData]\nHeight=20\nNewPageAfter=1\n"
                      "[Memo M]\nRect=0,0,100,10\nText=房号 [fw_code]\n";

// Each test starts from a hidden preview form with three prepared pages, one per house row, on
// page 1. rows stays a member because the data set was given this same shared source, so a test
// that edits it changes what the next PrepareReport reads.
class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = new TFrmPreView(nullptr);
        rows = houseList(3);
        ds.setDataSet(rows);
        rep.setDataSet(&ds);
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs on
        // a template that did not load.
        ASSERT_TRUE(rep.LoadFromText(QString::fromUtf8(kPerRow)));
        rep.setPreview(form->frPreview1);
        ASSERT_TRUE(rep.PrepareReport());
        rep.ShowPreparedReport();
    }
    void TearDown() override
    {
        // Clearing the handler keeps a print stub installed by one test from answering in the
        // next. The form has no parent, so it is deleted here by hand.
        tv::report::setPrintDialogHandler({});
        delete form;
    }
    QToolButton* button(const char* name) { return child<QToolButton>(form, QLatin1String(name)); }
    int page() const { return form->frPreview1->Page(); }

    TFrmPreView* form = nullptr;
    std::shared_ptr<tv::report::TableRowSource> rows;
    TfrDBDataSet ds;
    TfrReport rep;
};

} // namespace

TEST_F(PreviewWindow, IsBuiltHiddenWithTheNamedButtonsInOrder)
{
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FrmPreView, form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Custom preview"));
    EXPECT_EQ(form->Panel1->height(), 33);
    EXPECT_EQ(child<QWidget>(form, QStringLiteral("Panel2"))->maximumHeight(), 24);
    EXPECT_EQ(child<TfrPreview>(form, QStringLiteral("frPreview1")), form->frPreview1);
    // Listed in the left-to-right order the toolbar must show them.
    const std::pair<const char*, const char*> hints[] = {
        {"frSpeedButton2", "实际大小"}, {"frSpeedButton1", "适合窗口"}, {"frSpeedButton3", "适合宽度"},
        {"frSpeedButton4", "第一页"},   {"frSpeedButton5", "上一页"},   {"frSpeedButton6", "下一页"},
        {"frSpeedButton7", "最后一页"}, {"frSpeedButton10", "打印"},    {"frSpeedButton11", "关闭"}};
    auto* bar = qobject_cast<QHBoxLayout*>(form->Panel1->layout());
    ASSERT_NE(bar, nullptr);
    int lastIndex = -1;
    for (const auto& [name, hint] : hints) {
        QToolButton* b = button(name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(hint)) << name;
        EXPECT_EQ(b->size(), QSize(24, 24)) << name;
        const int idx = bar->indexOf(b);
        // lastIndex starts at -1, so this also fails for a button that is not in the bar at all,
        // since indexOf then gives -1.
        EXPECT_GT(idx, lastIndex) << name << " out of order";
        lastIndex = idx;
    }
    EXPECT_TRUE(button("frSpeedButton3")->isHidden());
    EXPECT_TRUE(button("frSpeedButton2")->isChecked());
}

// The first and last pages must stop the previous and next buttons rather than wrap around.
TEST_F(PreviewWindow, PageButtonsMoveWithinThePages)
{
    ASSERT_EQ(form->frPreview1->AllPages(), 3);
    EXPECT_EQ(page(), 1);
    button("frSpeedButton5")->click();   // 上一页 on the first page
    EXPECT_EQ(page(), 1);
    button("frSpeedButton6")->click();
    EXPECT_EQ(page(), 2);
    button("frSpeedButton7")->click();
    EXPECT_EQ(page(), 3);
    button("frSpeedButton6")->click();   // 下一页 on the last page
    EXPECT_EQ(page(), 3);
    button("frSpeedButton5")->click();
    EXPECT_EQ(page(), 2);
    button("frSpeedButton4")->click();
    EXPECT_EQ(page(), 1);
}

TEST_F(PreviewWindow, KeysGoToThePreviewWhicheverControlHasTheFocus)
{
    // Each round sends the keys to a different widget: a toolbar button, Panel2 and the form
    // itself. Clicking the first-page button first resets to page 1, so PageDown must land on 2
    // and Ctrl+End on 3.
    for (QWidget* target : {static_cast<QWidget*>(button("frSpeedButton11")), static_cast<QWidget*>(form->Panel2),
                            static_cast<QWidget*>(form)}) {
        button("frSpeedButton4")->click();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
        EXPECT_EQ(page(), 2) << target->objectName().toStdString();
        QKeyEvent last(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(target, &last);
        EXPECT_EQ(page(), 3) << target->objectName().toStdString();
    }
}

TEST_F(PreviewWindow, ActivationReturnsToActualSize)
{
    button("frSpeedButton1")->click();   // 适合窗口
    EXPECT_TRUE(button("frSpeedButton1")->isChecked());
    EXPECT_FALSE(button("frSpeedButton2")->isChecked());
    EXPECT_EQ(form->frPreview1->zoomMode(), QPrintPreviewWidget::FitInView);

    // A second report shown in the window opens at 100 per cent again.
    tvtest::ModalForms forms;
    QPrintPreviewWidget::ZoomMode modeShown = QPrintPreviewWidget::FitInView;
    bool actualPressed = false;
    // The callback gets the dialog ShowModal opens and runs its checks while it is up.
    // WindowActivate there must undo the fit-to-window zoom set above. The close button then ends
    // the modal run with 1.
    forms.expect([&](QDialog* d) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(d, &activate);
        modeShown = form->frPreview1->zoomMode();
        actualPressed = button("frSpeedButton2")->isChecked();
        d->grab().save(outputDir() + QStringLiteral("/preview-window.png"));   // kept for a look by eye
        button("frSpeedButton11")->click();
    });
    // Preparing and showing again before ShowModal makes this a second report in the same window.
    ASSERT_TRUE(rep.PrepareReport());
    rep.ShowPreparedReport();
    EXPECT_EQ(form->ShowModal(), 1);
    EXPECT_EQ(modeShown, QPrintPreviewWidget::CustomZoom);
    EXPECT_DOUBLE_EQ(form->frPreview1->zoomFactor(), 1.0);
    EXPECT_TRUE(actualPressed);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PreviewWindow, CloseBoxGivesCancelAndTheWindowStaysForTheNextReport)
{
    tvtest::ModalForms forms;
    // Closing through the window rather than the close button makes ShowModal return 2.
    forms.expect([](QDialog* d) { d->close(); });
    EXPECT_EQ(form->ShowModal(), 2);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FrmPreView, form);

    // The next report replaces the pages.
    rows->clearRows();
    // Since the data set holds this same source, clearing it and adding one row gives the next
    // preparation a single page.
    rows->addRow({QStringLiteral("Z-9"), QStringLiteral("李四"), 1.0});
    ASSERT_TRUE(rep.PrepareReport());
    rep.ShowPreparedReport();
    EXPECT_EQ(form->frPreview1->AllPages(), 1);
    EXPECT_EQ(page(), 1);
    EXPECT_TRUE(form->frPreview1->pages()->pageText(0).contains(QStringLiteral("Z-9")));
}

TEST_F(PreviewWindow, PrintGoesThroughTheDialogAndTheWindowStaysOpen)
{
    tvtest::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("printed.pdf"));
    int dialogs = 0;
    int pagesOffered = 0;
    // Replaces the print dialog. The handler counts calls, records the page count offered, sends
    // output to a PDF file, asks for pages 2 to 3, and returns true to go ahead.
    tv::report::setPrintDialogHandler([&](QPrinter& printer, int pageCount, int) {
        ++dialogs;
        pagesOffered = pageCount;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    });
    tvtest::ModalForms forms;
    bool stillOpen = false;
    forms.expect([&](QDialog* d) {
        // Printing inside the modal run lets the test see whether the window is still visible
        // right after printing.
        button("frSpeedButton10")->click();
        stillOpen = d->isVisible();
        button("frSpeedButton11")->click();
    });
    EXPECT_EQ(form->ShowModal(), 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(pagesOffered, 3);
    const QString text = pdfText(pdf);
    // R001 is only on page 1, so its absence shows the handler's page range was applied.
    EXPECT_FALSE(text.contains(QStringLiteral("R001")));
    EXPECT_TRUE(text.contains(QStringLiteral("房号 R002")));
    EXPECT_TRUE(text.contains(QStringLiteral("房号 R003")));

    // A cancelled dialog prints nothing.
    tv::report::setPrintDialogHandler([&](QPrinter&, int, int) { return false; });
    // Removing the file first means any PDF found afterwards could only come from this second
    // print.
    QFile::remove(pdf);
    button("frSpeedButton10")->click();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PreviewWindow, PageWidthModeStaysAvailableToTheProgram)
{
    // Calls the slots directly because frSpeedButton3 is hidden. Returning to actual size must
    // give CustomZoom at factor 1.0.
    form->frSpeedButton3Click();
    EXPECT_EQ(form->frPreview1->zoomMode(), QPrintPreviewWidget::FitToWidth);
    form->frSpeedButton2Click();
    EXPECT_EQ(form->frPreview1->zoomMode(), QPrintPreviewWidget::CustomZoom);
    EXPECT_DOUBLE_EQ(form->frPreview1->zoomFactor(), 1.0);
}

// A report with no preview of its own still never shows anything but our preview.
TEST(ReportPreview, WithoutAPreviewSetThePagesShowInAWindowOfTheirOwn)
{
    // No setPreview here, so ShowReport must open its own window. The callback reads the page
    // count from the TfrPreview in that dialog and accepts it.
    auto rows = houseList(2);
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    ASSERT_TRUE(rep.LoadFromText(QString::fromUtf8(kPerRow)));
    tvtest::ModalForms forms;
    int pagesShown = 0;
    forms.expect([&](QDialog* d) {
        // With no TfrPreview in the dialog, pagesShown stays 0 and the page check fails.
        if (auto* p = d->findChild<TfrPreview*>())
            pagesShown = p->AllPages();
        d->accept();
    });
    rep.ShowReport();
    EXPECT_EQ(forms.shown().size(), 1);
    EXPECT_EQ(pagesShown, 2);
}

// Bold text stays bold on screen, as it is on paper and in the PDF: the same
// words take more ink in the preview when they are bold.
TEST(ReportPreview, BoldTextStaysBoldOnScreen)
{
    // Renders one memo at size 18, bold or not, in a 900 by 700 preview at 100 per cent. It grabs
    // the preview widget and counts the pixels whose gray level is below 100.
    auto inkOnScreen = [](bool bold) {
        const QString tmpl = QStringLiteral("[Report]\nPage=A5\nMargins=0\n[Band MasterData]\nHeight=30\n"
                                            "[Memo B]\nRect=4,5,120,14\nText=收据合计金额\nFont=,18%1\n")
                                 .arg(bold ? QStringLiteral(",bold") : QString());
        auto rows = houseList(1);
        TfrDBDataSet ds;
        ds.setDataSet(rows);
        TfrReport rep;
        rep.setDataSet(&ds);
        EXPECT_TRUE(rep.LoadFromText(tmpl));
        EXPECT_TRUE(rep.PrepareReport());
        TFrmPreView form(nullptr);
        form.resize(900, 700);
        rep.setPreview(form.frPreview1);
        rep.ShowPreparedReport();
        form.show();
        // Running pending events after show and after Zoom100 lets layout and painting happen
        // before the grab.
        QApplication::processEvents();
        form.frPreview1->Zoom100();
        QApplication::processEvents();
        const QImage shot = form.frPreview1->grab().toImage();
        shot.save(outputDir() + QStringLiteral("/preview-%1.png").arg(bold ? QStringLiteral("bold") : QStringLiteral("regular")));
        // Each comparison adds 1 or 0, so dark ends as a pixel count.
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 100;
        return dark;
    };
    const int regular = inkOnScreen(false);
    const int bold = inkOnScreen(true);
    // More than 100 dark pixels rules out a blank grab. Bold must then exceed 1.2 times regular: a
    // regular count of 2000 needs more than 2400.
    ASSERT_GT(regular, 100);
    EXPECT_GT(bold, regular * 1.2) << "bold " << bold << " regular " << regular;
}
