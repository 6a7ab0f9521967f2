#pragma once
// A list grid over a ClientDataSet: a table model reads cells straight from the
// dataset (no widget or copy per cell), so 10,000-row lists stay fast.
//
//   auto* grid = new GridView(parent);
//   grid->setObjectName("cxGridDBTableView2");   // the view name layouts are stored under
//   grid->setDataSource(dsFw);
//   grid->addColumn({.caption = "房号", .fieldName = "code", .width = 107});
//   int c = grid->addColumn({.caption = "租金有效期", .fieldName = "zjyxq", .displayFormat = "yyyy-MM-dd"});
//   grid->addSummary({.column = 0, .kind = SummaryKind::Count, .format = "房间数："});
//   grid->setOnGetContentStyle([](GridView& g, int row, int column) -> const CellStyle* { ... });
//
// Columns keep their definition index for life; their position (display order),
// width and visibility may change. The layout hooks work on definition indexes.
// Selecting a row moves the dataset's cursor and the other way round.

#include "platform/excel/TableView.h"
#include "platform/widgets/CellStyle.h"
#include "platform/widgets/DataSource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QSet>
#include <QHeaderView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

namespace tv::widgets {

// Text shown for a key: from another dataset (keyField -> listField) or a fixed list.
struct LookupSource {
    QPointer<ClientDataSet> dataSet;
    QString keyField;
    QString listField;
    QHash<QString, QString> list;   // used when dataSet is null
    // A second key, when the first alone is not unique (room codes repeat
    // across accounts): the row's rowKeyField2 must equal the list's keyField2.
    QString keyField2;
    QString rowKeyField2;
};

enum class ColumnEditor { Text, CheckBox };

struct GridColumn {
    QString caption;
    QString fieldName;
    int width = 80;
    bool visible = true;
    bool readOnly = true;
    // Dates: a QDateTime format ("yyyy-MM-dd"); numbers: a FormatFloat pattern ("0.00").
    QString displayFormat;
    ColumnEditor editor = ColumnEditor::Text;
    std::shared_ptr<LookupSource> lookup;
    const CellStyle* style = nullptr;   // whole-column style
    int band = -1;                      // banded views: index into bands()
    QString name;                       // designer name of the column, if any
    // A check box the window holds, not the row (a window's choice of rows,
    // such as the ticks of 选择群发): its state is read by `held` and a click
    // hands the new state to `hold`, by dataset row; the row is never edited.
    // Both set or neither.
    std::function<bool(int row)> held;
    std::function<void(int row, bool on)> hold;
};

enum class SummaryKind { Sum, Count, Min, Max, Average };

struct FooterSummary {
    int column = 0;   // definition index of the column it stands under
    SummaryKind kind = SummaryKind::Count;
    QString format;   // FormatFloat pattern, or a prefix such as "房间数："
};

class GridView;

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(GridView* view);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Reloaded rows; a full reset only when the columns changed (a reset
    // would give every header section its default width again).
    void resetRows(bool columnsChanged);
    void insertRow1(int row);
    void removeRow1(int row);

private:
    friend class GridView;
    GridView* view_;
    int rows_ = 0;
};

class GridFooter;
class BandedHeader;

// The editor of a cell the operator types into. In a number or date column
// (by the kind of the dataset's field) a text the field cannot take is
// refused as the cell is left, however it is left (Enter, Tab, a key or a
// click that moves to another row, a click on a button): the operator is told
// as the number and date boxes tell it, the editor keeps the text, selected,
// with the focus, and the row is not written. A click that tried to leave it
// does nothing else (a run or 保存 clicked does not start). Esc gives the
// typing up.
class GridCellEditor : public QLineEdit {
    Q_OBJECT
public:
    GridCellEditor(GridView* view, const QModelIndex& index, QWidget* parent);
    GridView* view() const { return view_; }
    QModelIndex index() const { return index_; }
    // Why the cell's column does not take the text as it stands
    // (NotANumberText(), DBDateEdit::NotADateText()); empty when it does.
    QString refusal() const;
    // The check of the cell being left: true when its column takes the text.
    // Otherwise the operator is told (once, while the box is up), the editor
    // keeps the text, selected, and the focus, and false.
    bool checkAsLeft();
    // The editor's part of leaving the cell: true when `event` is a way out
    // (Enter, Tab, a move to another row, the focus taken) that the check
    // refused, and must go no further.
    bool holdsOn(QEvent* event);
    // The operator typed into the cell since it opened.
    bool typed() const { return typed_; }

signals:
    // checkAsLeft refused the text (the operator has been told).
    void refused();

private:
    void refuse(const QString& why);
    GridView* view_;
    QPersistentModelIndex index_;
    bool telling_ = false;   // its box is on the screen
    bool typed_ = false;
};

class GridView : public QTableView, public tv::excel::TableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    // Called for every grid as it is shown (the application's rules for
    // every list, such as the head office's account column); none by default.
    using ShowHook = std::function<void(GridView&)>;
    static void setShowHook(ShowHook hook);

    // A list is never laid out lower than its header and a few rows.
    QSize minimumSizeHint() const override;
    static constexpr int kMinimumRows = 4;

    void setDataSource(DataSource* src);
    DataSource* dataSource() const { return src_; }
    ClientDataSet* dataSet() const;

    // --- columns (definition order)
    int addColumn(const GridColumn& c);
    void clearColumns();
    int ColumnCount() const { return int(columns_.size()); }
    const GridColumn& column(int c) const { return columns_[size_t(c)]; }
    GridColumn& column(int c) { return columns_[size_t(c)]; }
    int columnByField(const QString& field) const;
    int columnByCaption(const QString& caption) const;
    void setColumnCaption(int c, const QString& caption);
    void setColumnStyle(int c, const CellStyle* s);

