#include "platform/widgets/DataControls.h"
#include "platform/text/Trim.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <utility>

namespace tv::widgets {

using tv::data::DataSetError;
using tv::data::DataSetState;

// --- number formats ------------------------------------------------------------------

namespace {
QString groupThousands(const QString& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

QString stripQuotes(const QString& s)
{
    QString out;
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

QString formatNumber(const QString& format, double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (format.isEmpty()) {
        if (value == std::floor(value) && std::fabs(value) < 1e15)
            return QString::number(qint64(value));
        return QString::number(value, 'g', 15);
    }
    const QStringList sections = format.split(QLatin1Char(';'));
    QString section = sections.value(0);
    bool dropSign = false;
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        dropSign = true;
    }
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        section = sections[2];

    // Placeholders outside quotes.
    int first = -1, last = -1;
    bool inQuote = false;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (inQuote) {
            if (c == quote)
                inQuote = false;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            inQuote = true;
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    const bool hasDigits = first >= 0 && section.mid(first, last - first + 1).contains(QRegularExpression(QStringLiteral("[0#]")));
    if (!hasDigits)
        return stripQuotes(section) + formatNumber(QString(), value);

    const QString prefix = stripQuotes(section.left(first));
    const QString suffix = stripQuotes(section.mid(last + 1));
    const QString core = section.mid(first, last - first + 1);
    const bool thousands = core.contains(QLatin1Char(','));
    const int dot = int(core.indexOf(QLatin1Char('.')));
    const QString intPart = dot < 0 ? core : core.left(dot);
    const QString fracPart = dot < 0 ? QString() : core.mid(dot + 1);
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracPart.count(QLatin1Char('#')));

    double v = dropSign ? std::fabs(value) : value;
    QString num = QString::number(std::fabs(v), 'f', maxFrac);
    const bool negative = v < 0 && num.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString ip = num.section(QLatin1Char('.'), 0, 0);
    QString fp = num.section(QLatin1Char('.'), 1);
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // Leading zeros: at least minInt digits; a "#" pattern drops a lone zero.
    ip.remove(QRegularExpression(QStringLiteral("^0+")));
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (thousands)
        ip = groupThousands(ip);
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    if (out.isEmpty())
        out = QStringLiteral("0");
    return prefix + (negative ? QStringLiteral("-") : QString()) + out + suffix;
}

// --- FieldLink -----------------------------------------------------------------------

FieldLink::FieldLink(QWidget* owner, std::function<void()> refresh)
    : QObject(owner), owner_(owner), refresh_(std::move(refresh))
{
}

void FieldLink::setDataSource(DataSource* src)
{
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    src_ = src;
    if (src) {
        links_ << connect(src, &DataSource::dataSetChanged, this, &FieldLink::refresh);
        links_ << connect(src, &DataSource::dataReset, this, &FieldLink::refresh);
        links_ << connect(src, &DataSource::recordChanged, this, &FieldLink::refresh);
        links_ << connect(src, &DataSource::stateChanged, this, &FieldLink::refresh);
        links_ << connect(src, &DataSource::fieldChanged, this, [this](int f) {
            Field* mine = field();
            if (mine && mine->Index() == f)
                refresh();
        });
    }
    refresh();
}

void FieldLink::setDataField(const QString& name)
{
    field_ = name;
    refresh();
}

ClientDataSet* FieldLink::dataSet() const
{
    return src_ ? src_->DataSet() : nullptr;
}

Field* FieldLink::field() const
{
    ClientDataSet* ds = dataSet();
    if (!ds || !ds->Active() || field_.isEmpty())
        return nullptr;
    return ds->FindField(field_);
}

void FieldLink::refresh()
{
    if (writing_)
        return;   // the operator's own typing: the control already shows it
    loading_ = true;
    try {
        refresh_();
    } catch (const DataSetError&) {
        // A value the control cannot show leaves it as it was.
    }
    loading_ = false;
}

bool FieldLink::startEdit()
{
    if (readOnly_ || loading_)
        return false;
    ClientDataSet* ds = dataSet();
    if (!field())
        return false;
    if (ds->State() == DataSetState::Browse) {
        writing_ = true;
        try {
            ds->Edit();
        } catch (const DataSetError&) {
            writing_ = false;
            return false;
        }
        writing_ = false;
    }
    return ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert;
}

bool FieldLink::write(const std::function<void(Field&)>& fn)
{
    if (!startEdit())
        return false;
    writing_ = true;
    bool ok = true;
    try {
        fn(*field());
    } catch (const DataSetError&) {
        ok = false;
    }
    writing_ = false;
    return ok;
}

// --- DBEdit --------------------------------------------------------------------------

namespace {
bool numberKind(const Field* f)
{
    return f && (f->DataType() == tv::remote::ColumnKind::Integer || f->DataType() == tv::remote::ColumnKind::Real);
}
} // namespace

bool ReadsAsNumber(const QString& text, bool wholeOnly)
{
    const QString t = tv::text::TrimControls(text);
    if (t.isEmpty())
        return true;
    // "1,000" is no number the fields or the SQL take.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    if (wholeOnly) {
        c.toLongLong(t, &ok);
        return ok;
    }
    const double v = c.toDouble(t, &ok);
    return ok && std::isfinite(v);
}

QString NotANumberText()
{
    return QStringLiteral("输入不正确，请输入数值型！");
}

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent), link_(this, [this] {
          typing_ = false;
          unreadable_ = false;
          Field* f = link_.field();
          setText(f ? displayText(*f) : QString());
          if (isAmount() != laidOutAsAmount_) {   // the field's kind is known once the data is open
              laidOutAsAmount_ = !laidOutAsAmount_;
              updateGeometry();
          }
      })
{
    connect(this, &QLineEdit::textEdited, this, &DBEdit::typed);
}

bool DBEdit::isAmount() const
{
    return numberKind(link_.field());
}

void DBEdit::setWidestText(const QString& t)
{
    widest_ = t;
    updateGeometry();
}

QString DBEdit::widestText() const
{
    if (!widest_.isEmpty())
        return widest_;
    return isAmount() ? QStringLiteral("9999999.99") : QString();
}

QSize DBEdit::minimumSizeHint() const
{
    QSize s = QLineEdit::minimumSizeHint();
    const QString widest = widestText();
    if (!widest.isEmpty())
        s.setWidth(std::max(s.width(), LineEditWidthFor(this, widest)));
    return s;
}

FieldLink* FieldLinkOf(QWidget* w)
{
    if (auto* c = qobject_cast<DBEdit*>(w))
        return &c->link();
    if (auto* c = qobject_cast<DBSpinEdit*>(w))
        return &c->link();
    if (auto* c = qobject_cast<DBComboBox*>(w))
        return &c->link();
    if (auto* c = qobject_cast<DBLookupComboBox*>(w))
        return &c->link();
    if (auto* c = qobject_cast<DBCheckBox*>(w))
        return &c->link();
    if (auto* c = qobject_cast<DBDateEdit*>(w))
        return &c->link();
    if (auto* c = qobject_cast<DBMemo*>(w))
        return &c->link();
    if (auto* c = qobject_cast<DBText*>(w))
        return &c->link();
    return nullptr;
}

int LineEditWidthFor(const QLineEdit* e, const QString& text)
{
    const QMargins m = e->textMargins();
    // The line edit's own 2-pixel margins each side and its frame.
    return e->fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 12;
}

void FitIdNumber(QLineEdit* e)
{
    // An 18-character resident ID; digits are the widest characters it holds.
    const QString id = QStringLiteral("99999999999999999X");
    if (auto* d = qobject_cast<DBEdit*>(e))
        d->setWidestText(id);
    else
        e->setMinimumWidth(std::max(e->minimumWidth(), LineEditWidthFor(e, id)));
}

QSize DBEdit::sizeHint() const
{
    return QLineEdit::sizeHint().expandedTo(minimumSizeHint());
}

bool DBEdit::wholeOnly() const
{
    const Field* f = link_.field();
    return f && f->DataType() == tv::remote::ColumnKind::Integer;
}

void DBEdit::typed(const QString& t)
{
    refusedHere_ = false;
    Field* f = link_.field();
    if (!f || !link_.startEdit())
        return;
    if (!typing_) {
        before_ = f->AsValue();
        typing_ = true;
    }
    const bool number = isAmount();
    link_.write([&](Field& field) {
        if (number && !ReadsAsNumber(t, wholeOnly()))
            return field.setValue(before_);
        try {
            field.setAsString(number ? tv::text::TrimControls(t) : t);
            unreadable_ = false;
        } catch (const DataSetError&) {
            unreadable_ = true;
            field.setValue(before_);
        }
    });
}

void DBEdit::refuse(const QString& why)
{
    if (typing_)
        link_.write([this](Field& f) { f.setValue(before_); });
    // Refused as it is being left (a form's rule on the way out): its own
    // check of the same leaving says nothing more.
    refusedHere_ = !hasFocus();
    refusing_ = true;
    selectAll();
    tv::ui::Dialogs::show(why, tv::ui::Dialogs::infoCaption(), tv::ui::MessageKind::Plain, tv::ui::Button::Ok);
    refusing_ = false;
    // The box took the focus away and gave it back: the text is again the
    // one to be typed over.
    if (hasFocus())
        selectAll();
}

bool DBEdit::checkNumber()
{
    if (ReadsAsNumber(text(), wholeOnly()))
        return true;
    if (refusing_)
        return false;   // its box is showing: told once
    refuse(NotANumberText());
    emit numberRefused();
    return false;
}

bool DBEdit::isDate() const
{
    const Field* f = link_.field();
    return f && f->DataType() == tv::remote::ColumnKind::DateTime;
}

bool DBEdit::checkDate()
{
    if (!typing_ || !unreadable_ || !isDate())
        return true;
    if (refusing_)
        return false;
    // The field never took the text: it keeps the date it holds.
    refuse(DBDateEdit::NotADateText());
    emit dateRefused();
    return false;
}

void DBEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    refusedHere_ = false;
    // Back after a refusal: the text refused is the one to type over.
    if (typing_ && ((isAmount() && !ReadsAsNumber(text(), wholeOnly())) || (isDate() && unreadable_)))
        selectAll();
}

