/*
 * Gets prepared pages onto printers and into PDF files, and routes the report layer's messages.
 * Both outputs take the paper from layoutFor and draw through paintAll, each at its device's own
 * pixels per millimetre. The print dialog and the message box can each be replaced by a handler
 * held in a function-local static, in force until set again.
 */
#include "platform/report/Output.h"

#include "platform/ui/Dialogs.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace tv::report {

namespace {

PrintDialogHandler& dialogHandler()
{
    static PrintDialogHandler h;
    return h;
}

MessageHandler& messageHandler()
{
    static MessageHandler h;
    return h;
}

QPageLayout layoutFor(const PreparedPages& pages)
{
    const QSizeF s = pages.pageSize;
    const bool landscape = s.width() > s.height();
    // QPageSize takes portrait measures, so a 297 × 210 mm page is given as 210 × 297 and marked
    // landscape; FuzzyMatch lets a size close to a standard paper be taken as that paper.
    const QPageSize size(landscape ? s.transposed() : s, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Paints `indexes` onto an open painter, one page each.
void paintAll(QPainter& painter, QPagedPaintDevice& device, const PreparedPages& pages, const std::vector<int>& indexes,
              double pixelsPerMm)
{
    bool first = true;
    for (int i : indexes) {
        // A device opens on its first page, so a new page is started only before the second and
        // later ones.
        if (!first)
            device.newPage();
        first = false;
        paintPage(painter, pages.pages[size_t(i)], pixelsPerMm);
    }
}

} // namespace

void setupPrinter(QPrinter& printer, const PreparedPages& pages)
{
    // Full page puts the origin at the paper's corner instead of the printable area, so the
    // template's own margins place the items.
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(pages));
    if (!pages.title.isEmpty())
        printer.setDocName(pages.title);
}

bool printPages(QPrinter& printer, const PreparedPages& pages, int currentPage)
{
    if (pages.count() == 0)
        return false;
    int from = 1, to = pages.count();
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        from = std::max(1, printer.fromPage());
        // A range end of 0 means unset and counts as the last page; a range of 2 to 9 on 5 pages
        // prints 2 to 5.
        to = std::min(pages.count(), printer.toPage() > 0 ? printer.toPage() : pages.count());
        break;
    case QPrinter::CurrentPage:
        from = to = std::clamp(currentPage, 1, pages.count());
        break;
    default:
        break;
    }
    // A range starting past the end, such as 7 to 9 on 5 pages, leaves from above to and prints
    // nothing.
    if (from > to)
        return false;
    // Copies the printer cannot make itself are made here, collated or not.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    // For pages 1 to 2 in two copies the order is 0, 1, 0, 1 collated and 0, 0, 1, 1 otherwise.
    std::vector<int> order;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            for (int p = from; p <= to; ++p)
                order.push_back(p - 1);
    } else {
        for (int p = from; p <= to; ++p)
            for (int c = 0; c < copies; ++c)
                order.push_back(p - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    paintAll(painter, printer, pages, order, printer.resolution() / 25.4);
    return painter.end();
}

bool printWithDialog(const PreparedPages& pages, int currentPage, QWidget* parent)
{
    if (pages.count() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer, pages);
    printer.setFromTo(1, pages.count());
    // A set handler replaces the dialog and gets the printer already set up; returning false
    // cancels without a message.
    if (const PrintDialogHandler& h = dialogHandler()) {
        if (!h(printer, pages.count(), currentPage))
            return false;
    } else {
        QPrintDialog dlg(&printer, parent);
        dlg.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                       QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintCollateCopies |
                       QAbstractPrintDialog::PrintShowPageSize);
        dlg.setMinMax(1, pages.count());
        if (dlg.exec() != QDialog::Accepted)
            return false;
    }
    // Only a failure to print shows a message; a cancelled dialog returns false quietly.
    if (!printPages(printer, pages, currentPage)) {
        showMessage(QStringLiteral("打印失败，请检查打印机！"));
        return false;
    }
    return true;
}

bool exportPdf(const PreparedPages& pages, const QString& fileName, QString* error)
{
    if (pages.count() == 0) {
        if (error)
            *error = QStringLiteral("没有可导出的页面");
        return false;
    }
    QPdfWriter writer(fileName);
    // At 600 dpi each millimetre is 600 / 25.4 ≈ 23.62 PDF pixels.
    writer.setResolution(600);
    writer.setPageLayout(layoutFor(pages));
    writer.setTitle(pages.title);
    writer.setCreator(QStringLiteral("Tenvoro"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(fileName);
        return false;
    }
    std::vector<int> all(size_t(pages.count()));
    for (int i = 0; i < pages.count(); ++i)
        all[size_t(i)] = i;
    paintAll(painter, writer, pages, all, writer.resolution() / 25.4);
    // A false end() is reported as a failure to write the file.
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(fileName);
        return false;
    }
    return true;
}

void setPrintDialogHandler(PrintDialogHandler handler)
{
    dialogHandler() = std::move(handler);
}

void setMessageHandler(MessageHandler handler)
{
    messageHandler() = std::move(handler);
}

void showMessage(const QString& text)
{
    if (const MessageHandler& h = messageHandler()) {
        h(text);
        return;
    }
    tv::ui::Dialogs::warning(text);
}

} // namespace tv::report
