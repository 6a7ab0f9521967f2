#pragma once
// Data-aware controls: each shows one field of its data source's current row
// and writes what the operator types into it. Typing puts the dataset into edit
// state (as the platform did); moving the cursor shows the new row. Bind with
// setDataSource(src) and setDataField("name"); objectName = the designer name.
//
// Values are written as the operator changes them. A text the field cannot take
// (an amount with a letter in it, "1e", "-") leaves the field with the value it
// had before the operator began typing, never with a part of the text: "78o0"
// does not leave 78 behind. Leaving an amount whose text is no number says so
// and shows that value again.

#include "platform/widgets/DataSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <functional>

namespace tv::widgets {

using tv::data::Field;

// The binding every control shares (the platform's field data link).
class FieldLink : public QObject {
    Q_OBJECT
public:
    FieldLink(QWidget* owner, std::function<void()> refresh);

    void setDataSource(DataSource* src);
    DataSource* dataSource() const { return src_; }
    void setDataField(const QString& name);
    QString dataField() const { return field_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    bool readOnly() const { return readOnly_; }

    ClientDataSet* dataSet() const;
    Field* field() const;   // nullptr without an active dataset or a field of that name
    bool loading() const { return loading_; }
    // Shows the field again (the owner's refresh runs with loading() true).
    void refresh();
    // Puts the dataset into edit state when the operator starts changing the
    // control; false when it cannot be edited (read-only, no field, closed).
    bool startEdit();
    // Writes through fn; a conversion error leaves the field unchanged and returns false.
    bool write(const std::function<void(Field&)>& fn);

private:
    QWidget* owner_;
    std::function<void()> refresh_;
    QPointer<DataSource> src_;
    QList<QMetaObject::Connection> links_;
    QString field_;
    bool readOnly_ = false;
    bool loading_ = false;
    bool writing_ = false;
};

// The one reading of a typed amount: blanks and control characters off both
// ends, C locale, no thousands separators, finite; an empty text is no value and
// reads. With wholeOnly, a whole number only.
bool ReadsAsNumber(const QString& text, bool wholeOnly = false);
// What the operator is told when an amount is no number.
QString NotANumberText();   // "输入不正确，请输入数值型！"

// Line edit over a text (or any) field.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    void setDataSource(DataSource* s) { link_.setDataSource(s); }
    void setDataField(const QString& f) { link_.setDataField(f); }
    QString DataField() const { return link_.dataField(); }
    void setReadOnlyField(bool on) { link_.setReadOnly(on); setReadOnly(on); }
    FieldLink& link() { return link_; }

    // An amount: a number edit, or an edit over a number field.
    virtual bool isAmount() const;
    // The check of an amount being left: true when its text reads as a number
    // (ReadsAsNumber). Otherwise NotANumberText() is shown, the field gets back
    // the value it had before the operator typed, and false. The edit keeps
    // the text typed, selected, to be typed over: it never shows the value
    // from before as if it were the operator's, and every later check refuses
    // the same text again. Works on any edit, so that a form's exit rule can
    // treat a text field as an amount; the edit checks itself when left,
    // after the form's rule.
    bool checkNumber();
    // An edit over a date field.
    bool isDate() const;
    // The check of a date being left: true unless the text typed makes no
    // date. Then DBDateEdit::NotADateText() is shown, the field keeps the date
    // it holds, the edit the text typed (selected), and false.
    bool checkDate();
    // The check the edit makes of the text it is left with: an amount typed
    // (checkNumber), a date typed (checkDate); true for anything else. A
    // form's exit rule that recomputes the row runs after it, never over a
    // text refused.
    bool checkAsLeft();
    // While the edit refuses the text it is being left with by a click: the
    // control clicked (nullptr when left by Tab or checked without being left).
    QWidget* leftFor() const { return leftFor_; }

signals:
    // checkNumber refused the text (the operator has been told).
    void numberRefused();
    // checkDate refused the text (the operator has been told).
    void dateRefused();

public:
    // The longest text the edit must show whole: what the form gave (an ID
    // number, a small count), else "9999999.99" for an amount, else none.
    void setWidestText(const QString& t);
    QString widestText() const;
    // Never laid out narrower than its widest text: no digit is cut.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    virtual QString displayText(Field& f) const { return f.AsString(); }
    virtual bool wholeOnly() const;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // Typed into since the field's value was last shown.
    bool typing() const { return typing_; }
    FieldLink link_;

private:
    void typed(const QString& text);
    // The operator is told why the text is refused; the row holds what it
    // held before the typing, the edit the text, selected.
    void refuse(const QString& why);
    // The field's value when the operator began typing (since it was last shown).
    tv::data::Value before_;
    QPointer<QWidget> leftFor_;
    bool typing_ = false;
    bool refusing_ = false;     // its box is on the screen
    bool refusedHere_ = false;  // refused while being left, since the focus last came in
    bool unreadable_ = false;   // the text typed did not convert into the field's kind
    bool laidOutAsAmount_ = false;
    QString widest_;
};

// Number edit: shows the value with a display format (FormatFloat patterns such
// as "0.00" or ",0;(,0)") when it does not have the focus.
class DBNumberEdit : public DBEdit {
    Q_OBJECT
public:
    explicit DBNumberEdit(QWidget* parent = nullptr);
    void setDisplayFormat(const QString& f) { format_ = f; link_.refresh(); }
    QString DisplayFormat() const { return format_; }
    // 0: whole numbers only (any other count takes the text as typed).
    void setDecimals(int d) { decimals_ = d; }

