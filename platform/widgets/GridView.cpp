#include "platform/widgets/GridView.h"

#include <QStyle>

#include "platform/text/Trim.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <cmath>

namespace tv::widgets {

using tv::data::DataSetError;
using tv::remote::ColumnKind;

// --- footer ----------------------------------------------------------------------------

class GridFooter : public QWidget {
public:
    // A child of the view; layoutFooter places it in the viewport's bottom margin.
    explicit GridFooter(GridView* view) : QWidget(view), view_(view)
    {
        setObjectName(QStringLiteral("GridFooter"));
        setAutoFillBackground(true);
    }
    // One text line plus 8 pixels; updateGeometries uses the same value as the viewport's bottom
    // margin.
    int preferredHeight() const { return fontMetrics().height() + 8; }
    void invalidate()
    {
        // Only marks the texts stale, so several changes between two paints cost one pass over the
        // rows, made in textFor.
        dirty_ = true;
        update();
    }
    QString textFor(int column)
    {
        // Texts are rebuilt the first time one is asked for after a change, whether by a paint or
        // by a width fit.
        if (dirty_)
            recompute();
        return texts_.value(column);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::WindowText));
        QHeaderView* h = view_->horizontalHeader();
        // The total width of the fixed columns, or 0 when no overlay is shown.
        const int fixed = view_->fixedWidth();
        for (int c = 0; c < view_->ColumnCount(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QString t = textFor(c);
            if (t.isEmpty())
                continue;
            const bool isFixed = view_->isFixedColumn(c);
            // A fixed column is positioned by the overlay's own header, because in the main header
            // it may be scrolled out of view.
            const int x = isFixed ? view_->fixedView()->horizontalHeader()->sectionViewportPosition(c) : h->sectionViewportPosition(c);
            // Text is drawn 3 pixels in from each side of its section.
            QRect r(x + 3, 1, h->sectionSize(c) - 6, height() - 2);
            if (!isFixed && fixed > 0) {
                if (r.right() < fixed)
                    continue;   // scrolled under the fixed columns
                // A column partly under the fixed ones has its text start just right of them.
                r.setLeft(std::max(r.left(), fixed + 3));
            }
            p.drawText(r, Qt::AlignVCenter | Qt::AlignRight, t);
        }
    }

private:
    void recompute()
    {
        // Each summary is computed over every row of the active dataset. Count takes the row
        // count; the other kinds read only the non-null cells of the column's field.
        texts_.clear();
        ClientDataSet* ds = view_->dataSet();
        // A missing or inactive dataset counts as zero rows, so every summary shows 0.
        const int rows = ds && ds->Active() ? ds->RecordCount() : 0;
        QHash<int, QStringList> parts;
        for (const FooterSummary& s : view_->summaries_) {
            if (s.column < 0 || s.column >= view_->ColumnCount())
                continue;
            // For a column bound to no field (f < 0), every kind but Count stays 0.
            const int f = view_->fieldIndex_[size_t(s.column)];
            double v = 0;
            int n = 0;
            if (s.kind == SummaryKind::Count) {
                v = rows;
            } else if (f >= 0) {
                for (int r = 0; r < rows; ++r) {
                    if (ds->cellIsNull(r, f))
                        continue;
                    const double x = ds->cellReal(r, f);
                    // The first non-null value starts Min and Max, so a starting 0 never wins; Sum
                    // and Average add from 0. For the values 5, null, 3: Min gives 5 and then 3,
                    // and Average gives 8/2 = 4.
                    if (n == 0 && (s.kind == SummaryKind::Min || s.kind == SummaryKind::Max))
                        v = x;
                    else if (s.kind == SummaryKind::Min)
                        v = std::min(v, x);
                    else if (s.kind == SummaryKind::Max)
                        v = std::max(v, x);
                    else
                        v += x;
                    ++n;
                }
                // The average is over the non-null cells only; with none it is 0.
                if (s.kind == SummaryKind::Average)
                    v = n ? v / n : 0;
            }
            // Several summaries on one column share its footer, joined by two spaces in the order
            // they were added.
            parts[s.column] << formatNumber(s.format, v);
        }
        for (auto it = parts.begin(); it != parts.end(); ++it)
            texts_.insert(it.key(), it.value().join(QStringLiteral("  ")));
        dirty_ = false;
    }

    GridView* view_;
    QHash<int, QString> texts_;
    bool dirty_ = true;
};

// --- banded header -----------------------------------------------------------------------

class BandedHeader : public QHeaderView {
public:
    // Sections can be clicked and dragged to reorder the columns.
    explicit BandedHeader(GridView* view) : QHeaderView(Qt::Horizontal, view), view_(view)
    {
        setSectionsClickable(true);
        setSectionsMovable(true);
        setHighlightSections(false);
    }
    // The header is banded as soon as any band caption is set.
    bool banded() const { return !view_->bands_.isEmpty(); }
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        // Twice as tall: band captions in the top half, column captions in the bottom half.
        if (banded())
            s.setHeight(s.height() * 2);
        return s;
    }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override
    {
        if (!banded())
            return QHeaderView::paintSection(p, rect, logical);
        // In banded mode each column caption is painted into the lower half of its section.
        QHeaderView::paintSection(p, rect.adjusted(0, rect.height() / 2, 0, 0), logical);
    }
    void paintEvent(QPaintEvent* e) override
    {
        QHeaderView::paintEvent(e);
        if (!banded())
            return;
        QPainter p(viewport());
        // Band cells fill the top half of the viewport.
        const int half = viewport()->height() / 2;
        // Each band spans the shown columns that belong to it, in display order.
        for (int b = 0; b < view_->bands_.size(); ++b) {
            // Span from the leftmost left edge to the rightmost right edge among the band's shown
            // columns.
            int left = INT_MAX, right = INT_MIN;
            for (int c = 0; c < count(); ++c) {
                if (isSectionHidden(c) || view_->columns_[size_t(c)].band != b)
                    continue;
                left = std::min(left, sectionViewportPosition(c));
                right = std::max(right, sectionViewportPosition(c) + sectionSize(c));
            }
            // A band with no shown column keeps left at INT_MAX and is skipped.
            if (left >= right)
                continue;
            QStyleOptionHeader opt;
            initStyleOption(&opt);
            opt.rect = QRect(left, 0, right - left, half);
            // A plain header cell styled as a middle section, with the band caption centred.
            opt.section = 0;
            opt.text = view_->bands_.at(b);
            opt.textAlignment = Qt::AlignCenter;
            opt.position = QStyleOptionHeader::Middle;
            style()->drawControl(QStyle::CE_Header, &opt, &p, this);
        }
    }

private:
    GridView* view_;
};

// --- model -------------------------------------------------------------------------------

GridModel::GridModel(GridView* view) : QAbstractTableModel(view), view_(view) {}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : rows_;
}