    // --- layout hooks (positions count hidden columns too, from 0)
    struct ColumnLayout {
        int column;   // definition index
        QString fieldName;
        QString caption;
        int width;
        int position;
        bool visible;
    };
    std::vector<ColumnLayout> columnLayouts() const;   // in position order
    std::vector<int> columnOrder() const;              // definition indexes in position order
    QString viewName() const { return objectName(); }
    int columnWidthPx(int c) const;                    // pixels (columnWidth() is the export's, in characters)
    // A width set here (a saved layout) stays: the first rows do not widen it.
    void setColumnWidthPx(int c, int width);
    int columnPosition(int c) const;
    void moveColumn(int c, int position);              // clamped to 0..count-1
    bool columnVisible(int c) const;
    void setColumnVisible(int c, bool on);

    // --- banded view: band captions over contiguous columns
    void setBands(const QStringList& captions);
    QStringList bands() const { return bands_; }
    // Columns of this band stay at the left while the others scroll (-1: none).
    // Call after the columns have their bands.
    void setFixedBand(int band);
    int fixedBand() const { return fixedBand_; }
    bool isFixedColumn(int c) const { return fixedBand_ >= 0 && columns_[size_t(c)].band == fixedBand_; }
    QTableView* fixedView() const { return frozen_; }   // the overlay showing the fixed columns
    int fixedWidth() const;

    // --- editing, styles, footer
    void setEditable(bool on) { editable_ = on; }
    // The selected row is shown only while the grid has the focus.
    void setHideSelection(bool on);
    bool editable() const { return editable_; }
    using ContentStyleFn = std::function<const CellStyle*(GridView& view, int row, int column)>;
    void setOnGetContentStyle(ContentStyleFn f) { contentStyle_ = std::move(f); viewport()->update(); }
    void addSummary(const FooterSummary& s);
    void clearSummaries();
    void setFooterVisible(bool on);
    QString footerText(int column) const;   // joined texts of the summaries under a column

    // --- reading cells as the operator sees them (row = dataset row, 0-based)
    QString displayText(int row, int column) const;
    Value rowValue(int row, const QString& fieldName) const;   // any field of the row
    const CellStyle* cellStyle(int row, int column) const;
    int currentRow() const;

    // --- tv::excel::TableView: visible columns in display order
    int columnCount() const override;
    QString columnCaption(int column) const override;
    int rowCount() const override;
    QString cellText(int row, int column) const override;
    QVariant cellValue(int row, int column) const override;
    int columnWidth(int column) const override;   // in characters for the export (visible order)

    // Why column c does not take `text` ("" when it does): a number column
    // takes a number (a whole one over a whole-number field) or nothing, a
    // date column a date or nothing.
    QString cellRefusal(int column, const QString& text) const;

    // The editor of a cell open in a list of `window` (null when none).
    static GridCellEditor* openCell(QWidget* window);
    // Before an action that reloads a list or closes the window, with no
    // focus taken from the cell (a label clicked, a question of closing):
    // the cell open in a list of `window` is left as a click elsewhere
    // leaves it. A text its column takes is written into the row and the
    // editor closes; an editor nothing was typed into just closes; a text
    // refused is told, stays in the cell, selected, with the focus, and
    // false (the action must not go on).
    static bool leaveOpenCell(QWidget* window);

signals:
    void cellDoubleClicked(int row, int column);

protected:
    // A cell's editor holding a text its column refuses is neither written
    // nor closed (Esc closes it, giving the typing up).
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void updateGeometries() override;

private:
    friend class GridModel;
    friend class GridFooter;
    friend class BandedHeader;
    int visibleColumnAt(int i) const;   // i-th visible column in display order -> definition index
    QString lookupText(const GridColumn& c, const QString& key) const;
    void invalidateLookups() const;
    void syncCursor();
    void paintGridLines(const QRegion& region);
    void layoutFooter();
    void syncFrozen();
    void layoutFrozen();
    // Once per column, when it first has rows and is in view (or its width is
    // read): a shown column not given a width by a layout is widened (never
    // narrowed) to show its caption, its footer and the texts of those rows,
    // up to a limit. `everyColumn` fits every shown column not fitted yet.
    void fitColumnsToContent(bool everyColumn = false);
    void fitFooters();
    void fitFootersLater();
    void fitEveryColumn() const;

    QPointer<DataSource> src_;
    QList<QMetaObject::Connection> links_;
    std::vector<GridColumn> columns_;
    std::vector<int> fieldIndex_;   // column -> dataset field, -1 if missing
    GridModel* model_ = nullptr;
    GridFooter* footer_ = nullptr;
    BandedHeader* header_ = nullptr;
    QStringList bands_;
    int fixedBand_ = -1;
    QTableView* frozen_ = nullptr;
    bool syncingWidths_ = false;
    std::vector<FooterSummary> summaries_;
    ContentStyleFn contentStyle_;
    bool editable_ = false;
    bool footerVisible_ = true;
    bool syncing_ = false;
    bool footerFitPending_ = false;
    QSet<int> widthGiven_;   // columns whose width a layout set
    QSet<int> fitted_;       // columns already fitted to their first rows
    mutable QHash<const LookupSource*, QHash<QString, QString>> lookupCache_;
    QList<QMetaObject::Connection> lookupLinks_;
};

} // namespace tv::widgets