bool DBEdit::checkAsLeft()
{
    if (typing_ && isAmount() && !ReadsAsNumber(text(), wholeOnly()))
        return checkNumber();
    return checkDate();
}

void DBEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Its own context menu, or a window over it (a message box): the
    // operator is still in the edit.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason || refusing_)
        return;
    // The form's rule refused the text and put the focus back, or refused it
    // for the button clicked: told once.
    if (hasFocus()) {
        selectAll();   // the line edit's own leaving took the selection away
        return;
    }
    // Closed with its window (shown, then hidden): nothing is left to tell.
    // An edit never shown (a bare edit) is checked as any other.
    const bool closedWithWindow = !isVisible() && window()->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (closedWithWindow || refusedHere_)
        return;
    leftFor_ = e->reason() == Qt::MouseFocusReason ? QApplication::focusWidget() : nullptr;
    // An amount typed wrong is refused here unless the form's exit rule did it.
    if (typing_ && isAmount() && !ReadsAsNumber(text(), wholeOnly())) {
        checkNumber();
        leftFor_ = nullptr;
        return;
    }
    // A date typed that makes no date is refused, as the date edits do.
    const bool dateOk = checkDate();
    leftFor_ = nullptr;
    if (!dateOk)
        return;
    // Text that never converted shows the field's value again.
    link_.refresh();
}