// A column change needs a full reset; otherwise all rows are removed and then inserted, so the
// header keeps its sections.
void GridModel::resetRows(bool columnsChanged)
{
    ClientDataSet* ds = view_->dataSet();
    const int now = ds && ds->Active() ? ds->RecordCount() : 0;
    if (columnsChanged) {
        beginResetModel();
        rows_ = now;
        endResetModel();
        return;
    }
    // Rows only: the header keeps its sections (widths, order, hidden columns).
    if (rows_ > 0) {
        // A reload from 9 rows to 141 removes rows 0..8, then inserts rows 0..140.
        beginRemoveRows({}, 0, rows_ - 1);
        rows_ = 0;
        endRemoveRows();
    }
    if (now > 0) {
        beginInsertRows({}, 0, now - 1);
        rows_ = now;
        endInsertRows();
    }
}

// The caller passes a row from 0 to rows_; the count grows by one.
void GridModel::insertRow1(int row)
{
    beginInsertRows({}, row, row);
    ++rows_;
    endInsertRows();
}

void GridModel::removeRow1(int row)
{
    // A removal signalled for a row outside the model is ignored.
    if (row < 0 || row >= rows_)
        return;
    beginRemoveRows({}, row, row);
    --rows_;
    endRemoveRows();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : view_->ColumnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row(), col = index.column();
    const GridColumn& c = view_->column(col);
    switch (role) {
    case Qt::DisplayRole:
        // A checkbox column shows no text; its state comes from CheckStateRole.
        if (c.editor == ColumnEditor::CheckBox)
            return {};
        return view_->displayText(row, col);
    case Qt::EditRole: {
        // A number is edited as the number, not as its format shows it
        // ("1,030.00" is no number the field takes), a date as a date.
        const int f = view_->fieldIndex_[size_t(col)];
        ClientDataSet* ds = view_->dataSet();
        // Lookup columns, unbound columns and rows past the end are edited as shown.
        if (c.lookup || !ds || f < 0 || f >= ds->FieldCount() || row >= ds->RecordCount())
            return view_->displayText(row, col);
        switch (ds->Columns()[size_t(f)].kind) {
        case ColumnKind::Integer:
        case ColumnKind::Real:
        // The raw cell text, not the displayFormat text.
        case ColumnKind::DateTime: return ds->cellText(row, f);
        default: return view_->displayText(row, col);
        }
    }
    case Qt::CheckStateRole: {
        if (c.editor != ColumnEditor::CheckBox)
            return {};
        // A held callback decides the check state instead of the field.
        if (c.held)
            return c.held(row) ? Qt::Checked : Qt::Unchecked;
        const Value v = view_->rowValue(row, c.fieldName);
        // A text value counts as checked when it is "true" in any case or "1"; other values go
        // through toBool.
        bool on = v.isText() ? (v.toText().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v.toText() == QLatin1String("1"))
                             : v.toBool();
        return on ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole: {
        const int f = view_->fieldIndex_[size_t(col)];
        ClientDataSet* ds = view_->dataSet();
        // Number fields are right aligned, except in lookup columns, whose text is the looked-up
        // value.
        if (ds && f >= 0 && f < ds->FieldCount() && !c.lookup) {
            const ColumnKind k = ds->Columns()[size_t(f)].kind;
            if (k == ColumnKind::Integer || k == ColumnKind::Real)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // The row hook's style comes first, then the column's own style; an invalid colour gives
        // no value, so the palette's colour is used.
        const CellStyle* s = view_->cellStyle(row, col);
        if (!s)
            return {};
        const QColor& color = role == Qt::BackgroundRole ? s->background : s->textColor;
        return color.isValid() ? QVariant(color) : QVariant();
    }
    default: return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only cells that flags() marks editable or checkable take a value.
    if (!index.isValid() || !(flags(index) & Qt::ItemIsEditable || flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const GridColumn& c = view_->column(index.column());
    const int f = view_->fieldIndex_[size_t(index.column())];
    ClientDataSet* ds = view_->dataSet();
    if (f < 0 || !ds || f >= ds->FieldCount() || index.row() >= ds->RecordCount())
        return false;
    // A column with a hold keeps its check state outside the dataset and accepts only a check from
    // a checkbox editor.
    if (c.hold) {
        if (role != Qt::CheckStateRole || c.editor != ColumnEditor::CheckBox)
            return false;
        // Checked when the value equals Qt::Checked.
        c.hold(index.row(), value.toInt() == Qt::Checked);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    // A row already in edit keeps what else was typed into it when this value is refused.
    const bool rowInEdit = (ds->State() == tv::data::DataSetState::Edit || ds->State() == tv::data::DataSetState::Insert)
                           && ds->RecNo() == index.row() + 1;
    try {
        if (role == Qt::CheckStateRole && c.editor == ColumnEditor::CheckBox) {
            const bool on = value.toInt() == Qt::Checked;
            const ColumnKind k = ds->Columns()[size_t(f)].kind;
            // Text and Memo fields get "True" or "False" as text; other fields get a bool Value.
            ds->setCellValue(index.row(), f, k == ColumnKind::Text || k == ColumnKind::Memo ? Value(on ? "True" : "False") : Value(on));
        } else if (role == Qt::EditRole) {
            // A text the field cannot take never reaches the row (nor a part of it).
            const QString text = value.toString();
            // A non-empty refusal means the text cannot be read for this field, so nothing is
            // written.
            if (!view_->cellRefusal(index.column(), text).isEmpty())
                return false;
            const ColumnKind k = ds->Columns()[size_t(f)].kind;
            const bool number = k == ColumnKind::Integer || k == ColumnKind::Real;
            // A number's text is passed through TrimControls first; other text is stored as typed.
            ds->setCellValue(index.row(), f, Value(number ? tv::text::TrimControls(text) : text));
        } else {
            return false;
        }
    } catch (const DataSetError&) {
        // Cancel runs only when the row was not in edit before this write.
        if (!rowInEdit)
            ds->Cancel();
        return false;
    }
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < view_->ColumnCount())
        return view_->column(section).caption;
    if (o == Qt::Vertical && role == Qt::DisplayRole)
        return section == view_->currentRow() ? QStringLiteral("▸") : QString();
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& c = view_->column(index.column());
    // Editable only when the grid is editable, the column is not read-only, it is bound to a field
    // and it is not a lookup; checkbox columns become user-checkable instead of editable.
    if (view_->editable_ && !c.readOnly && view_->fieldIndex_[size_t(index.column())] >= 0 && !c.lookup) {
        if (c.editor == ColumnEditor::CheckBox)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

// --- cells ----------------------------------------------------------------------------------

// Cells with a style keep its colours on the current row too (a red idle row
// stays red while selected); the row is marked by a frame in the highlight
// colour instead, besides the indicator. Cells without a style are highlighted
// as usual.
class StyledCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only Text-editor columns get a GridCellEditor; the others get the default editor. The frame
    // follows the same style hint the default editor uses.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* view = qobject_cast<GridView*>(this->parent());
        if (!view || index.column() >= view->ColumnCount() || view->column(index.column()).editor != ColumnEditor::Text)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* editor = new GridCellEditor(view, index, parent);
        editor->setFrame(editor->style()->styleHint(QStyle::SH_ItemView_DrawDelegateFrame, nullptr, editor));
        return editor;
    }

    // The cell's editor checks its text before the cell is left.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Returning true eats the key press or focus-out, so the default handling never commits or
        // closes the editor.
        if (auto* cell = qobject_cast<GridCellEditor*>(object); cell && cell->holdsOn(event))
            return true;
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // Unselected cells, and selected cells with no background style, paint as usual.
        if (!selected || !index.data(Qt::BackgroundRole).isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem plain(option);
        // Painted as unselected so the style's colours stay on the current row.
        plain.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, plain, index);

        // The palette group matches the widget's state, so the frame takes the same colour a
        // normal highlight would.
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                                   : QPalette::Inactive;
        const QColor mark = option.palette.color(group, QPalette::Highlight);
        // A grid that hides its selection without the focus shows no frame either.
        if (mark == option.palette.color(group, QPalette::Base))
            return;
        painter->save();
        const QRect r = option.rect;
        // Top and bottom bars of kFrame pixels across each cell; side by side along the row they
        // form one frame.
        painter->fillRect(QRect(r.left(), r.top(), r.width(), kFrame), mark);
        painter->fillRect(QRect(r.left(), r.bottom() - kFrame + 1, r.width(), kFrame), mark);
        painter->restore();
    }

    static constexpr int kFrame = 2;
};

// --- a cell's editor --------------------------------------------------------------------

namespace {
// The mouse press under way in a window goes no further: the click that took
// the focus from a refused cell, once the operator has been told, acts on
// nothing (a button clicked does not run, another row is not chosen). Only
// that press: the filter goes at the next turn of the event loop.
class SwallowPress : public QObject {
public:
    explicit SwallowPress(QWidget* window) : window_(window)
    {
        // The filter is installed application-wide because the press may go to any widget of the
        // window.
        qApp->installEventFilter(this);
        // Deleted at the next loop turn even if no press arrives.
        QTimer::singleShot(0, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first press or double click on a widget of the watched window is eaten.
        if (done_ || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_)
            return false;
        done_ = true;
        // Accepting and returning true stops the press from being delivered.
        event->accept();
        deleteLater();
        return true;
    }

private:
    // A QPointer, so a window closed in the meantime leaves null instead of a dangling pointer.
    QPointer<QWidget> window_;
    bool done_ = false;
};
} // namespace

GridCellEditor::GridCellEditor(GridView* view, const QModelIndex& index, QWidget* parent)
    : QLineEdit(parent), view_(view), index_(index)
{
    setObjectName(QStringLiteral("GridCellEditor"));
    // textEdited fires only on user edits, not on setText, so typed_ tells leaveOpenCell whether
    // the operator changed anything.
    connect(this, &QLineEdit::textEdited, this, [this] { typed_ = true; });
}

QString GridCellEditor::refusal() const
{
    // An editor without a view, or whose index has gone invalid, refuses nothing.
    if (!view_ || !index_.isValid())
        return {};
    return view_->cellRefusal(index_.column(), text());
}

// Returns true when the text is acceptable. Otherwise it tells the operator, emits refused and
// returns false.
bool GridCellEditor::checkAsLeft()
{
    const QString why = refusal();
    if (why.isEmpty())
        return true;
    // While the modal box is up, a nested check (the box itself takes the focus) fails silently
    // instead of opening a second box.
    if (telling_)
        return false;   // its box is showing: told once
    refuse(why);
    emit refused();
    return false;
}

void GridCellEditor::refuse(const QString& why)
{
    // telling_ covers the modal box, so the focus-out the box causes is held without asking again.
    telling_ = true;
    selectAll();
    tv::ui::Dialogs::show(why, tv::ui::Dialogs::infoCaption(), tv::ui::MessageKind::Plain, tv::ui::Button::Ok);
    telling_ = false;
    // Back in the cell, the text refused to be typed over.
    if (isVisible() && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    // Selecting again after the box, so the first key typed replaces the whole refused text.
    selectAll();
}

// True means the delegate's filter eats the event and the editor stays open.
bool GridCellEditor::holdsOn(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        // These keys would leave or commit the cell; they are held only when the check fails.
        case Qt::Key_PageDown: return !checkAsLeft();
        default: return false;
        }
    case QEvent::FocusOut: {
        // Acceptable text lets the focus leave.
        if (refusal().isEmpty())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Its own box, another window over it, its own menu: the operator is
        // still in the cell. Closed with its window: nothing left to tell.
        // The focus already back: told.
        if (telling_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !isVisible()
            || !window()->isVisible() || hasFocus())
            return true;
        // Kept as a QPointer because the modal box in checkAsLeft may end with the window gone.
        QPointer<QWidget> window = this->window();
        checkAsLeft();
        // A mouse click that took the focus is swallowed, so it does not act once the box is
        // closed.
        if (reason == Qt::MouseFocusReason && window)
            new SwallowPress(window);
        return true;
    }
    default: return false;
    }
}

// An empty result means acceptable. Only bound, non-lookup Text-editor columns of Integer, Real or
// DateTime fields are checked; a blank or all-space date is accepted.
QString GridView::cellRefusal(int column, const QString& text) const
{
    ClientDataSet* ds = dataSet();
    if (!ds || column < 0 || column >= ColumnCount())
        return {};
    const int f = fieldIndex_[size_t(column)];
    const GridColumn& c = columns_[size_t(column)];
    if (f < 0 || f >= ds->FieldCount() || c.lookup || c.editor != ColumnEditor::Text)
        return {};
    switch (ds->Columns()[size_t(f)].kind) {
    case ColumnKind::Integer: return ReadsAsNumber(text, true) ? QString() : NotANumberText();
    case ColumnKind::Real: return ReadsAsNumber(text) ? QString() : NotANumberText();
    case ColumnKind::DateTime:
        return text.trimmed().isEmpty() || tv::data::parseDateTime(text).isValid() ? QString() : DBDateEdit::NotADateText();
    default: return {};
    }
}

GridCellEditor* GridView::openCell(QWidget* window)
{
    // A null window has no open cell.
    if (!window)
        return nullptr;
    // A closed editor lingers hidden until it is deleted.
    for (GridCellEditor* cell : window->findChildren<GridCellEditor*>())
        if (cell->window() == window && cell->isVisible() && cell->view() && cell->index().isValid())
            return cell;
    return nullptr;
}

bool GridView::leaveOpenCell(QWidget* window)
{
    GridCellEditor* cell = openCell(window);
    if (!cell)
        return true;
    GridView* view = cell->view();
    // An untouched editor closes without a check or a commit.
    if (cell->typed()) {
        if (!cell->checkAsLeft())
            return false;
        // The commit goes through the view, so commitData's refusal check applies.
        view->commitData(cell);
    }
    view->closeEditor(cell, QAbstractItemDelegate::NoHint);
    return true;
}

void GridView::commitData(QWidget* editor)
{
    // Told where the cell was left; a text refused is never written.
    if (auto* cell = qobject_cast<GridCellEditor*>(editor); cell && !cell->refusal().isEmpty())
        return;
    QTableView::commitData(editor);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The text refused stays in its cell to be corrected; Esc gives it up.
    if (auto* cell = qobject_cast<GridCellEditor*>(editor);
        cell && hint != QAbstractItemDelegate::RevertModelCache && !cell->refusal().isEmpty())
        return;
    QTableView::closeEditor(editor, hint);
}

// --- view ---------------------------------------------------------------------------------

GridView::GridView(QWidget* parent) : QTableView(parent)
{
    footer_ = new GridFooter(this);
    header_ = new BandedHeader(this);
    setHorizontalHeader(header_);
    model_ = new GridModel(this);
    setModel(model_);
    // The delegate is parented to the view; createEditor finds the grid through parent().
    setItemDelegate(new StyledCellDelegate(this));
    // One whole row is selected at a time.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // The grid keeps its 1-pixel lines between cells, but paintEvent draws
    // them (see paintGridLines), not the table's pen.
    setGridStyle(Qt::NoPen);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of one text line plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(18);   // the row indicator
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A resize made by the user is kept in columns_, which rebind uses when the sections are
    // rebuilt. Size 0 (a hidden section) is ignored, so the stored width survives.
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0 && logical < ColumnCount())
            columns_[size_t(logical)].width = size;
        footer_->update();
    });
    connect(header_, &QHeaderView::sectionMoved, this, [this] {
        footer_->update();
        header_->viewport()->update();
    });
    // The footer's texts follow the sections, so it repaints on every horizontal scroll.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
    // Scrolling brings new columns within fitting reach.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { fitColumnsToContent(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { emit cellDoubleClicked(i.row(), i.column()); });
}

GridView::~GridView() = default;

ClientDataSet* GridView::dataSet() const
{
    return src_ ? src_->DataSet() : nullptr;
}

QSize GridView::minimumSizeHint() const
{
    QSize s = QTableView::minimumSizeHint();
    const int header = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The footer sits in the viewport's bottom margin: the rows must not give it their room.
    const QMargins m = viewportMargins();
    // Room for the header, kMinimumRows rows, both frame sides, a scroll bar and the viewport
    // margins (the footer).
    s.setHeight(std::max(s.height(), header + kMinimumRows * verticalHeader()->defaultSectionSize()
                                         + 2 * frameWidth() + scrollBar + m.top() + m.bottom()));
    return s;
}

void GridView::setDataSource(DataSource* src)
{
    // The links to the previous source are dropped before the new source is taken.
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    src_ = src;
    auto rebind = [this] {
        ClientDataSet* ds = dataSet();
        // Every column stays unbound (-1) while the dataset is missing or inactive.
        std::vector<int> fields(columns_.size(), -1);
        if (ds && ds->Active())
            for (size_t c = 0; c < columns_.size(); ++c)
                fields[c] = ds->FieldIndex(columns_[c].fieldName);
        // The columns count as changed only when the field map differs, so reloading the same
        // fields keeps the header's order, widths and hidden columns.
        const bool columnsChanged = fields != fieldIndex_;
        fieldIndex_ = std::move(fields);
        model_->resetRows(columnsChanged);
        // After a full reset the sections are new, so the widths stored in columns_ are applied
        // again.
        if (columnsChanged)
            for (int c = 0; c < ColumnCount(); ++c)
                if (!isColumnHidden(c))
                    QTableView::setColumnWidth(c, columns_[size_t(c)].width);
        footer_->invalidate();
        // Fitting needs rows to measure.
        if (model_->rowCount() > 0)
            fitColumnsToContent();
        fitFooters();
        viewport()->update();
        // The current row moves to the dataset's record.
        syncCursor();
    };
    if (src) {
        links_ << connect(src, &DataSource::dataSetChanged, this, rebind);
        links_ << connect(src, &DataSource::dataReset, this, rebind);
        // One row added at its place; the footer sums change with it.
        links_ << connect(src, &DataSource::rowInserted, this, [this](int row) {
            model_->insertRow1(row);
            footer_->invalidate();
            fitFooters();
        });
        links_ << connect(src, &DataSource::rowRemoved, this, [this](int row) {
            // The set has dropped the row and chosen its current row already:
            // the grid follows it. (While the row goes, the view moves its
            // current index by the numbers from before the removal, which
            // would put the set on the row after the one it chose.)
            syncing_ = true;
            model_->removeRow1(row);
            syncing_ = false;
            footer_->invalidate();
            fitFootersLater();
            syncCursor();
        });
        // The whole row repaints, from the first column to the last.
        links_ << connect(src, &DataSource::rowChanged, this, [this](int row) {
            if (row >= 0 && row < model_->rowCount())
                emit model_->dataChanged(model_->index(row, 0), model_->index(row, ColumnCount() - 1));
            footer_->invalidate();
            fitFootersLater();   // a sum grows with an edited amount
        });
        // Cursor moves in the dataset move the grid's current row.
        links_ << connect(src, &DataSource::recordChanged, this, &GridView::syncCursor);
    }
    // Runs at once, so a null source empties the grid.
    rebind();
}

namespace {
// A header never cuts its caption on first showing; a saved layout may set less.
int captionFits(const QWidget* header, const QString& caption)
{
    // The widest line of a multi-line caption, plus 16 pixels.
    int widest = 0;
    for (const QString& line : caption.split(QLatin1Char('\n')))
        widest = std::max(widest, header->fontMetrics().horizontalAdvance(line));
    return widest + 16;
}
} // namespace

int GridView::addColumn(const GridColumn& given)
{
    GridColumn c = given;
    // A new column is at least as wide as its caption.
    c.width = std::max(c.width, captionFits(horizontalHeader(), c.caption));
    const int at = ColumnCount();
    // The column is pushed between begin and end, so columnCount agrees with the model at each
    // step.
    model_->beginInsertColumns({}, at, at);
    columns_.push_back(c);
    ClientDataSet* ds = dataSet();
    // Unbound until a dataset is active; rebind fills it in later.
    fieldIndex_.push_back(ds && ds->Active() ? ds->FieldIndex(c.fieldName) : -1);
    model_->endInsertColumns();
    QTableView::setColumnWidth(at, c.width);
    // Hidden after its width is set, so the width is there when it is shown.
    setColumnHidden(at, !c.visible);
    if (model_->rowCount() > 0)   // rows came first: the new column fits them now
        fitColumnsToContent();
    // Any change in a lookup dataset clears the cache of every lookup and repaints; the links are
    // kept so clearColumns can cut them.
    if (c.lookup && c.lookup->dataSet) {
        ClientDataSet* l = c.lookup->dataSet;
        auto drop = [this] {
            invalidateLookups();
            viewport()->update();
        };
        lookupLinks_ << connect(l, &ClientDataSet::dataReset, this, drop);
        lookupLinks_ << connect(l, &ClientDataSet::rowChanged, this, drop);
        lookupLinks_ << connect(l, &ClientDataSet::rowInserted, this, drop);
        lookupLinks_ << connect(l, &ClientDataSet::rowRemoved, this, drop);
    }
    footer_->invalidate();
    // The fixed overlay takes in the new column.
    syncFrozen();
    if (!currentIndex().isValid())
        syncCursor();   // the first column gives the cursor a cell to stand on
    else   // the selected row takes in the new column
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return at;
}

void GridView::clearColumns()
{
    // widthGiven_ and fitted_ are keyed by column index, so they go with the columns; otherwise
    // the next column added at a reused index would inherit their marks.
    model_->beginResetModel();
    columns_.clear();
    fieldIndex_.clear();
    widthGiven_.clear();
    fitted_.clear();
    summaries_.clear();
    for (const auto& c : lookupLinks_)
        disconnect(c);
    lookupLinks_.clear();
    lookupCache_.clear();
    model_->endResetModel();
    // The rows are reset against the now empty column set.
    model_->resetRows(true);
    footer_->invalidate();
}

int GridView::columnByField(const QString& field) const
{
    // The field name matches in any case; the first match wins, and -1 means none.
    for (int c = 0; c < ColumnCount(); ++c)
        if (columns_[size_t(c)].fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int GridView::columnByCaption(const QString& caption) const
{
    // The caption must match exactly.
    for (int c = 0; c < ColumnCount(); ++c)
        if (columns_[size_t(c)].caption == caption)
            return c;
    return -1;
}

void GridView::setColumnCaption(int c, const QString& caption)
{
    columns_[size_t(c)].caption = caption;
    emit model_->headerDataChanged(Qt::Horizontal, c, c);
    // A caption only widens a column. setColumnWidthPx marks the width as given, so later fitting
    // leaves the column alone.
    if (columns_[size_t(c)].width < captionFits(horizontalHeader(), caption))
        setColumnWidthPx(c, captionFits(horizontalHeader(), caption));
}

void GridView::setColumnStyle(int c, const CellStyle* s)
{
    // Only the pointer is kept, so the CellStyle must live as long as the column uses it.
    columns_[size_t(c)].style = s;
    viewport()->update();
}

std::vector<GridView::ColumnLayout> GridView::columnLayouts() const
{
    // Columns are fitted first, so the widths reported are the fitted ones.
    fitEveryColumn();
    std::vector<ColumnLayout> out;
    for (int v = 0; v < ColumnCount(); ++v) {
        // v is the display position and c the logical column; entries come out in display order.
        const int c = header_->logicalIndex(v);
        const GridColumn& col = columns_[size_t(c)];
        out.push_back({c, col.fieldName, col.caption, col.width, v, !header_->isSectionHidden(c)});
    }
    return out;
}

std::vector<int> GridView::columnOrder() const
{
    std::vector<int> out;
    out.reserve(size_t(ColumnCount()));
    for (int v = 0; v < ColumnCount(); ++v)
        out.push_back(header_->logicalIndex(v));
    return out;
}

int GridView::columnWidthPx(int c) const
{
    fitEveryColumn();
    return columns_[size_t(c)].width;
}

void GridView::setColumnWidthPx(int c, int width)
{
    // A given width keeps the column out of content and footer fitting from now on.
    widthGiven_.insert(c);
    // A negative width is stored as 0.
    columns_[size_t(c)].width = std::max(0, width);
    // A hidden column keeps the stored width; setColumnVisible applies it when the column is
    // shown.
    if (!isColumnHidden(c))
        QTableView::setColumnWidth(c, columns_[size_t(c)].width);
}

void GridView::fitColumnsToContent(bool everyColumn)
{
    // With no rows there is nothing to measure; rebind and addColumn call this again once rows
    // exist.
    if (!model_ || model_->rowCount() == 0)
        return;
    // Only the columns in view and about a view's width either side are
    // fitted; the others when they are scrolled to, shown, or their width is
    // read (a layout saved, an export).
    const int reach = std::max(viewport()->width(), 640);
    auto wanted = [&](int c) {
        // Columns already fitted, with a given width, unbound or hidden are not wanted.
        if (c < 0 || fitted_.contains(c) || widthGiven_.contains(c) || fieldIndex_[size_t(c)] < 0 || isColumnHidden(c))
            return false;
        // Columns of the fixed band are always on screen, so they are always fitted.
        if (everyColumn || (fixedBand_ >= 0 && columns_[size_t(c)].band == fixedBand_))
            return true;
        const int x = header_->sectionViewportPosition(c);
        // With a viewport 500 pixels wide the reach is 640, so a column is wanted when it overlaps
        // x from -640 to 1280.
        return x < 2 * reach && x + header_->sectionSize(c) > -reach;
    };
    // Called at every scroll and resize: nothing to fit costs no more than this.
    bool anyWanted = false;
    for (int v = 0; v < ColumnCount() && !anyWanted; ++v)
        anyWanted = wanted(header_->logicalIndex(v));
    if (!anyWanted)
        return;
    // The rows on the first screen, and enough beyond them to see what the
    // column typically holds; few enough to stay quick on big lists.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    // A screen of rows plus one, clamped to 50..200: a 600-pixel viewport with 20-pixel rows gives
    // 31, raised to 50.
    const int rowsLooked = std::clamp(viewport()->height() / rowHeight + 1, 50, 200);
    // A long note is not worth a column wider than this: the rest is elided.
    constexpr int kWidestFit = 360;
    const QFontMetrics cells = fontMetrics();
    const QFontMetrics footer = footer_->fontMetrics();
    const int rows = std::min(rowsLooked, model_->rowCount());
    // Measuring a text is the costly part. A text of plain ASCII characters
    // (amounts, dates, codes) is as wide as its characters side by side, from
    // a table made once (the larger of the whole and the fractional advances,
    // so rounding never cuts a digit); any other text is measured, once per column.
    const QFontMetricsF cellsF(font());
    // One entry for each printable ASCII code from 0x20 to 0x7E; whole = -1 marks a character not
    // measured yet.
    struct Advance {
        int whole = -1;
        qreal exact = 0;
    } ascii[0x7F - 0x20];
    auto width = [&](const QString& text) {
        int whole = 0;
        qreal exact = 0;
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            // Any character outside that range makes the whole text be measured directly.
            if (u < 0x20 || u >= 0x7F)
                return cells.horizontalAdvance(text);
            Advance& a = ascii[u - 0x20];
            if (a.whole < 0)
                a = {cells.horizontalAdvance(ch), cellsF.horizontalAdvance(ch)};
            whole += a.whole;
            exact += a.exact;
        }
        // If ten characters each advance 6 whole and 6.32 exact, whole = 60 and exact = 63.2, so
        // the result is 64.
        return std::max(whole, int(std::ceil(exact)));
    };
    bool widened = false;
    // Left to right as shown: a widened column moves the ones after it.
    for (int v = 0; v < ColumnCount(); ++v) {
        const int c = header_->logicalIndex(v);
        if (!wanted(c))
            continue;
        // Marked as fitted even when skipped or not widened, so each column is fitted at most
        // once.
        fitted_.insert(c);
        GridColumn& col = columns_[size_t(c)];
        if (col.editor == ColumnEditor::CheckBox)
            continue;
        // The caption and the footer text set the floor, so the column never gets narrower than
        // either.
        int widest = std::max(captionFits(horizontalHeader(), col.caption),
                              footer.horizontalAdvance(footerText(c)) + 12);
        QSet<QString> measured;
        // Sampling stops once the cap is reached.
        for (int r = 0; r < rows && widest < kWidestFit; ++r) {
            const QString text = displayText(r, c);
            // Repeated texts are measured only once.
            if (!measured.contains(text)) {
                measured.insert(text);
                widest = std::max(widest, width(text) + 12);
            }
        }
        widest = std::min(widest, kWidestFit);
        // Columns are only widened; a wider width already set stays.
        if (widest <= col.width)
            continue;
        col.width = widest;
        QTableView::setColumnWidth(c, widest);
        widened = true;
    }
    if (!widened)
        return;
    footer_->update();
    // The overlay's widths follow the new sizes.
    syncFrozen();
}

// A column fits its rows once, but its footer grows with them ("记录数：9"
// becomes "记录数：141" when the list is loaded again, a sum with an edited
// amount), and a column may have fitted the rows before its summary was added
// (a form built over a dataset another form still holds): each time the rows
// or the summaries change the footer keeps its text whole, as it paints it
// (3 pixels in from either side), unless a width was set for the column.
void GridView::fitFooters()
{
    if (!footerVisible_ || summaries_.empty())
        return;
    const QFontMetrics fm = footer_->fontMetrics();
    const QFontMetricsF fmF(footer_->font());
    bool widened = false;
    for (const FooterSummary& s : summaries_) {
        const int c = s.column;
        // Columns with a given width, hidden columns and summaries on missing columns are skipped.
        if (c < 0 || c >= ColumnCount() || widthGiven_.contains(c) || isColumnHidden(c))
            continue;
        const QString t = footerText(c);
        // The larger of the whole and the fractional advance, plus the same 12 pixels of padding
        // cell fitting uses.
        const int need = std::max(fm.horizontalAdvance(t), int(std::ceil(fmF.horizontalAdvance(t)))) + 12;
        GridColumn& col = columns_[size_t(c)];
        // Footers only widen a column, never narrow it.
        if (need <= col.width)
            continue;
        col.width = need;
        QTableView::setColumnWidth(c, need);
        widened = true;
    }
    if (!widened)
        return;
    footer_->update();
    syncFrozen();
}

// Once after a run of edits (a loop ticking every row): each edit would sum every row again.
void GridView::fitFootersLater()
{
    // The pending flag folds every call made before the queued run into one.
    if (footerFitPending_ || !footerVisible_ || summaries_.empty())
        return;
    footerFitPending_ = true;
    // Queued: runs after control returns to the event loop.
    QMetaObject::invokeMethod(this, [this] {
        footerFitPending_ = false;
        fitFooters();
    }, Qt::QueuedConnection);
}

void GridView::fitEveryColumn() const
{
    // Reading a width is reading the fitted width: columns not fitted yet are now.
    const_cast<GridView*>(this)->fitColumnsToContent(true);
}

int GridView::columnPosition(int c) const
{
    return header_->visualIndex(c);
}

void GridView::moveColumn(int c, int position)
{
    // The position is clamped into range; c is logical, while moveSection takes display positions.
    position = std::clamp(position, 0, ColumnCount() - 1);
    header_->moveSection(header_->visualIndex(c), position);
}

bool GridView::columnVisible(int c) const
{
    // Reads the header, not columns_[c].visible.
    return !header_->isSectionHidden(c);
}

void GridView::setColumnVisible(int c, bool on)
{
    columns_[size_t(c)].visible = on;
    setColumnHidden(c, !on);
    if (on) {
        // A hidden section has size 0, so the stored width is applied again.
        QTableView::setColumnWidth(c, columns_[size_t(c)].width);
        fitColumnsToContent();   // a column shown the first time fits its rows
    }
    footer_->update();
    header_->viewport()->update();
    syncFrozen();
}

void GridView::setBands(const QStringList& captions)
{
    // Columns refer to bands by their index in this list; the header height changes with banding,
    // so the geometry is updated.
    bands_ = captions;
    header_->updateGeometry();
    updateGeometries();
    header_->viewport()->update();
    syncFrozen();
}

int GridView::fixedWidth() const
{
    // 0 unless the overlay exists and is shown; otherwise the sum of the main header's sizes for
    // the shown fixed columns.
    if (!frozen_ || !frozen_->isVisible())
        return 0;
    int w = 0;
    for (int c = 0; c < ColumnCount(); ++c)
        if (isFixedColumn(c) && !header_->isSectionHidden(c))
            w += header_->sectionSize(c);
    return w;
}

void GridView::setFixedBand(int band)
{
    fixedBand_ = band;
    if (band >= 0 && !frozen_) {
        // The overlay shares the model and the selection; it shows the fixed
        // columns over the left of the viewport and scrolls vertically with it.
        frozen_ = new QTableView(this);
        frozen_->setObjectName(objectName() + QStringLiteral("_fixed"));
        // Its header draws bands like the main one, since it reads the same grid.
        frozen_->setHorizontalHeader(new BandedHeader(this));
        frozen_->setModel(model_);
        frozen_->setItemDelegate(new StyledCellDelegate(frozen_));
        // The selection model is shared, so a row selected in either view is highlighted in both.
        frozen_->setSelectionModel(selectionModel());
        frozen_->setSelectionBehavior(QAbstractItemView::SelectRows);
        frozen_->setSelectionMode(QAbstractItemView::SingleSelection);
        // The overlay never edits and never takes the focus; editing happens in the main view.
        frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        frozen_->setFocusPolicy(Qt::NoFocus);
        frozen_->verticalHeader()->hide();
        frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setFrameShape(QFrame::NoFrame);
        frozen_->setWordWrap(false);
        frozen_->horizontalHeader()->setSectionsMovable(false);
        // The overlay is stacked above the viewport.
        viewport()->stackUnder(frozen_);
        // Per-pixel scrolling lets scrollTo shift by exactly the width covered by the fixed
        // columns.
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // The two vertical bars mirror each other; setValue with an unchanged value emits nothing,
        // so the pair does not loop.
        connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(), &QScrollBar::setValue);
        // A resize made in the overlay becomes a given width in the main grid; syncingWidths_
        // ignores the resizes syncFrozen makes itself.
        connect(frozen_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (!syncingWidths_ && size > 0)
                setColumnWidthPx(logical, size);
        });
        // These links are made once, when the overlay is first created.
        connect(header_, &QHeaderView::sectionResized, this, [this] { syncFrozen(); });
        connect(header_, &QHeaderView::sectionMoved, this, [this] { syncFrozen(); });
        connect(model_, &QAbstractItemModel::modelReset, this, [this] { syncFrozen(); });
        connect(frozen_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { emit cellDoubleClicked(i.row(), i.column()); });
    }
    if (band >= 0) {
        // Fixed columns stand first.
        int pos = 0;
        for (int v = 0; v < ColumnCount(); ++v) {
            const int c = header_->logicalIndex(v);
            if (isFixedColumn(c))
                header_->moveSection(v, pos++);
        }
    }
    syncFrozen();
}

