/*
 * Holds the shared checks, lookups, text conversions and control switching for editing forms.
 * Input checks report failures through tv::core::Note and return false. Each lookup builds its SQL
 * from quoted codes (SqlText), checked integers and an account clause, runs it into DM->cdsPublic,
 * and reads only the first row. Control switching relies on the "Tag" and kVclClassProperty
 * dynamic properties that SetTag and SetVclClass write. CloseMeterPortIfSet calls the one
 * process-wide MeterPortCloser, which SetMeterPortCloser replaces.
 */
#include "core/DataModule_Checks.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/CoreUi.h"
#include "core/SqlText.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"

#include <QAction>
#include <QGroupBox>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QVariant>
#include <QWidget>
#include <cmath>
#include <stdexcept>

namespace {

// For example, IsCodeFree(16, "A1") searches expand4 = 'A1', while IsCodeFree(4, "A1") searches
// code = 'A1'.
QString codeColumn(int flag)
{
    // Buildings are told apart by their building number, not their code.
    return flag == 16 ? QStringLiteral("expand4") : QStringLiteral("code");
}

void readBuildingColumn(const char* column, const QString& buildingNo, QString& value, const QString& account)
{
    // Cleared first, so an empty building number or a missing row both leave value empty rather
    // than stale.
    value.clear();
    if (buildingNo.isEmpty())
        return;
    OpenSql(QStringLiteral("select %1 from fw_data_xzl_my..baseinfo where flag=16 and expand4=").arg(QLatin1String(column))
                + SqlText(buildingNo) + RowAccountClause(account),
            DM->cdsPublic);
    if (DM->cdsPublic->RecordCount() > 0)
        value = DM->cdsPublic->Fields(0).AsString();
}

MeterPortCloser& meterCloser()
{
    // A function-local static, built on first use; it holds an empty std::function until
    // SetMeterPortCloser assigns one.
    static MeterPortCloser closer;
    return closer;
}

} // namespace

bool IsNumeric(const QString& text)
{
    // The reading of the amount edits, so that what passes here is what they write.
    const QString t = text.isEmpty() ? QStringLiteral("0") : tv::core::TrimControls(text);
    // An empty text is checked as "0" and so passes without a note.
    if (!t.isEmpty() && tv::widgets::ReadsAsNumber(t))
        return true;
    tv::core::Note(tv::widgets::NotANumberText());
    return false;
}

bool RequireValue(const QString& value, const QString& caption)
{
    if (!tv::core::TrimControls(value).isEmpty())
        return true;
    tv::core::Note(caption + QStringLiteral("不能为空！"));
    return false;
}

bool RequireValues(const QStringList& values, const QStringList& captions)
{
    for (int i = 0; i < values.size(); ++i) {
        // A caption list shorter than the values only throws once the loop reaches the missing
        // index. The loop stops at the first empty value, so the user sees at most one note.
        if (i >= captions.size())
            throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(i).toStdString());
        if (!RequireValue(values.at(i), captions.at(i)))
            return false;
    }
    return true;
}

bool IsCodeFree(int flag, const QString& code, const QString& account)
{
    return !OpenSqlHasRows(QStringLiteral("select id from fw_data_xzl_my..baseinfo where flag = ") + QString::number(flag)
                               + QStringLiteral(" and ") + codeColumn(flag) + QStringLiteral(" = ") + SqlText(code)
                               + RowAccountClause(account),
                           DM->cdsPublic);
}

// Excludes the row by id, not by its old code, so the row's own current code never counts as a
// clash.
QString CodeHoldersSql(int flag, const QString& code, qint64 ownId, const QString& account)
{
    return QStringLiteral("select id from fw_data_xzl_my..baseinfo where flag = ") + QString::number(flag)
        + QStringLiteral(" and ") + codeColumn(flag) + QStringLiteral(" = ") + SqlText(code)
        + QStringLiteral(" and id <> ") + SqlInteger(ownId) + RowAccountClause(account);
}

// Rows still holding oldCode are left out, so a row keeping its code passes. For example, with
// code "B2" and oldCode "B1", the result is false only if some row holds "B2". When code equals
// oldCode, the result is always true.
bool IsCodeUniqueExcept(int flag, const QString& code, const QString& oldCode, const QString& account)
{
    const QString column = codeColumn(flag);
    return !OpenSqlHasRows(QStringLiteral("select id from fw_data_xzl_my..baseinfo where flag = ") + QString::number(flag)
                               + QStringLiteral(" and ") + column + QStringLiteral(" = ") + SqlText(code)
                               + QStringLiteral(" and ") + column + QStringLiteral(" <> ") + SqlText(oldCode)
                               + RowAccountClause(account),
                           DM->cdsPublic);
}

QString CategoryUsersSql(int kind, qint64 id)
{
    switch (kind) {
    // Only kind 13 has users. Every other kind gives "", which CanDeleteCategory treats as free to
    // delete.
    case 13: // house types, referred to by the houses' expand8
        return QStringLiteral("select id from fw_data_xzl_my..baseinfo where flag=4 and expand8 = ") + QString::number(id)
               + ZtAndClause;
    default:
        return {};
    }
}

bool CanDeleteCategory(int kind, qint64 id)
{
    const QString users = CategoryUsersSql(kind, id);
    return users.isEmpty() || !OpenSqlHasRows(users, DM->cdsPublic);
}

