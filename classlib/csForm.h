#pragma once
// Form part: exporting a grid to a spreadsheet.
//  GridToExcel(view, right)
//    right false: shows "没有导出权力！", writes nothing, false.
//    Otherwise writes the view's visible columns (captions as the first row) and all its
//    rows to ExportFileName() ("d:\book1.xlsx" through the path mapping; .xlsx content,
//    so the name says .xlsx), says where ("已导出到 <file>", caption "提示信息") and
//    hands it to the desktop's program for spreadsheets: true when one took it, false
//    when the desktop has none (the file stays for opening by hand). Writing needs no
//    spreadsheet program, so there is no "Excel missing" case.
//    The file cannot be written: a message naming the reason, false.
#include "classlib/csForm_ImageMagnifier.h"
#include "classlib/csForm_ImageMiniature.h"
#include "classlib/csForm_ListView.h"
#include "classlib/csForm_SearchFile.h"
#include "classlib/csForm_memoPageChange.h"
#include "platform/excel/TableView.h"

#include <QString>
#include <memory>

class TclassForm {
public:
    TclassForm();

    bool GridToExcel(const tv::excel::TableView& grid, bool right);
    static QString ExportFileName();
    static QString ExportedText(const QString& file);   // "已导出到 <file>"

    std::unique_ptr<TclassForm_FileSearch> FileSearchPart;
    std::unique_ptr<TclassForm_ListView> ListViewPart;
    std::unique_ptr<TclassForm_MemoPageChange> MemoPageChangePart;
    std::unique_ptr<TclassForm_ImageMagnifier> ImageMagnifierPart;
    std::unique_ptr<TclassForm_ImageMiniature> ImageMiniaturePart;
};