void GridView::syncFrozen()
{
    if (!frozen_)
        return;
    if (fixedBand_ < 0) {
        // With no fixed band, the overlay is hidden.
        frozen_->hide();
        return;
    }
    syncingWidths_ = true;
    QHeaderView* fh = frozen_->horizontalHeader();
    for (int c = 0; c < ColumnCount() && c < fh->count(); ++c) {
        // The overlay shows only the shown fixed columns, at the main header's widths.
        frozen_->setColumnHidden(c, !isFixedColumn(c) || header_->isSectionHidden(c));
        if (isFixedColumn(c) && !header_->isSectionHidden(c))
            frozen_->setColumnWidth(c, header_->sectionSize(c));
    }
    // Same order as the main view.
    int pos = 0;
    // The overlay follows the main display order for every column, hidden ones included.
    for (int v = 0; v < ColumnCount() && v < fh->count(); ++v) {
        const int c = header_->logicalIndex(v);
        if (fh->visualIndex(c) != pos)
            fh->moveSection(fh->visualIndex(c), pos);
        ++pos;
    }
    syncingWidths_ = false;
    frozen_->show();
    layoutFrozen();
}

void GridView::layoutFrozen()
{
    if (!frozen_ || fixedBand_ < 0)
        return;
    int w = 0;
    for (int c = 0; c < ColumnCount(); ++c)
        if (isFixedColumn(c) && !header_->isSectionHidden(c))
            w += header_->sectionSize(c);
    const QRect vp = viewport()->geometry();
    // The overlay starts a header height above the viewport, so its header lines up with the main
    // one, and it is as wide as the fixed columns.
    frozen_->setGeometry(vp.left(), vp.top() - header_->height(), w, vp.height() + header_->height());
    // Realigned after the geometry change.
    frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    if (footer_)
        footer_->update();
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    // A scrolling column must not end up under the fixed ones.
    const int fixed = fixedWidth();
    if (fixed > 0 && index.isValid() && !isFixedColumn(index.column())) {
        const QRect r = visualRect(index);
        // With fixed columns 120 pixels wide and the cell's left edge at 80, the scroll value
        // drops by 40.
        if (r.left() < fixed)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (fixed - r.left()));
    }
}

