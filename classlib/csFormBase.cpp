/*
 * Form helpers. FillTreeByCodeLength builds a tree in which each row's level comes from the length
 * of a code field. ShowFormModal runs a created dialog modally and deletes it afterwards.
 * MoneyToChinese writes an amount in Chinese capital numerals. The tree fill walks the rows from
 * First to Eof and places each row relative to the previous node only.
 */
#include "classlib/csFormBase.h"
#include "platform/ui/FormRunner.h"

#include <QDialog>
#include <QPointer>
#include <QTreeWidgetItem>

TclassFormBase::TclassFormBase()
{
    if (!DatetimeDiffPart)
        DatetimeDiffPart = std::make_unique<TclassFormBase_DatetimeDiff>();
}

void TclassFormBase::FillTreeByCodeLength(QTreeWidget* tree, TreeRowSource& rows, const QString& levelField,
                                          const QString& captionField, int topLength)
{
    tree->clear();
    rows.First();
    QTreeWidgetItem* prev = nullptr;
    int prevLen = 0;
    // The first row takes its own length as the previous length, so it always becomes a root,
    // because prev is still null.
    bool first = true;
    while (!rows.Eof()) {
        const int len = int(rows.FieldText(levelField).size());
        const QString caption = rows.FieldText(captionField);
        if (first)
            prevLen = len;
        QTreeWidgetItem* parent = nullptr; // nullptr = a root node
        // With topLength 2 and codes 01, 0101, 010101, 0102, 02: 0101 goes under 01 and 010101
        // under 0101. 0102 goes to the parent of 010101's parent, which is 01, and 02 becomes a
        // root. A shorter code climbs exactly one level from the previous row.
        if (len == topLength)
            parent = nullptr;
        else if (len > prevLen)
            parent = prev;
        else if (len == prevLen)
            parent = prev ? prev->parent() : nullptr;
        else
            parent = prev && prev->parent() ? prev->parent()->parent() : nullptr;

        auto* node = new QTreeWidgetItem(QStringList{caption});
        node->setData(0, TreeImageIndexRole, 1);
        node->setData(0, TreeSelectedImageIndexRole, 1);
        if (parent)
            parent->addChild(node);
        else
            tree->addTopLevelItem(node);
        prev = node;
        prevLen = len;
        first = false;
        rows.Next();
    }
}

void TclassFormBase::ShowFormModal(const std::function<QWidget*()>& create, const QString& caption)
{
    QWidget* w = create();
    auto* dlg = qobject_cast<QDialog*>(w);
    // Forms that are not dialogs, or that stay on top, are left as created; nothing here shows or
    // deletes them.
    if (!dlg || dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return; // shows itself (MDI child) or is shown by its owner
    // Deleted when it closes, also when exec raised; a form that deleted itself is left alone.
    QPointer<QDialog> guard(dlg);
    struct Free {
        QPointer<QDialog>& g;
        // Runs on any exit from ShowFormModal, including an exception from exec. A QPointer that
        // has gone null deletes nothing.
        ~Free() { delete g.data(); }
    } free{guard};
    if (!caption.isEmpty())
        dlg->setWindowTitle(caption);
    tv::ui::FormRunner::centre(dlg);
    tv::ui::FormRunner::exec(dlg);
}

namespace {
const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

int digitOf(QChar c)
{
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(c));
    return c.unicode() - '0';
}

QString unitAt(int p)
{
    switch (p) {
    case 1: case 5: case 9: return QStringLiteral("拾");
    case 2: case 6: case 10: return QStringLiteral("佰");
    case 3: case 7: case 11: return QStringLiteral("仟");
    case 4: case 12: return QStringLiteral("万");
    default: return {};
    }
}
} // namespace

QString TclassFormBase::MoneyToChinese(const QString& amount) const
{
    // Blanks and control characters off both ends.
    qsizetype b = 0, e = amount.size();
    while (b < e && amount.at(b).unicode() <= ' ')
        ++b;
    while (e > b && amount.at(e - 1).unicode() <= ' ')
        --e;
    QString s = amount.mid(b, e - b);

    QString sign;
    if (s.startsWith(QLatin1Char('-'))) {
        s.remove(0, 1);
        sign = QStringLiteral("负");
    }
    QString intPart = s, frac;
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = s.left(dot);
        frac = s.mid(dot + 1, 200);
    }

    // Superfluous leading zeros ("05") are read as the number they stand for.
    while (intPart.size() > 0 && intPart.front() == QLatin1Char('0'))
        intPart.remove(0, 1);

    const QString wan = QStringLiteral("万");
    QString t;
    for (qsizetype i = intPart.size() - 1, p = 0; i >= 0; --i, ++p) {
        const int d = digitOf(intPart.at(i));
        QString u;
        if (d != 0) {
            // p is the digit's place from the right. 拾, 佰 and 仟 repeat every four places, and 万
            // sits at places 4 and 12. Place 8 gets no unit, but 亿 is inserted after its digit.
            u = unitAt(int(p));
            // When place 4 is zero, the first nonzero digit in places 5 to 7 carries 万 instead, so
            // 100000 gives 壹拾万.
            if (p >= 5 && p <= 7 && !t.contains(wan))
                u += wan;
        }
        t.prepend(kDigits.at(d) + u);
        if (p == 8)
            t.insert(1, QStringLiteral("亿"));
    }
    const QString zz = QStringLiteral("零零");
    // Runs of zeros collapse to a single 零. So 120000, built as 壹拾贰万零零零零, becomes 壹拾贰万 once the
    // trailing 零 is chopped.
    for (qsizetype at; (at = t.indexOf(zz)) >= 0;)
        t.remove(at, 1);
    if (t.endsWith(QStringLiteral("零")))
        t.chop(1);
    // A zero in the 亿 place leaves 零亿; dropping the 零 keeps 亿 alone.
    if (const qsizetype at = t.indexOf(QStringLiteral("零亿")); at >= 0)
        t.remove(at, 1);

    if (!frac.isEmpty()) {
        t += QStringLiteral("元");
        // Only the first two fraction digits are read. A non-digit there raises EConvertError, as
        // in the integer part.
        t += kDigits.at(digitOf(frac.at(0))) + QStringLiteral("角");
        if (frac.size() > 1)
            t += kDigits.at(digitOf(frac.at(1))) + QStringLiteral("分");
        const auto removeFirst = [&t](const QString& what) {
            const qsizetype at = t.indexOf(what);
            if (at >= 0)
                t.remove(at, what.size());
            return at >= 0;
        };
        // 12.00 builds 壹拾贰元零角零分, which is trimmed to 壹拾贰元整. 12.5 stays 壹拾贰元伍角, with no 整.
        if (removeFirst(QStringLiteral("零角零分")))
            t += QStringLiteral("整");
        removeFirst(QStringLiteral("零角"));
        removeFirst(QStringLiteral("零分"));
    } else {
        t += QStringLiteral("元整");
    }
    return sign + t;
}
