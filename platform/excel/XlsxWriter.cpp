/*
 * Exports a TableView to .xlsx through libxlsxwriter: a bold caption row, then one row per view
 * row, with numeric cell values written as numbers and the rest as text. The workbook is built
 * under a temporary name in the target's folder. It is moved onto the target only after
 * libxlsxwriter has closed it without error.
 */
#include "platform/excel/Xlsx.h"
#include "platform/system/Desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <xlsxwriter.h>

namespace tv::excel {

namespace {
constexpr int kMaxCellText = 32767; // the format's limit for one cell

// left counts UTF-16 units, so the text is cut to the limit before it is converted to UTF-8.
QByteArray cellBytes(const QString& s) { return s.left(kMaxCellText).toUtf8(); }

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}
} // namespace

bool writeXlsx(const TableView& view, const QString& path, QString* error, const QString& sheetName)
{
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        return fail(error, QStringLiteral("文件夹 %1 不存在").arg(target.absolutePath()));

    // A unique temporary name beside the target, renamed over it when complete.
    QString tmpPath;
    {
        // QTemporaryFile only reserves a unique name here: with auto-remove off, the empty file
        // stays after probe goes out of scope, and libxlsxwriter then writes to that name; being
        // in the target's folder keeps the later rename on one file system.
        QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.book-XXXXXX.xlsx"));
        probe.setAutoRemove(false);
        if (!probe.open())
            return fail(error, probe.errorString());
        tmpPath = probe.fileName();
    }
    const QByteArray tmpLocal = QFile::encodeName(tmpPath);

    lxw_workbook_options opts{};
    opts.constant_memory = LXW_TRUE; // rows are written in order; keeps big grids small
    lxw_workbook* wb = workbook_new_opt(tmpLocal.constData(), &opts);
    if (!wb) {
        QFile::remove(tmpPath);
        return fail(error, QStringLiteral("无法创建 %1").arg(path));
    }
    // An empty sheet name, or one that libxlsxwriter refuses, falls back to the library's default
    // name.
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.isEmpty() ? nullptr : sheetName.toUtf8().constData());
    if (!ws)
        ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* head = workbook_add_format(wb);
    format_set_bold(head);

    const int cols = view.columnCount();
    const int rows = view.rowCount();
    // The caption row is sheet row 0, so view row r is written to sheet row r + 1.
    for (int c = 0; c < cols; ++c) {
        const int w = view.columnWidth(c);
        if (w > 0)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), double(w), nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), cellBytes(view.columnCaption(c)).constData(), head);
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QVariant v = view.cellValue(r, c);
            const auto type = v.typeId();
            // Only these variant types count as numbers: int 3 becomes the number 3, while
            // QString("003") stays text and keeps its leading zeros.
            const bool numeric = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
                                 || type == QMetaType::ULongLong || type == QMetaType::Double
                                 || type == QMetaType::Float;
            if (numeric) {
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), nullptr);
            } else {
                // An invalid variant falls back to the display text, and an empty text leaves the
                // cell blank.
                const QString s = v.isValid() ? v.toString() : view.cellText(r, c);
                if (!s.isEmpty())
                    worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), cellBytes(s).constData(), nullptr);
            }
        }
    }
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(tmpPath);
        return fail(error, QString::fromUtf8(lxw_strerror(rc)));
    }
    // Renaming replaces an existing target; when it fails, the temporary file is removed and the
    // earlier file remains.
    if (std::rename(tmpLocal.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(tmpPath);
        return fail(error, QStringLiteral("无法替换 %1").arg(path));
    }
    return true;
}

bool openWorkbook(const QString& path) { return tv::system::Desktop::open(path); }

} // namespace tv::excel
