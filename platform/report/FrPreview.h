#pragma once
// The preview control: shows prepared pages with page moves, zoom modes and
// printing. The program's preview window holds one (frPreview1).

#include "platform/report/Pages.h"

#include <QPrintPreviewWidget>
#include <memory>

class QKeyEvent;
class QPrinter;

class TfrPreview : public QPrintPreviewWidget {
    Q_OBJECT
public:
    explicit TfrPreview(QWidget* parent = nullptr);
    ~TfrPreview() override;

    // Replaces the pages shown and goes to the first page.
    void loadPages(std::shared_ptr<const tv::report::PreparedPages> pages);
    void Clear();
    std::shared_ptr<const tv::report::PreparedPages> pages() const { return pages_; }
    int AllPages() const { return pages_ ? pages_->count() : 0; }
    int Page() const { return AllPages() ? currentPage() : 0; }

    // Page moves; a move outside the first to the last page does nothing.
    void First();
    void Prev();
    void Next();
    void Last();
    void GoToPage(int page);

    void Zoom100();     // free zoom at 100 per cent
    void OnePage();     // whole page in the window
    void PageWidth();   // page width fills the window
    // Shows the top of the current page (at a zoom larger than the window).
    void scrollToPageTop();

    // The print dialog, then printing of the pages (the preview stays).
    void Print();

    // The preview's keys: PageUp/PageDown and Home/End (with Ctrl) move pages,
    // + and - zoom, arrows scroll, Ctrl+P prints. Returns whether the key was used.
    bool handleKey(QKeyEvent* event);

signals:
    void pagesLoaded();

private:
    TfrPreview(QPrinter* printer, QWidget* parent);
    void paintPages(QPrinter* printer);

    std::unique_ptr<QPrinter> printer_;
    std::shared_ptr<const tv::report::PreparedPages> pages_;
};