bool IsHouseVacant(const QString& houseId)
{
    // Text that is not a whole number returns false before any query, so the id only enters the
    // SQL as a checked integer.
    if (!IsSqlInteger(houseId.trimmed()))
        return false;
    return OpenSqlHasRows(QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4 and expand10=0 and id = ")
                              + SqlInteger(houseId.trimmed()) + ZtAndClause,
                          DM->cdsPublic);
}

// Reads jzlx of the first matching row. When there is no row or jzlx is empty, chargeType keeps
// its previous value and the note is shown instead.
void GetChargeType(const QString& whereClause, QString& chargeType)
{
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..client_into ") + whereClause, DM->cdsPublic);
    const QString value
        = DM->cdsPublic->RecordCount() > 0 ? DM->cdsPublic->FieldByName(QStringLiteral("jzlx")).AsString() : QString();
    if (!value.isEmpty()) {
        chargeType = value;
        return;
    }
    tv::core::Note(QStringLiteral("客户入住的地方存在没有设置【收费类型】的记录，请先在房屋信息强行变更功能里进行纠正，再进行处理！"));
}

void ReadBuildingExpand18(const QString& buildingNo, QString& value, const QString& account)
{
    readBuildingColumn("expand18", buildingNo, value, account);
}

void ReadBuildingTp1(const QString& buildingNo, QString& value, const QString& account)
{
    readBuildingColumn("tp1", buildingNo, value, account);
}

// With whole set, "24-3-5" splits into "24", "3" and "5", which pad to "2024", "03" and "05" and
// join as "20240305". A text with no "-" becomes the day part alone. Otherwise, part 0 prefixes
// "20" to a two-character year and part 1 pads a one-character month. Any other part leaves result
// untouched.
void NormalizeDateText(int part, const QString& text, bool whole, QString& result)
{
    if (whole) {
        // Text before the first "-" ("" when there is none) and the rest after it.
        auto cut = [](const QString& s, QString& before, QString& after) {
            const int at = int(s.indexOf(QLatin1Char('-')));
            before = at < 0 ? QString() : s.left(at);
            after = at < 0 ? s : s.mid(at + 1);
        };
        QString year, rest, month, day;
        cut(text, year, rest);
        cut(rest, month, day);
        if (year.size() == 2)
            year.prepend(QStringLiteral("20"));
        if (month.size() == 1)
            month.prepend(QLatin1Char('0'));
        if (day.size() == 1)
            day.prepend(QLatin1Char('0'));
        result = year + month + day;
        return;
    }
    if (part == 0)
        result = text.size() == 2 ? QStringLiteral("20") + text : text;
    else if (part == 1)
        result = text.size() == 1 ? QStringLiteral("0") + text : text;
}

double PickFirstDate(double amount, const QDateTime& date)
{
    // The date is ignored; amount is returned unchanged.
    Q_UNUSED(date);
    return amount;
}

void SetTag(QWidget* control, int tag)
{
    control->setProperty("Tag", tag);
}

int TagOf(const QWidget* control)
{
    // A control that was never tagged has no "Tag" property and reads as 0.
    return control->property("Tag").toInt();
}

void SetVclClass(QWidget* control, const char* vclClass)
{
    control->setProperty(kVclClassProperty, QString::fromLatin1(vclClass));
}

namespace {

bool isToggledKind(const QWidget* w)
{
    const QVariant cls = w->property(kVclClassProperty);
    // The mark takes precedence over the widget's real type, so a group box marked with another
    // class is not toggled.
    if (cls.isValid()) {
        const QString name = cls.toString();
        return name == QStringLiteral("TBitBtn") || name == QStringLiteral("TcxGrid")
               || name == QStringLiteral("TGroupBox");
    }
    // A push button may stand for a bit button or for a Raize, speed or plain
    // button; only the form knows, so unmarked buttons are left alone. Group
    // boxes and grids have one kind each.
    return qobject_cast<const QGroupBox*>(w) != nullptr || w->inherits("tv::widgets::GridView");
}

} // namespace

void ToggleEditControls(QWidget* form, bool onlyTagged)
{
    if (!form)
        return;
    // findChildren searches recursively, so controls nested inside panels and group boxes are
    // included.
    const QList<QWidget*> controls = form->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        if (!isToggledKind(w))
            continue;
        // An untagged control reads as Tag 0, so with onlyTagged it is toggled only if
        // FunctionCode is 0.
        if (onlyTagged && TagOf(w) != FunctionCode)
            continue;
        // The control's own Enabled flag, whatever its parents' state.
        w->setEnabled(w->testAttribute(Qt::WA_Disabled));
    }
}

void SetMenuItemsEnabled(QMenu* menu, bool enabled)
{
    if (!menu)
        return;
    for (QAction* a : menu->actions())
        a->setEnabled(enabled);
}

void SetMeterPortCloser(MeterPortCloser closer)
{
    meterCloser() = std::move(closer);
}

void CloseMeterPortIfSet()
{
    // With no port name recorded, nothing is closed and no message appears.
    if (MeterComPort.isEmpty())
        return;
    try {
        // The preset text is what the dialog shows when no closer is registered. A registered
        // closer that fails may overwrite it with its own error.
        QString error = QStringLiteral("通讯组件未创建");
        const bool closed = meterCloser() ? meterCloser()(error) : false;
        if (!closed)
            tv::ui::Dialogs::plain(error);
    } catch (...) {
    }
}