DBNumberEdit::DBNumberEdit(QWidget* parent) : DBEdit(parent)
{
    // No validator: a letter typed is seen and refused when the edit is left,
    // never dropped without a word.
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

bool DBNumberEdit::wholeOnly() const
{
    return decimals_ == 0 || DBEdit::wholeOnly();
}

QString DBNumberEdit::displayText(Field& f) const
{
    if (f.IsNull())
        return QString();
    if (hasFocus() || format_.isEmpty())
        return f.AsString();
    return formatNumber(format_, f.AsFloat());
}

void DBNumberEdit::focusInEvent(QFocusEvent* e)
{
    DBEdit::focusInEvent(e);
    // The value unformatted; a text refused stays as typed.
    if (!typing())
        link_.refresh();
}

// --- DBSpinEdit ----------------------------------------------------------------------

DBSpinEdit::DBSpinEdit(QWidget* parent)
    : QDoubleSpinBox(parent), link_(this, [this] {
          Field* f = link_.field();
          setValue(f ? f->AsFloat() : 0.0);
      })
{
    setRange(-1e12, 1e12);
    setDecimals(0);
    connect(this, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (link_.loading())
            return;
        link_.write([&](Field& f) {
            if (decimals() == 0)
                f.setAsInteger(qint64(std::llround(v)));
            else
                f.setAsFloat(v);
        });
    });
}

// --- DBComboBox ----------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget* parent)
    : QComboBox(parent), link_(this, [this] {
          Field* f = link_.field();
          const QString t = f ? f->AsString() : QString();
          const int i = findText(t);
          if (isEditable())
              setEditText(t);
          setCurrentIndex(i);
          if (isEditable())
              setEditText(t);
      })
{
    // Only the operator's choice or typing reaches the field: adding the
    // items, moving the row or the form setting the text must never change
    // what the row holds (a combo filled after binding would otherwise write
    // its first item into every row it shows).
    connect(this, &QComboBox::activated, this, [this](int) {
        if (link_.loading())
            return;
        const QString t = currentText();
        link_.write([&](Field& f) { f.setAsString(t); });
    });
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (link_.loading() || !lineEdit() || !lineEdit()->isModified())
            return;
        link_.write([&](Field& f) { f.setAsString(t); });
    });
    // A change of the items shows the field again rather than whatever item
    // the list now has current.
    auto reshow = [this] {
        if (link_.field())
            link_.refresh();
    };
    connect(model(), &QAbstractItemModel::rowsInserted, this, reshow);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, reshow);
    connect(model(), &QAbstractItemModel::modelReset, this, reshow);
}

