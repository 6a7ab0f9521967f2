/*
 * Tests writeXlsx, xlsxSheetNames and readXlsxSheet. Grid, a TableView, supplies captions and
 * QVariant rows to the writer, and the file is read back into a Sheet whose cells are lists of
 * strings with the caption row first. The failure tests cover several cases: a target directory
 * that does not exist leaves an earlier file byte for byte as it was, a non-zip file or a missing
 * file fails with error text, and a sheet index past the last sheet fails. The last test zips
 * hand-written XML parts with python3 to check how other programs' layouts are read, and it is
 * skipped when packing fails.
 */
#include "platform/excel/Xlsx.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

using namespace tv::excel;

namespace {
// The caption list sets the column count, and every row must hold one entry per caption. cellText
// gives QVariant::toString while cellValue hands over the variant itself, so the writer can keep
// 1234.5 as a number rather than text.
class Grid : public TableView {
public:
    QStringList captions;
    std::vector<std::vector<QVariant>> rows;
    int columnCount() const override { return int(captions.size()); }
    QString columnCaption(int c) const override { return captions[c]; }
    int rowCount() const override { return int(rows.size()); }
    QString cellText(int r, int c) const override { return rows[r][c].toString(); }
    QVariant cellValue(int r, int c) const override { return rows[r][c]; }
    int columnWidth(int c) const override { return c == 0 ? 12 : 0; }
};
} // namespace

// The caption row comes back as row 0, so three data rows read as four. The numbers 1234.5 and 7
// return as "1234.5" and "7", and & < > in text survive the XML round trip.
TEST(Xlsx, RoundTripTextsNumbersAndBlanks)
{
    tvtest::TempDir dir;
    Grid g;
    g.captions = {"房号", "租户", "电表读数", "备注"};
    // The last row mixes empty strings, a null QVariant and text, so the blank cells must still
    // hold their columns and "x" must land in column 3.
    g.rows = {{"A101", QStringLiteral("张三"), 1234.5, ""},
              {"B202", QStringLiteral("李四 & <王五>"), 7, QStringLiteral("长文本")},
              {"", "", QVariant(), "x"}};
    const QString file = dir.file("out.xlsx");
    QString error;
    ASSERT_TRUE(writeXlsx(g, file, &error)) << error.toStdString();
    // The writer puts everything on one sheet named Sheet1.
    EXPECT_EQ(xlsxSheetNames(file), QStringList{"Sheet1"});

    Sheet s;
    ASSERT_TRUE(readXlsxSheet(file, s, &error)) << error.toStdString();
    ASSERT_EQ(s.rowCount(), 4);
    ASSERT_EQ(s.columnCount(), 4);
    EXPECT_EQ(s.cells[0], (QStringList{"房号", "租户", "电表读数", "备注"}));
    EXPECT_EQ(s.cells[1], (QStringList{"A101", "张三", "1234.5", ""}));
    EXPECT_EQ(s.cells[2], (QStringList{"B202", "李四 & <王五>", "7", "长文本"}));
    EXPECT_EQ(s.cells[3], (QStringList{"", "", "", "x"}));
    // Asking for a cell beyond the sheet gives an empty string rather than failing.
    EXPECT_EQ(s.cell(9, 9), QString());
}

TEST(Xlsx, AnEmptyGridGivesItsHeaderOnly)
{
    tvtest::TempDir dir;
    Grid g;
    g.captions = {"a"};
    ASSERT_TRUE(writeXlsx(g, dir.file("e.xlsx")));
    Sheet s;
    ASSERT_TRUE(readXlsxSheet(dir.file("e.xlsx"), s));
    // With no data rows the sheet is just the one-cell caption row.
    EXPECT_EQ(s.cells, (QList<QStringList>{{"a"}}));
}