    bool isAmount() const override { return true; }

protected:
    QString displayText(Field& f) const override;
    bool wholeOnly() const override;
    void focusInEvent(QFocusEvent* e) override;

private:
    QString format_;
    int decimals_ = -1;
};

// Spin edit over a number field; decimals 0 writes whole numbers.
class DBSpinEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit DBSpinEdit(QWidget* parent = nullptr);
    void setDataSource(DataSource* s) { link_.setDataSource(s); }
    void setDataField(const QString& f) { link_.setDataField(f); }
    FieldLink& link() { return link_; }

private:
    FieldLink link_;
};

// Combo box over a text field; the items are the choices, the field holds the text.
class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);
    void setDataSource(DataSource* s) { link_.setDataSource(s); }
    void setDataField(const QString& f) { link_.setDataField(f); }
    FieldLink& link() { return link_; }

private:
    FieldLink link_;
};

// Combo box whose field holds a key of another dataset: the list shows
// listField of ListSource's rows, the field receives keyField.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    void setDataSource(DataSource* s) { link_.setDataSource(s); }
    void setDataField(const QString& f) { link_.setDataField(f); }
    void setListSource(ClientDataSet* list, const QString& keyField, const QString& listField);
    void reloadList();
    FieldLink& link() { return link_; }

    // Which rows of a list source the combos offer (every row when unset),
    // and every combo taking its list again after what is offered changed.
    using OfferFilter = std::function<bool(const ClientDataSet& list, int row)>;
    static void setOfferFilter(OfferFilter filter);
    static void reloadOffers();
    ~DBLookupComboBox() override;

private:
    void showField();
    QString listText(const QString& key) const;
    FieldLink link_;
    QPointer<ClientDataSet> list_;
    QList<QMetaObject::Connection> listLinks_;
    QString keyField_, listField_;
};

// Read-only text of a field (a data-aware label).
class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);
    void setDataSource(DataSource* s) { link_.setDataSource(s); }
    void setDataField(const QString& f) { link_.setDataField(f); }
    FieldLink& link() { return link_; }

private:
    FieldLink link_;
};

// Check box over a boolean, number (1/0) or text field (ValueChecked/ValueUnchecked).
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    void setDataSource(DataSource* s) { link_.setDataSource(s); }
    void setDataField(const QString& f) { link_.setDataField(f); }
    void setValueChecked(const QString& v) { checked_ = v; }
    void setValueUnchecked(const QString& v) { unchecked_ = v; }
    FieldLink& link() { return link_; }

private:
    FieldLink link_;
    QString checked_ = QStringLiteral("True"), unchecked_ = QStringLiteral("False");
};

// Date edit over a date-time field; a NULL date shows empty. Writes the date at midnight.
// A day or month typed that makes no date (2027-02-30) is kept as typed, not
// turned into another date; leaving the edit (or Enter) then says so and shows
// the previous date again, which the field still holds.
class DBDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);
    void setDataSource(DataSource* s) { link_.setDataSource(s); }
    void setDataField(const QString& f) { link_.setDataField(f); }
    FieldLink& link() { return link_; }

    QValidator::State validate(QString& text, int& pos) const override;
    // What the operator is told about an impossible date.
    static QString NotADateText();   // "输入不正确，请输入正确的日期！"

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // False (after telling the operator and showing the previous date again)
    // when the text typed is no date.
    bool refuseImpossibleDate();
    FieldLink link_;
};

// Multi-line text over a text or memo field.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    void setDataSource(DataSource* s) { link_.setDataSource(s); }
    void setDataField(const QString& f) { link_.setDataField(f); }
    FieldLink& link() { return link_; }

private:
    FieldLink link_;
};

// The field link of a data-aware control; nullptr for any other widget.
FieldLink* FieldLinkOf(QWidget* control);

// The width a line edit needs to show text whole (frame and margins included).
int LineEditWidthFor(const QLineEdit* e, const QString& text);
// An ID number edit laid out for a whole 18-character number, data-aware or not.
void FitIdNumber(QLineEdit* e);

// FormatFloat-style number formatting shared by the number edit and the grid:
// "0", "0.00", "#,##0.00", ",0.00", "0;(0)", text around the digits kept. A
// format without digit placeholders is a prefix: "房间数：" + the number.
QString formatNumber(const QString& format, double value);

// A data-aware control created under its designer name and bound to a field.
template <class T>
T* bound(QWidget* parent, const char* name, DataSource* src, const char* field)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setDataSource(src);
    w->setDataField(QString::fromLatin1(field));
    return w;
}

} // namespace tv::widgets
