/*
 * Maps a server's refusal text to Chinese for the operator. RefusalText first passes back
 * unchanged any text that is empty or already holds Chinese outside quoted values. It then turns
 * the two row-conflict reasons into the fixed refusals, and tries a fixed chain of patterns for
 * the rest. A pattern that names a column goes through shownColumn, which asks ColumnCaption for
 * the caption of a grid column or labelled control bound to one of the given datasets. Failing
 * that it uses the shared captions for id and ztname.
 */
#include "core/RefusalText.h"

#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpression>

namespace tv::core {

QString StaleDataRefusal()
{
    return QStringLiteral("数据已被其他操作员修改，请刷新后再试！");
}

QString DeletedDataRefusal()
{
    return QStringLiteral("数据已被其他操作员删除，请刷新后再试！");
}

namespace {

// Counts any code point from 0x3000 to 0x9FFF or from 0xFF00 to 0xFFEF, so full-width punctuation
// such as '（' and '：' counts as well.
bool isChinese(QChar c)
{
    return (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) || (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF);
}

// The operator's text already: Chinese outside the values the server quotes
// ('旧合同9' in an English reason is the operator's value, not the operator's text).
bool isOperatorText(const QString& text)
{
    // Each apostrophe flips the quoted state, so in "Invalid date '旧合同9' for column x" the Chinese
    // lies inside quotes and the result is false. A text this file produced starts with Chinese
    // outside any quote, so it comes back true and is never mapped twice.
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && isChinese(c))
            return true;
    }
    return false;
}

QString typeName(const QString& serverType)
{
    // Compared in lower case. Any type containing "date" or "time" (datetime, smalldatetime, time)
    // reads as a date, and any unlisted type such as decimal or float falls through to 数值.
    const QString t = serverType.toLower();
    if (t == QLatin1String("int") || t == QLatin1String("bigint") || t == QLatin1String("smallint")
        || t == QLatin1String("tinyint"))
        return QStringLiteral("整数");
    if (t.contains(QLatin1String("date")) || t.contains(QLatin1String("time")))
        return QStringLiteral("日期");
    if (t == QLatin1String("bit"))
        return QStringLiteral("是/否值");
    return QStringLiteral("数值");
}

// Columns that mean the same in every table.
QString commonCaption(const QString& column)
{
    // Only id and ztname have a caption shared by every table. Any other column gives "", so the
    // caller says nothing about it.
    const QString c = column.toLower();
    if (c == QLatin1String("id"))
        return QStringLiteral("编号");
    if (c == QLatin1String("ztname"))
        return QStringLiteral("帐套");
    return {};
}

// "“租金有效期”" for a column the operator can find, "" when none shows it.
QString shownColumn(const QString& qualified, const std::vector<const tv::data::ClientDataSet*>& dataSets)
{
    // Keeps the part after the last dot, so "dbo.baseinfo.zjyxq" becomes "zjyxq". The datasets are
    // tried in the order given, and the first one with a non-empty caption wins.
    const QString column = qualified.section(QLatin1Char('.'), -1).trimmed();
    QString caption;
    for (const tv::data::ClientDataSet* ds : dataSets)
        if (ds && (caption = ColumnCaption(*ds, column)).size())
            break;
    if (caption.isEmpty())
        caption = commonCaption(column);
    return caption.isEmpty() ? QString() : QStringLiteral("“") + caption + QStringLiteral("”");
}

QString labelText(const QLabel* label)
{
    // "&租金有效期：" becomes "租金有效期". The mnemonic marker is removed, and trailing full-width or ASCII
    // colons are chopped one at a time until none is left.
    QString t = label->text().trimmed();
    t.remove(QLatin1Char('&'));
    while (t.endsWith(QStringLiteral("：")) || t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.trimmed();
}

// The label beside a control: its buddy label, or its row's label in a form layout.
QString controlLabel(QWidget* control, const QList<QWidget*>& widgets)
{
    // A buddy label anywhere in the application wins. Only then are the form layouts under the
    // control's parent searched, and findChildren searches them at any depth.
    for (QWidget* w : widgets)
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy() == control)
            return labelText(label);
    if (QWidget* parent = control->parentWidget())
        for (auto* form : parent->findChildren<QFormLayout*>())
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(control)))
                return labelText(label);
    return {};
}

} // namespace

