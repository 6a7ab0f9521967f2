#pragma once
// Getting prepared pages out: printers (through the print dialog), PDF files,
// and the messages the report layer shows.

#include "platform/report/Pages.h"

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace tv::report {

// Sets a printer (or the preview's printer) to the pages' paper, with no
// margins of its own: the templates carry their margins.
void setupPrinter(QPrinter& printer, const PreparedPages& pages);

// Prints the pages the printer's range selects (all, a range or
// `currentPage`), in as many copies as it asks. Returns false when the printer
// cannot be opened.
bool printPages(QPrinter& printer, const PreparedPages& pages, int currentPage = 1);

// Shows the print dialog (copies, collation, all pages, the current page or a
// page range) and prints. Returns true when something was printed.
bool printWithDialog(const PreparedPages& pages, int currentPage, QWidget* parent);

// Writes every page to a PDF file. On failure sets `error`.
bool exportPdf(const PreparedPages& pages, const QString& fileName, QString* error);

// Replaces the print dialog: the handler gets the printer already set to the
// pages' paper and the page count, and returns false to cancel. Tests point the
// printer at a PDF file here. An empty handler restores the dialog.
using PrintDialogHandler = std::function<bool(QPrinter& printer, int pageCount, int currentPage)>;
void setPrintDialogHandler(PrintDialogHandler handler);

// Where the report layer's messages go (a missing or broken template, a failed
// export). The default is the program's "提示信息" box (tv::ui::Dialogs).
using MessageHandler = std::function<void(const QString& text)>;
void setMessageHandler(MessageHandler handler);
void showMessage(const QString& text);

} // namespace tv::report