void GridView::setHideSelection(bool on)
{
    QPalette p = palette();
    const QPalette base = QApplication::palette(this);
    // When on, the inactive Highlight equals Base and HighlightedText equals Text, so an unfocused
    // selection is invisible and the delegate skips its frame. When off, the application palette's
    // colours come back.
    p.setColor(QPalette::Inactive, QPalette::Highlight, on ? base.color(QPalette::Inactive, QPalette::Base) : base.color(QPalette::Inactive, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, on ? base.color(QPalette::Inactive, QPalette::Text) : base.color(QPalette::Inactive, QPalette::HighlightedText));
    setPalette(p);
}

void GridView::addSummary(const FooterSummary& s)
{
    summaries_.push_back(s);
    // The footer text is recomputed the next time it is read.
    footer_->invalidate();
    fitFooters();   // its column may have fitted the rows before it had a footer
}

void GridView::clearSummaries()
{
    // Clearing the summaries does not narrow any column.
    summaries_.clear();
    footer_->invalidate();
}

void GridView::setFooterVisible(bool on)
{
    footerVisible_ = on;
    footer_->setVisible(on);
    // The viewport's bottom margin is set in updateGeometries.
    updateGeometries();
    fitFooters();
}

QString GridView::footerText(int column) const
{
    // textFor recomputes the texts first if they are stale.
    return footer_->textFor(column);
}

// --- cells --------------------------------------------------------------------------------

namespace {
QString lookupKey(const QString& first, const QString& second)
{
    // The two key parts are joined by a separator; lookupText builds its map keys with the same
    // join, so both sides agree.
    return first + QChar(0x1F) + second;
}
} // namespace

void GridView::invalidateLookups() const
{
    // Callable from const code, so the cache is mutable.
    lookupCache_.clear();
}

// A list lookup reads src->list directly. A dataset lookup builds a key-to-text map once per
// LookupSource and keeps it until invalidateLookups; a missing key gives an empty string.
QString GridView::lookupText(const GridColumn& c, const QString& key) const
{
    const LookupSource* src = c.lookup.get();
    if (!src->dataSet)
        return src->list.value(key);
    auto it = lookupCache_.find(src);
    if (it == lookupCache_.end()) {
        QHash<QString, QString> map;
        ClientDataSet* l = src->dataSet;
        if (l->Active()) {
            map.reserve(l->RecordCount());
            const int k = l->FieldIndex(src->keyField);
            const int t = l->FieldIndex(src->listField);
            const int k2 = src->keyField2.isEmpty() ? -1 : l->FieldIndex(src->keyField2);
            // A key or list field that is missing leaves an empty map cached, and every text stays
            // blank until the cache is cleared.
            if (k >= 0 && t >= 0 && (src->keyField2.isEmpty() || k2 >= 0))
                for (int r = 0; r < l->RecordCount(); ++r) {
                    const QString kt = k2 < 0 ? l->cellText(r, k) : lookupKey(l->cellText(r, k), l->cellText(r, k2));
                    if (!map.contains(kt))
                        map.insert(kt, l->cellText(r, t));   // the first row of a key wins
                }
        }
        it = lookupCache_.insert(src, map);
    }
    return it->value(key);
}

QString GridView::displayText(int row, int column) const
{
    ClientDataSet* ds = dataSet();
    const int f = fieldIndex_[size_t(column)];
    if (!ds || f < 0 || f >= ds->FieldCount() || row < 0 || row >= ds->RecordCount())
        return QString();
    const GridColumn& c = columns_[size_t(column)];
    if (c.lookup) {
        // A null key shows blank and is not looked up.
        if (ds->cellIsNull(row, f))
            return QString();
        if (c.lookup->rowKeyField2.isEmpty())
            return lookupText(c, ds->cellText(row, f));
        const int f2 = ds->FieldIndex(c.lookup->rowKeyField2);
        // A missing second key field shows blank.
        return f2 < 0 ? QString() : lookupText(c, lookupKey(ds->cellText(row, f), ds->cellText(row, f2)));
    }
    if (c.displayFormat.isEmpty() || ds->cellIsNull(row, f))
        return ds->cellText(row, f);
    switch (ds->Columns()[size_t(f)].kind) {
    case ColumnKind::DateTime: {
        const QDateTime dt = tv::data::parseDateTime(ds->cellValue(row, f).toText());
        // A date that cannot be parsed shows its raw text.
        return dt.isValid() ? dt.toString(c.displayFormat) : ds->cellText(row, f);
    }
    case ColumnKind::Integer:
    case ColumnKind::Real: return formatNumber(c.displayFormat, ds->cellReal(row, f));
    default: return ds->cellText(row, f);
    }
}

Value GridView::rowValue(int row, const QString& fieldName) const
{
    ClientDataSet* ds = dataSet();
    if (!ds || !ds->Active())
        return Value();
    const int f = ds->FieldIndex(fieldName);
    // Read by field name, not through fieldIndex_; a missing field gives a null Value.
    return f < 0 ? Value() : ds->cellValue(row, f);
}

const CellStyle* GridView::cellStyle(int row, int column) const
{
    if (contentStyle_) {
        // The hook runs for every cell painted; null falls back to the column's style. It takes a
        // non-const GridView, hence the const_cast.
        if (const CellStyle* s = contentStyle_(const_cast<GridView&>(*this), row, column))
            return s;
    }
    return columns_[size_t(column)].style;
}

int GridView::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

// --- export view ---------------------------------------------------------------------------

int GridView::visibleColumnAt(int i) const
{
    // Only shown columns count, in display order: with display order 2, 0, 1 and column 0 hidden,
    // i=0 gives 2, i=1 gives 1 and i=2 gives -1.
    int seen = 0;
    for (int v = 0; v < ColumnCount(); ++v) {
        const int c = header_->logicalIndex(v);
        if (header_->isSectionHidden(c))
            continue;
        if (seen++ == i)
            return c;
    }
    return -1;
}

int GridView::columnCount() const
{
    // Counts shown columns only; ColumnCount counts all of them.
    int n = 0;
    for (int c = 0; c < ColumnCount(); ++c)
        if (!header_->isSectionHidden(c))
            ++n;
    return n;
}

QString GridView::columnCaption(int column) const
{
    const int c = visibleColumnAt(column);
    return c < 0 ? QString() : columns_[size_t(c)].caption;
}

int GridView::rowCount() const
{
    return model_->rowCount();
}

QString GridView::cellText(int row, int column) const
{
    const int c = visibleColumnAt(column);
    if (c < 0)
        return QString();
    if (columns_[size_t(c)].editor == ColumnEditor::CheckBox)
        return model_->data(model_->index(row, c), Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("√") : QString();
    return displayText(row, c);
}

QVariant GridView::cellValue(int row, int column) const
{
    const int c = visibleColumnAt(column);
    if (c < 0)
        return {};
    const GridColumn& col = columns_[size_t(c)];
    ClientDataSet* ds = dataSet();
    const int f = fieldIndex_[size_t(c)];
    // Only bound, non-lookup, non-null Text-editor cells of number fields give a number;
    // everything else gives the shown text.
    if (ds && f >= 0 && f < ds->FieldCount() && row < ds->RecordCount() && !col.lookup && col.editor == ColumnEditor::Text && !ds->cellIsNull(row, f)) {
        switch (ds->Columns()[size_t(f)].kind) {
        // The qint64 conversion truncates toward zero.
        case ColumnKind::Integer: return QVariant(qint64(ds->cellReal(row, f)));
        case ColumnKind::Real: return QVariant(ds->cellReal(row, f));
        default: break;
        }
    }
    return cellText(row, column);
}

int GridView::columnWidth(int column) const
{
    const int c = visibleColumnAt(column);
    if (c < 0)
        return 0;
    fitEveryColumn();
    // The width in average characters, at least 1: 140 pixels at 7 per character gives 20.
    const int cw = std::max(1, fontMetrics().averageCharWidth());
    return std::max(1, columns_[size_t(c)].width / cw);
}

// --- cursor and geometry -------------------------------------------------------------------

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The row indicator follows the current row.
    if (previous.isValid())
        emit model_->headerDataChanged(Qt::Vertical, previous.row(), previous.row());
    if (current.isValid())
        emit model_->headerDataChanged(Qt::Vertical, current.row(), current.row());
    // syncing_ is set while syncCursor or a row removal moves the index, so the dataset is not
    // moved back.
    if (syncing_ || !current.isValid())
        return;
    ClientDataSet* ds = dataSet();
    // RecNo is 1-based.
    if (!ds || !ds->Active() || current.row() == ds->RecNo() - 1)
        return;
    syncing_ = true;
    try {
        // A DataSetError from the move is caught so it does not leave the view's event handling.
        ds->setRecNo(current.row() + 1);
    } catch (const DataSetError&) {
    }
    syncing_ = false;
}

void GridView::syncCursor()
{
    if (syncing_)
        return;
    ClientDataSet* ds = dataSet();
    // RecNo of 0 or less means no current record, and the grid keeps its index.
    if (!ds || !ds->Active() || ds->RecNo() <= 0)
        return;
    const int row = ds->RecNo() - 1;
    if (currentIndex().isValid() && currentIndex().row() == row)
        return;
    syncing_ = true;
    // The current column is kept; with none, the first shown column is used, or 0 when no column
    // is shown.
    const int col = currentIndex().isValid() ? currentIndex().column() : std::max(0, visibleColumnAt(0));
    selectionModel()->setCurrentIndex(model_->index(row, col), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
}

void GridView::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    // Lines are drawn after the cells, so they lie on top.
    paintGridLines(e->region());
}

// The lines under each row and right of each column, where the table's own
// grid would stand. They are filled as 1-pixel rectangles: a pen-drawn line
// down a tall list is blended pixel by pixel (and handed to worker threads),
// which made painting a screen of a 10,000-row list several times slower.
void GridView::paintGridLines(const QRegion& region)
{
    if (!showGrid())
        return;
    QHeaderView* vh = verticalHeader();
    QHeaderView* hh = horizontalHeader();
    if (vh->count() == 0 || hh->count() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The colour is the style's grid-line colour, the one the table's own pen would use.
    const QColor color = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    // Lines stand only where there are rows and columns.
    const QRect used(0, 0, hh->length() - hh->offset(), vh->length() - vh->offset());
    QPainter p(viewport());
    for (const QRect& dirty : region) {
        const QRect area = dirty & used;
        if (area.isEmpty())
            continue;
        int top = vh->visualIndexAt(area.top());
        int bottom = vh->visualIndexAt(area.bottom());
        // visualIndexAt gives -1 past either end, so the range opens to the first or last section.
        if (top < 0)
            top = 0;
        if (bottom < 0)
            bottom = vh->count() - 1;
        for (int v = top; v <= bottom; ++v) {
            const int row = vh->logicalIndex(v);
            if (vh->isSectionHidden(row))
                continue;
            // The line lies on the last pixel row of each row.
            const int y = vh->sectionViewportPosition(row) + vh->sectionSize(row) - 1;
            p.fillRect(QRect(area.left(), y, area.width(), 1), color);
        }
        int left = hh->visualIndexAt(area.left());
        int right = hh->visualIndexAt(area.right());
        if (left < 0)
            left = 0;
        if (right < 0)
            right = hh->count() - 1;
        for (int v = left; v <= right; ++v) {
            const int col = hh->logicalIndex(v);
            if (hh->isSectionHidden(col))
                continue;
            // The line lies on the last pixel column of each column.
            const int x = hh->sectionViewportPosition(col) + hh->sectionSize(col) - 1;
            p.fillRect(QRect(x, area.top(), 1, area.height()), color);
        }
    }
}

void GridView::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    layoutFooter();
    layoutFrozen();
    fitColumnsToContent();   // columns come into view
}

namespace {
GridView::ShowHook& showHook()
{
    // One hook is shared by every GridView.
    static GridView::ShowHook hook;
    return hook;
}
} // namespace

void GridView::setShowHook(ShowHook hook)
{
    showHook() = std::move(hook);
}

void GridView::showEvent(QShowEvent* e)
{
    // The hook runs before the base showEvent, each time a grid is shown.
    if (showHook())
        showHook()(*this);
    QTableView::showEvent(e);
    fitColumnsToContent();
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    if (!footer_)
        return;
    const int fh = footerVisible_ ? footer_->preferredHeight() : 0;
    const QMargins m = viewportMargins();
    // The margins are set only when the footer height differs, so a repeat call does not reset
    // them.
    if (m.bottom() != fh)
        setViewportMargins(m.left(), m.top(), m.right(), fh);
    layoutFooter();
    layoutFrozen();
}

void GridView::layoutFooter()
{
    if (!footer_ || !footerVisible_)
        return;
    const QRect vp = viewport()->geometry();
    // The footer sits right under the viewport, in its bottom margin, and spans the viewport's
    // width.
    footer_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), footer_->preferredHeight());
    footer_->update();
}

} // namespace tv::widgets