QString ColumnCaption(const tv::data::ClientDataSet& dataSet, const QString& column)
{
    // Without a QApplication (a console QCoreApplication or none at all) there are no widgets to
    // search, and allWidgets is not called.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return {};
    const QList<QWidget*> widgets = QApplication::allWidgets();
    // What the operator typed into comes first, then the lists.
    for (QWidget* w : widgets) {
        // Only a FieldLink that is a direct child marks the widget as bound. A match whose control
        // has no label is skipped, so a later widget or a grid column can still name the column.
        auto* link = w->findChild<tv::widgets::FieldLink*>(QString(), Qt::FindDirectChildrenOnly);
        if (link && link->dataSet() == &dataSet && link->dataField().compare(column, Qt::CaseInsensitive) == 0)
            if (QString label = controlLabel(w, widgets); !label.isEmpty())
                return label;
    }
    for (QWidget* w : widgets) {
        auto* grid = qobject_cast<tv::widgets::GridView*>(w);
        if (!grid || grid->dataSet() != &dataSet)
            continue;
        // Field names are matched case-insensitively. A grid column with a blank caption is passed
        // over, and the search goes on to later columns and grids.
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->column(c).fieldName.compare(column, Qt::CaseInsensitive) == 0
                && !grid->column(c).caption.trimmed().isEmpty())
                return grid->column(c).caption.trimmed();
    }
    return {};
}

QString RefusalText(const QString& serverReason)
{
    // With no datasets, shownColumn can only name id and ztname, so every other column is left
    // unnamed.
    return RefusalText(serverReason, {});
}

