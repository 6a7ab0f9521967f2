#include "classlib/csForm.h"
#include "platform/excel/Xlsx.h"
#include "platform/system/PathMap.h"
#include "platform/ui/Dialogs.h"

#include <QDir>

TclassForm::TclassForm()
{
    if (!FileSearchPart)
        FileSearchPart = std::make_unique<TclassForm_FileSearch>();
    if (!ListViewPart)
        ListViewPart = std::make_unique<TclassForm_ListView>();
    if (!MemoPageChangePart)
        MemoPageChangePart = std::make_unique<TclassForm_MemoPageChange>();
    if (!ImageMagnifierPart)
        ImageMagnifierPart = std::make_unique<TclassForm_ImageMagnifier>();
    if (!ImageMiniaturePart)
        ImageMiniaturePart = std::make_unique<TclassForm_ImageMiniature>();
}

QString TclassForm::ExportFileName() { return tv::system::PathMap::map(QStringLiteral("d:\\book1.xlsx")); }

bool TclassForm::GridToExcel(const tv::excel::TableView& grid, bool right)
{
    using tv::ui::Dialogs;
    if (!right) {
        Dialogs::plain(QStringLiteral("没有导出权力！"));
        return false;
    }
    const QString file = ExportFileName();
    QString error;
    // A failed export is reported here rather than raised into the button's handler.
    if (!tv::excel::writeXlsx(grid, file, &error)) {
        Dialogs::plain(QStringLiteral("导出文件失败：%1").arg(error));
        return false;
    }
    // The sheet is written whether or not a spreadsheet program is there:
    // say where it is, and hand it to that program when the desktop has one.
    const bool opened = tv::excel::openWorkbook(file);
    Dialogs::show(ExportedText(file), Dialogs::infoCaption(), tv::ui::MessageKind::Plain, tv::ui::Button::Ok);
    return opened;
}

QString TclassForm::ExportedText(const QString& file)
{
    return QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(file));
}
