#pragma once
// Form part: exporting a grid to a spreadsheet.
//  GridToExcel(view, right)
//    right false: shows "没有导出权力！", writes nothing, false.
//    Otherwise writes the view's visible columns (captions as the first row) and all its
//    rows to ExportFileName() ("d:\book1.xlsx" through the path mapping; .xlsx content,
//    so the name says .xlsx), then opens it with the desktop's spreadsheet program: true.
//    No program to open it: the file stays, "未发现安装了 Excel !" (caption "提示信息"), then
//    where the file was written, false.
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

    std::unique_ptr<TclassForm_FileSearch> FileSearchPart;
    std::unique_ptr<TclassForm_ListView> ListViewPart;
    std::unique_ptr<TclassForm_MemoPageChange> MemoPageChangePart;
    std::unique_ptr<TclassForm_ImageMagnifier> ImageMagnifierPart;
    std::unique_ptr<TclassForm_ImageMiniature> ImageMiniaturePart;
};