TEST(Xlsx, AFailedWriteLeavesTheEarlierFile)
{
    tvtest::TempDir dir;
    Grid g;
    g.captions = {"a"};
    const QString file = dir.file("keep.xlsx");
    ASSERT_TRUE(writeXlsx(g, file));
    // The lambda that runs at once keeps the QFile to this read, so the file is closed before the
    // next write.
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QString error;
    // The write goes to a subdirectory that does not exist, so it must fail and fill error. The
    // earlier file at another path is then compared to show it was left alone.
    EXPECT_FALSE(writeXlsx(g, dir.file("missing/x.xlsx"), &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST(Xlsx, ReadingSomethingElseFailsCleanly)
{
    tvtest::TempDir dir;
    Sheet s;
    QString error;
    EXPECT_FALSE(readXlsxSheet(dir.write("bad.xlsx", "not a zip"), s, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(readXlsxSheet(dir.file("none.xlsx"), s, &error));
    Grid g;
    g.captions = {"a"};
    ASSERT_TRUE(writeXlsx(g, dir.file("one.xlsx")));
    // The fourth argument picks the sheet by zero-based position, and a one-sheet file has only
    // index 0.
    EXPECT_FALSE(readXlsxSheet(dir.file("one.xlsx"), s, &error, 1));
}

// A sheet as other spreadsheet programs write it: shared strings with rich runs,
// inline strings, booleans, formulas with cached values, gaps in rows and columns.
TEST(Xlsx, ReadsSheetsWrittenByOtherPrograms)
{
    tvtest::TempDir dir;
    // The parts are written under src and zipped from inside it, so entry names come out as
    // xl/workbook.xml and the like.
    const QString base = dir.path() + "/src";
    auto put = [&](const QString& name, const QByteArray& text) { dir.write("src/" + name, text); };
    put("[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    // The workbook lists its sheets with rId2 first and rId1 second, so the sheet order must
    // follow the workbook and not the relationship ids.
    put("xl/workbook.xml",
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"说明\" sheetId=\"1\" r:id=\"rId2\"/><sheet name=\"抄表\" sheetId=\"2\" r:id=\"rId1\"/>"
        "</sheets></workbook>");
    // One target is relative to xl/ and the other is absolute with a leading slash, so the reader
    // has to resolve both forms.
    put("xl/_rels/workbook.xml.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Target=\"worksheets/data.xml\"/><Relationship Id=\"rId2\" Target=\"/xl/worksheets/info.xml\"/>"
        "</Relationships>");
    // The second shared string is split over two runs plus an rPh part. The runs are joined and
    // the rPh text is left out, which gives "电表".
    put("xl/sharedStrings.xml",
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>房号</t></si><si><r><t>电</t></r><r><t>表</t></r><rPh><t>でん</t></rPh></si></sst>");
    put("xl/worksheets/info.xml",
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>info</t></is></c></row></sheetData></worksheet>");
    // Only rows 1 and 3 exist, and B1 is missing, so the gaps read as empty cells. The cells cover
    // several types: a formula string with its cached value, a boolean 1 read as TRUE, the cached
    // 3 of a formula, and 0.30000000000000004 read back as "0.3".
    put("xl/worksheets/data.xml",
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>A1</f><v>A101</v></c><c r=\"B3\" t=\"b\"><v>1</v></c>"
        "<c r=\"C3\"><f>1+2</f><v>3</v></c><c r=\"D3\"><v>0.30000000000000004</v></c></row></sheetData></worksheet>");
    const QString file = dir.file("other.xlsx");
    // The script walks the current directory (src) and stores each file under its path relative to
    // '.' in the zip named by argv[1].
    const QString cmd = QString("cd '%1' && python3 -c \"import zipfile,os,sys\n"
                                "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                "[z.write(os.path.join(r,f),os.path.relpath(os.path.join(r,f),'.')) for r,_,fs in os.walk('.') for f in fs]\n"
                                "z.close()\" '%2'").arg(base, file);
    // A nonzero exit status, whether because python3 is absent or because packing failed, skips
    // the test instead of failing it.
    if (std::system(cmd.toLocal8Bit().constData()) != 0)
        GTEST_SKIP() << "python3 not available to pack the sample";
    EXPECT_EQ(xlsxSheetNames(file), (QStringList{"说明", "抄表"}));
    Sheet s;
    QString error;
    // Index 1 is the second workbook entry, 抄表, whose data comes from data.xml through rId1.
    ASSERT_TRUE(readXlsxSheet(file, s, &error, 1)) << error.toStdString();
    EXPECT_EQ(s.name, "抄表");
    ASSERT_EQ(s.rowCount(), 3);
    // D3 is the widest cell, so every row is padded to four columns.
    EXPECT_EQ(s.cells[0], (QStringList{"房号", "", "电表", ""}));
    EXPECT_EQ(s.cells[1], (QStringList{"", "", "", ""}));
    EXPECT_EQ(s.cells[2], (QStringList{"A101", "TRUE", "3", "0.3"}));
    ASSERT_TRUE(readXlsxSheet(file, s, &error, 0));
    EXPECT_EQ(s.cell(0, 0), "info");
}