// --- DBLookupComboBox ----------------------------------------------------------------

namespace {
// Function statics: the filter is set from another unit's static initialiser.
DBLookupComboBox::OfferFilter& offerFilter()
{
    static DBLookupComboBox::OfferFilter filter;
    return filter;
}
QList<DBLookupComboBox*>& lookupCombos()
{
    static QList<DBLookupComboBox*> combos;
    return combos;
}
} // namespace

void DBLookupComboBox::setOfferFilter(OfferFilter filter)
{
    offerFilter() = std::move(filter);
}

void DBLookupComboBox::reloadOffers()
{
    for (DBLookupComboBox* combo : QList<DBLookupComboBox*>(lookupCombos()))
        combo->reloadList();
}

DBLookupComboBox::~DBLookupComboBox()
{
    lookupCombos().removeOne(this);
}

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : QComboBox(parent), link_(this, [this] { showField(); })
{
    lookupCombos().append(this);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (link_.loading() || i < 0)
            return;
        const QString key = itemData(i).toString();
        link_.write([&](Field& f) { f.setAsString(key); });
    });
}

void DBLookupComboBox::setListSource(ClientDataSet* list, const QString& keyField, const QString& listField)
{
    for (const auto& c : listLinks_)
        disconnect(c);
    listLinks_.clear();
    list_ = list;
    keyField_ = keyField;
    listField_ = listField;
    if (list) {
        // The choices follow the list's rows.
        listLinks_ << connect(list, &ClientDataSet::dataReset, this, &DBLookupComboBox::reloadList);
        listLinks_ << connect(list, &ClientDataSet::rowInserted, this, &DBLookupComboBox::reloadList);
        listLinks_ << connect(list, &ClientDataSet::rowRemoved, this, &DBLookupComboBox::reloadList);
    }
    reloadList();
}

void DBLookupComboBox::showField()
{
    Field* f = link_.field();
    const QString key = f && !f->IsNull() ? f->AsString() : QString();
    const int at = f && !f->IsNull() ? findData(key) : -1;
    setCurrentIndex(at);
    // A row of a list the filter does not offer now (another account's bank
    // or house type on a row the head office browses) is still named, as the
    // row's own account's desk names it, without being offered: the name is
    // shown in the empty box and cannot be chosen.
    setPlaceholderText(at < 0 && !key.isEmpty() ? listText(key) : QString());
}

QString DBLookupComboBox::listText(const QString& key) const
{
    if (!list_ || !list_->Active())
        return {};
    const int k = list_->FieldIndex(keyField_);
    const int t = list_->FieldIndex(listField_);
    if (k < 0 || t < 0)
        return {};
    // Keys such as building numbers repeat across accounts: the row's own
    // account's list row first.
    QString account;
    const int listAccount = list_->FieldIndex(QStringLiteral("ztname"));
    if (ClientDataSet* rows = link_.dataSet(); rows && listAccount >= 0)
        if (const Field* zt = rows->FindField(QStringLiteral("ztname")))
            account = zt->AsString().trimmed();
    QString any;
    bool found = false;
    for (int r = 0; r < list_->RecordCount(); ++r) {
        if (list_->cellText(r, k) != key)
            continue;
        if (account.isEmpty() || list_->cellText(r, listAccount).trimmed() == account)
            return list_->cellText(r, t);
        if (!found) {
            any = list_->cellText(r, t);
            found = true;
        }
    }
    return any;
}

void DBLookupComboBox::reloadList()
{
    const QSignalBlocker block(this);
    clear();
    if (list_ && list_->Active()) {
        const int k = list_->FieldIndex(keyField_);
        const int t = list_->FieldIndex(listField_);
        if (k >= 0 && t >= 0)
            for (int r = 0; r < list_->RecordCount(); ++r)
                if (!offerFilter() || offerFilter()(*list_, r))
                    addItem(list_->cellText(r, t), list_->cellText(r, k));
    }
    link_.refresh();
}

// --- DBCheckBox ----------------------------------------------------------------------