QString RefusalText(const QString& serverReason, const std::vector<const tv::data::ClientDataSet*>& dataSets)
{
    const QString reason = serverReason.trimmed();
    // The trimmed reason is what gets tested, but an operator's text comes back untrimmed, exactly
    // as it was given.
    if (reason.isEmpty() || isOperatorText(reason))
        return serverReason;
    // The two row-conflict reasons are matched exactly and return the fixed refusals with no
    // server words after them.
    if (reason == QLatin1String("Record changed by another user"))
        return StaleDataRefusal();
    if (reason == QLatin1String("Record not found"))
        return DeletedDataRefusal();

    // Each pattern is compiled once, on first use. Order matters: conversion is tested before the
    // more general "Conversion failed when converting date", and the column forms are tested
    // before the bare "Invalid date '…'".
    static const QRegularExpression conversion(
        QStringLiteral("^Conversion failed when converting the n?varchar value '(.*)' to data type (\\w+)\\.?$"));
    static const QRegularExpression dateConversion(QStringLiteral("^Conversion failed when converting date"));
    static const QRegularExpression dateForColumn(QStringLiteral("^Invalid date '(.*)' for column (\\S+)$"));
    static const QRegularExpression kindForColumn(QStringLiteral("^Invalid (date|value) for column (\\S+)$"));
    static const QRegularExpression badDate(QStringLiteral("^Invalid date '(.*)'$"));
    static const QRegularExpression badMonth(QStringLiteral("^Invalid month '(.*)'$"));
    // Only the part before the first comma is captured. "UNIQUE constraint failed: client.code,
    // client.ztname" names just "code".
    static const QRegularExpression unique(QStringLiteral("^UNIQUE constraint failed: ([^,]+)"));
    static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: (.+)$"));
    static const QRegularExpression check(QStringLiteral("^CHECK constraint failed"));
    static const QRegularExpression notANumber(QStringLiteral("^Error converting data type \\w+ to (float|numeric|int)"));
    static const QRegularExpression overflow(QStringLiteral("^Arithmetic overflow error"));
    static const QRegularExpression divideByZero(QStringLiteral("^Divide by zero error"));
    static const QRegularExpression tooLong(QStringLiteral("^The SQL text is longer than the server accepts"));
    static const QRegularExpression stopped(QStringLiteral("^The statement ran longer than the server allows"));
    static const QRegularExpression denied(QStringLiteral("^The permission was denied"));
    const auto column = [&](const QString& name) { return shownColumn(name, dataSets); };
    QString text;
    QRegularExpressionMatch m;
    // "Conversion failed when converting the nvarchar value 'abc' to data type int." gives
    // "“abc”不是有效的整数，无法处理！", then a new line with the trimmed reason in full-width brackets. An
    // unmatched reason gets the generic sentence with the same line after it.
    if ((m = conversion.match(reason)).hasMatch()) {
        text = QStringLiteral("“%1”不是有效的%2，无法处理！").arg(m.captured(1), typeName(m.captured(2)));
    } else if (dateConversion.match(reason).hasMatch()) {
        text = QStringLiteral("日期格式不正确，无法转换为日期！");
    } else if ((m = dateForColumn.match(reason)).hasMatch()) {
        const QString shown = column(m.captured(2));
        text = shown.isEmpty() ? QStringLiteral("日期“%1”不正确，不能保存！").arg(m.captured(1))
                               : QStringLiteral("%1的日期“%2”不正确！").arg(shown, m.captured(1));
    } else if ((m = kindForColumn.match(reason)).hasMatch()) {
        const QString kind = m.captured(1) == QLatin1String("date") ? QStringLiteral("日期") : QStringLiteral("值");
        const QString shown = column(m.captured(2));
        text = shown.isEmpty() ? QStringLiteral("要保存的数据中有一项%1不正确，不能保存！").arg(kind)
                               : QStringLiteral("%1的%2不正确！").arg(shown, kind);
    } else if ((m = badDate.match(reason)).hasMatch()) {
        text = QStringLiteral("日期“%1”不正确！").arg(m.captured(1));
    } else if ((m = badMonth.match(reason)).hasMatch()) {
        text = QStringLiteral("月份“%1”不正确！").arg(m.captured(1));
    } else if ((m = unique.match(reason)).hasMatch()) {
        const QString shown = column(m.captured(1));
        text = shown.isEmpty() ? QStringLiteral("要保存的数据与已有数据重复，不能保存！")
                               : QStringLiteral("%1的值与已有数据重复，不能保存！").arg(shown);
    } else if ((m = notNull.match(reason)).hasMatch()) {
        const QString shown = column(m.captured(1));
        text = shown.isEmpty() ? QStringLiteral("要保存的数据中有一项必填的内容为空，不能保存！")
                               : QStringLiteral("%1不能为空！").arg(shown);
    } else if (check.match(reason).hasMatch()) {
        text = QStringLiteral("数据不符合数据库的约束条件，不能保存！");
    } else if (notANumber.match(reason).hasMatch()) {
        text = QStringLiteral("数据中有一项不是有效的数值，无法处理！");
    } else if (overflow.match(reason).hasMatch()) {
        text = QStringLiteral("数值超出了允许的范围，无法处理！");
    } else if (divideByZero.match(reason).hasMatch()) {
        text = QStringLiteral("计算时除数为零，无法处理！");
    } else if (tooLong.match(reason).hasMatch()) {
        text = QStringLiteral("本次操作的数据太多，服务器不能接受，请分批处理！");
    } else if (stopped.match(reason).hasMatch()) {
        text = QStringLiteral("服务器处理时间过长，本次操作已停止，请稍后再试！");
    } else if (denied.match(reason).hasMatch()) {
        text = QStringLiteral("服务器不允许本次操作！");
    } else {
        text = QStringLiteral("服务器未能完成本次操作！");
    }
    // The server's own words after it, for the log and the supplier.
    return text + QStringLiteral("\n（") + reason + QStringLiteral("）");
}

} // namespace tv::core
