/*
 * Lays out a wrapping row of underlined blue link labels, 全部楼栋 first and then one per building,
 * and turns left clicks on them into labelClicked. Build reads the building numbers from a
 * dataset, plus account names when ZtAndClause is empty, and hands them to setBuildings.
 * setBuildings deletes and recreates every label, then places them, and placeLabels runs again on
 * each resize. A click arrives through eventFilter, or through click for callers. Both first ask
 * GridView to leave an open cell of the window, and they emit nothing when that is refused.
 */
#include "tenancy/shared/BuildingLabels.h"

#include "classlib/csAllClass.h"
#include "core/AccountContext.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/GridView.h"

#include <QEvent>
#include <QLabel>
#include <QMap>
#include <QPalette>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {
// Labels start 17 px from the left with 17 px between them. Each is 16 px high and sits on one of
// three lines whose tops are 3, 20 and 39.
constexpr int kLeft = 17;
constexpr int kGap = 17;
constexpr int kHeight = 16;
constexpr int kLines[] = {3, 20, 39};
} // namespace

TBuildingLabels::TBuildingLabels(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel_ld"));
    setFrameShape(QFrame::StyledPanel);
    // 58 px is the third line's top (39) plus a label's height (16) plus 3, so all three lines fit
    // and the frame never grows for more.
    setFixedHeight(kLines[2] + kHeight + 3);
    setMinimumWidth(200);
    // The frame starts with the 全部楼栋 label alone, so Lab_all exists before Build is called.
    setBuildings({});
}

QLabel* TBuildingLabels::makeLabel(const QString& name, const QString& text)
{
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPixelSize(12);
    f.setUnderline(true);
    l->setFont(f);
    // Blue as a link; a palette, not a style sheet (one sheet per label is slow on accounts with many buildings).
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(pal);
    l->setCursor(Qt::PointingHandCursor);
    // The frame watches the label's events, and eventFilter turns its left-button releases into
    // clicks.
    l->installEventFilter(this);
    l->show();
    return l;
}

void TBuildingLabels::Build(tv::data::ClientDataSet& buildings)
{
    QStringList numbers, accounts;
    const int col = buildings.FieldIndex(QStringLiteral("expand4"));
    // Account names are read only when ZtAndClause is empty. Otherwise accounts stays empty and
    // each label shows the bare number.
    const int accountCol = ZtAndClause.isEmpty() ? buildings.FieldIndex(QStringLiteral("ztname")) : -1;
    // Without an expand4 column no numbers are read, and only 全部楼栋 is shown.
    if (col >= 0)
        for (int r = 0; r < buildings.RecordCount(); ++r) {
            numbers << buildings.cellText(r, col);
            if (accountCol >= 0)
                accounts << buildings.cellText(r, accountCol).trimmed();
        }
    setBuildings(numbers, accounts);
}

void TBuildingLabels::setBuildings(const QStringList& numbers, const QStringList& accounts)
{
    // Old labels are deleted outright, so pointers a caller took from label() or labels() do not
    // survive a rebuild.
    qDeleteAll(labels_);
    labels_.clear();
    numbers_ = numbers;
    accounts_ = accounts;
    clickedAccount_.clear();
    labels_ << makeLabel(QStringLiteral("Lab_all"), QStringLiteral("全部楼栋"));
    for (int i = 0; i < numbers.size(); ++i) {
        // value(i) gives an empty account when accounts is shorter than numbers, as it is at a
        // desk.
        const QString account = accounts.value(i);
        QLabel* l = makeLabel(QStringLiteral("Lab_%1").arg(i), tv::core::WithAccount(numbers.at(i), account));
        // The bare number and the account are stored on the label because its text may carry the
        // account too. eventFilter emits this number, not the text.
        l->setProperty("building", numbers.at(i));
        l->setProperty("account", account);
        labels_ << l;
    }
    placeLabels(width());
}

QLabel* TBuildingLabels::label(const QString& name) const
{
    for (QLabel* l : labels_)
        if (l->objectName() == name)
            return l;
    return nullptr;
}

void TBuildingLabels::click(const QString& text, const QString& account)
{
    // This follows the same order as a real click. When the open cell refuses, neither the account
    // nor the signal changes.
    if (!tv::widgets::GridView::leaveOpenCell(window()))
        return;
    clickedAccount_ = account;
    emit labelClicked(text);
}

void TBuildingLabels::placeLabels(int panelWidth)
{
    if (labels_.isEmpty())
        return;
    // A label's width is its text width plus 2 px, measured in the label's own 12 px underlined
    // font.
    auto widthOf = [](QLabel* l) { return l->fontMetrics().horizontalAdvance(l->text()) + 2; };
    QLabel* all = labels_.first();
    all->setGeometry(kLeft, kLines[0], widthOf(all), kHeight);
    int pos = kLeft + widthOf(all);
    int line = 0;
    for (int i = 1; i < labels_.size(); ++i) {
        QLabel* l = labels_.at(i);
        const int w = widthOf(l);
        pos += kGap;
        int left = pos;
        pos += w;
        if (pos > panelWidth - 30) {
            // The next line; a fourth line is the third again.
            left = kLeft;
            pos = kLeft + w;
            line = line < 2 ? line + 1 : 2;
        }
        l->setGeometry(left, kLines[line], w, kHeight);
    }
}

void TBuildingLabels::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    placeLabels(width());
}

bool TBuildingLabels::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (auto* l = qobject_cast<QLabel*>(watched); l && labels_.contains(l)) {
            // A label takes no focus: a cell of the window's list still open
            // is left first (a text refused there keeps the list as it is).
            if (!tv::widgets::GridView::leaveOpenCell(window()))
                return true;
            // Lab_all has no building property, so its text 全部楼栋 is emitted. BuildingHousesSql and
            // PickerBuildingSql take that text as all houses.
            const QVariant building = l->property("building");
            clickedAccount_ = l->property("account").toString();
            emit labelClicked(building.isValid() ? building.toString() : l->text());
            // Returning true swallows the release, also when the open cell refused.
            return true;
        }
    }
    return QFrame::eventFilter(watched, e);
}