DBCheckBox::DBCheckBox(QWidget* parent)
    : QCheckBox(parent), link_(this, [this] {
          Field* f = link_.field();
          bool on = false;
          if (f && !f->IsNull()) {
              switch (f->DataType()) {
              case tv::remote::ColumnKind::Text:
              case tv::remote::ColumnKind::Memo:
                  on = f->AsString().compare(checked_, Qt::CaseInsensitive) == 0;
                  break;
              default: on = f->AsBoolean(); break;
              }
          }
          setChecked(on);
      })
{
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (link_.loading())
            return;
        link_.write([&](Field& f) {
            switch (f.DataType()) {
            case tv::remote::ColumnKind::Text:
            case tv::remote::ColumnKind::Memo: f.setAsString(on ? checked_ : unchecked_); break;
            case tv::remote::ColumnKind::Integer: f.setAsInteger(on ? 1 : 0); break;
            default: f.setAsBoolean(on); break;
            }
        });
    });
}

// --- DBDateEdit ----------------------------------------------------------------------

DBDateEdit::DBDateEdit(QWidget* parent)
    : QDateEdit(parent), link_(this, [this] {
          Field* f = link_.field();
          const QDateTime dt = f ? f->AsDateTime() : QDateTime();
          setDate(dt.isValid() ? dt.date() : minimumDate());
      })
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDate(QDate(1752, 9, 14));
    setSpecialValueText(QStringLiteral(" "));   // the minimum stands for NULL
    setDate(minimumDate());
    connect(this, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (link_.loading())
            return;
        link_.write([&](Field& f) {
            if (d == minimumDate())
                f.Clear();
            else
                f.setAsDateTime(QDateTime(d, QTime(0, 0)));
        });
    });
}

namespace {
// yyyy-M-d as the edit shows it while a section is typed; the month and day
// within their ranges, so that only a day the month does not have is left.
struct TypedDate {
    bool shaped = false;
    bool complete = false;   // two-digit month and day
    QDate date;
};
TypedDate typedDate(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    TypedDate t;
    const auto m = shape.match(text);
    if (!m.hasMatch())
        return t;
    const int month = m.captured(2).toInt(), day = m.captured(3).toInt();
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return t;
    t.shaped = true;
    t.complete = m.captured(2).size() == 2 && m.captured(3).size() == 2;
    t.date = QDate(m.captured(1).toInt(), month, day);
    return t;
}
} // namespace

QString DBDateEdit::NotADateText()
{
    return QStringLiteral("输入不正确，请输入正确的日期！");
}

QValidator::State DBDateEdit::validate(QString& text, int& pos) const
{
    // The platform would complete "2027-02-3" to the 3rd before the "0" comes,
    // and move a day the month lacks to its last day: the text stays as typed.
    const TypedDate t = typedDate(text);
    if (t.shaped && (!t.complete || !t.date.isValid()))
        return QValidator::Intermediate;
    return QDateEdit::validate(text, pos);
}

bool DBDateEdit::refuseImpossibleDate()
{
    const TypedDate t = typedDate(lineEdit()->text());
    if (!t.shaped || !t.complete || t.date.isValid())
        return true;
    // The field never took the text: the edit shows the date it holds again.
    const QDate keep = date();
    {
        const QSignalBlocker quiet(this);
        setDate(keep == minimumDate() ? keep.addDays(1) : minimumDate());
        setDate(keep);
    }
    tv::ui::Dialogs::show(NotADateText(), tv::ui::Dialogs::infoCaption(), tv::ui::MessageKind::Plain,
                          tv::ui::Button::Ok);
    return false;
}

void DBDateEdit::focusOutEvent(QFocusEvent* e)
{
    if (e->reason() != Qt::PopupFocusReason)
        refuseImpossibleDate();
    QDateEdit::focusOutEvent(e);
}

void DBDateEdit::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !refuseImpossibleDate())
        return;
    QDateEdit::keyPressEvent(e);
}

// --- DBText --------------------------------------------------------------------------

DBText::DBText(QWidget* parent)
    : QLabel(parent), link_(this, [this] {
          Field* f = link_.field();
          setText(f ? f->AsString() : QString());
      })
{
    link_.setReadOnly(true);
}

// --- DBMemo --------------------------------------------------------------------------

DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent), link_(this, [this] {
          Field* f = link_.field();
          setPlainText(f ? f->AsString() : QString());
      })
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (link_.loading())
            return;
        const QString t = toPlainText();
        link_.write([&](Field& f) { f.setAsString(t); });
    });
}

} // namespace tv::widgets
