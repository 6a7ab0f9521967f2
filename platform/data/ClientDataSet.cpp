/*
 * An in-memory data set over a read-only server packet. Each Row refers to a packet row through
 * base, or carries its own cur values once edited, plus orig values that changes are compared
 * against. Fields read and write through the data set's cursor, and normalize and valueText do the
 * conversions between text, numbers, booleans and dates. view_ holds the rows_ indexes left after
 * filtering and cur_ indexes view_; Edit and Insert copy a row into buf_ until Post or Cancel.
 * Posted changes get rising seq numbers, and ChangeLog and ApplyUpdates send them in that order,
 * merging applied ones back as unmodified rows.
 */
#include "platform/data/ClientDataSet.h"

#include "platform/remote/SocketConnection.h"

#include <algorithm>
#include <exception>
#include <cmath>

namespace tv::data {

using tv::remote::PacketColumn;

// --- date-times ---------------------------------------------------------------

QString canonicalDateTime(const QDateTime& dt)
{
    // The stored form of DateTime columns: always 23 characters with milliseconds, the layout that
    // the fast paths of parseDateTime and displayDateTime recognise.
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QDateTime parseDateTime(const QString& text)
{
    // Blanks around the text are dropped, and blank text gives an invalid QDateTime.
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    // Fast path: the canonical text, read digit by digit (a list paints and
    // fits thousands of dates; a format-driven parse costs tens of microseconds each).
    if (s.size() == 23) {
        const QChar* c = s.constData();
        // Reads count ASCII digits starting at at into out; any other character ends only the fast
        // path, not the whole parse.
        auto digits = [c](int at, int count, int& out) {
            out = 0;
            for (int i = at; i < at + count; ++i) {
                const char16_t u = c[i].unicode();
                if (u < u'0' || u > u'9')
                    return false;
                out = out * 10 + (u - u'0');
            }
            return true;
        };
        int y, mo, d, h, mi, sec, ms;
        if (c[4] == u'-' && c[7] == u'-' && c[10] == u' ' && c[13] == u':' && c[16] == u':' && c[19] == u'.'
            && digits(0, 4, y) && digits(5, 2, mo) && digits(8, 2, d) && digits(11, 2, h) && digits(14, 2, mi)
            && digits(17, 2, sec) && digits(20, 3, ms)) {
            // Out-of-range parts such as month 13 make the result invalid here; the text then
            // falls through to the general parse.
            const QDate date(y, mo, d);
            const QTime time(h, mi, sec, ms);
            if (date.isValid() && time.isValid())
                return QDateTime(date, time);
        }
    }
    // General path: the date is the text before the first space and an optional time follows it.
    // One-digit parts such as 8:5 are accepted, and a missing time gives midnight.
    const QString datePart = s.section(QLatin1Char(' '), 0, 0);
    const QString timePart = s.section(QLatin1Char(' '), 1).trimmed();
    // Exactly three dash-separated numbers are needed, so other separators such as slashes give an
    // invalid result.
    const QStringList ymd = datePart.split(QLatin1Char('-'));
    if (ymd.size() != 3)
        return {};
    bool ok1, ok2, ok3;
    const QDate d(ymd[0].toInt(&ok1), ymd[1].toInt(&ok2), ymd[2].toInt(&ok3));
    if (!ok1 || !ok2 || !ok3 || !d.isValid())
        return {};
    QTime t(0, 0);
    if (!timePart.isEmpty()) {
        // The formats are tried from most to least precise; the last one accepts a time without
        // seconds.
        for (const char* f : {"h:m:s.zzz", "h:m:s.z", "h:m:s", "h:m"}) {
            t = QTime::fromString(timePart, QLatin1String(f));
            if (t.isValid())
                break;
        }
        if (!t.isValid())
            return {};
    }
    return QDateTime(d, t);
}

namespace {

QString displayDateTime(const QString& canonical)
{
    // "yyyy-MM-dd hh:mm:ss.zzz" -> "yyyy-MM-dd" at midnight, else without the milliseconds.
    if (canonical.size() == 23 && canonical.at(10) == QLatin1Char(' ')) {
        if (canonical.mid(11, 8) == QLatin1String("00:00:00"))
            return canonical.left(10);
        return canonical.left(19);
    }
    // Text in another layout is parsed first; text that does not parse is shown unchanged.
    const QDateTime dt = parseDateTime(canonical);
    if (!dt.isValid())
        return canonical;
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString floatText(double d)
{
    // Negative zero also compares equal to 0 and is written the same way.
    if (d == 0)
        return QStringLiteral("0");
    // Up to 15 significant digits with trailing zeros dropped: 0.1+0.2 shows as 0.3, and 1e20 as
    // 1e+20.
    return QString::number(d, 'g', 15);
}

// The text of a stored value as AsString shows it.
QString valueText(const Value& v, ColumnKind k)
{
    // Null shows as empty text for every column kind.
    if (v.isNull())
        return QString();
    switch (k) {
    case ColumnKind::Real: return floatText(v.toReal());
    case ColumnKind::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ColumnKind::DateTime: return displayDateTime(v.toText());
    default: return v.toText();
    }
}

qint64 textToInt(const QString& s)
{
    // Blank text reads as 0; text that toLongLong rejects, such as "1.5" or "12abc", raises a
    // DataSetError that quotes the untrimmed text.
    const QString t = s.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        throw DataSetError(QStringLiteral("“%1”不是有效的整数").arg(s));
    return v;
}

double textToFloat(const QString& s)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw DataSetError(QStringLiteral("“%1”不是有效的数值").arg(s));
    return v;
}

bool textToBool(const QString& s)
{
    // Trimmed and compared without case; blank text counts as false.
    const QString t = s.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("f")
        || t == QLatin1String("n") || t == QLatin1String("no"))
        return false;
    if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("t") || t == QLatin1String("y")
        || t == QLatin1String("yes"))
        return true;
    throw DataSetError(QStringLiteral("“%1”不是有效的逻辑值").arg(s));
}

// A day count as the platform counted dates (days since 1899-12-30).
double dateToFloat(const QDateTime& dt)
{
    // Whole days since the epoch plus the time as a fraction of a day: noon on the day after the
    // epoch gives 1.5.
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Stores v in a column of kind k: the one place where values are converted.
Value normalize(const Value& v, ColumnKind k, const QString& field)
{
    // Null stays null whatever the column kind.
    if (v.isNull())
        return Value();
    switch (k) {
    case ColumnKind::Integer:
        // Blank text becomes null here rather than 0, unlike reading blank text with AsInteger.
        if (v.isText())
            return v.toText().trimmed().isEmpty() ? Value() : Value(textToInt(v.toText()));
        if (v.isReal()) {
            // Reals go to the nearest whole number under the current rounding mode (to even by
            // default, so 2.5 gives 2); NaN and infinity store 0.
            const double d = v.toReal();
            return Value(std::isfinite(d) ? qint64(std::nearbyint(d)) : qint64(0));
        }
        return Value(v.toInt());
    case ColumnKind::Real:
        if (v.isText())
            return v.toText().trimmed().isEmpty() ? Value() : Value(textToFloat(v.toText()));
        return Value(v.toReal());
    case ColumnKind::Boolean:
        if (v.isText())
            return Value(textToBool(v.toText()));
        return Value(v.toBool());
    case ColumnKind::DateTime: {
        // Only text is accepted; a number, bool or bytes value raises with the field name and the
        // value's debug text.
        if (!v.isText())
            throw DataSetError(QStringLiteral("字段“%1”的值 %2 不是有效的日期").arg(field, v.debugText()));
        if (v.toText().trimmed().isEmpty())
            return Value();
        const QDateTime dt = parseDateTime(v.toText());
        if (!dt.isValid())
            throw DataSetError(QStringLiteral("“%1”不是有效的日期").arg(v.toText()));
        // Dates are always stored in canonical form, so a Y-M-D text comes back with a midnight
        // time and .000 milliseconds.
        return Value(canonicalDateTime(dt));
    }
    case ColumnKind::Bytes: return Value(v.toBytes());
    // Text, memo and any other kind keep text; reals go through floatText, so 2.0 is stored as
    // "2".
    default:
        if (v.isReal())
            return Value(floatText(v.toReal()));
        return Value(v.toText());
    }
}

bool sameValue(const Value& a, const Value& b)
{
    // Value's own equality decides; writeField uses it to skip writes that would change nothing.
    return a == b;
}

} // namespace

// --- Field ------------------------------------------------------------------------

QString Field::FieldName() const { return ds_->columns_[size_t(index_)].name; }
ColumnKind Field::DataType() const { return ds_->columns_[size_t(index_)].kind; }
int Field::Size() const { return int(ds_->columns_[size_t(index_)].size); }

// A Field holds only its data set and column index. Every read goes through readField and so sees
// the filter row, the edit buffer or the cursor row, as the data set's state selects.
bool Field::IsNull() const { return ds_->readField(index_).isNull(); }

QString Field::AsString() const { return valueText(ds_->readField(index_), DataType()); }

qint64 Field::AsInteger() const
{
    const Value v = ds_->readField(index_);
    switch (DataType()) {
    case ColumnKind::Integer:
    case ColumnKind::Boolean: return v.toInt();
    case ColumnKind::Real: return v.toInt();   // rounds
    // A date gives its whole day count, with the time of day dropped by floor.
    case ColumnKind::DateTime: return v.isNull() ? 0 : qint64(std::floor(dateToFloat(parseDateTime(v.toText()))));
    // Text columns parse their text: blank gives 0 and anything else that is not an integer
    // raises.
    default: return textToInt(v.toText());
    }
}

double Field::AsFloat() const
{
    const Value v = ds_->readField(index_);
    switch (DataType()) {
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
    case ColumnKind::Real: return v.toReal();
    // A date gives its days plus the time as a fraction of a day, as dateToFloat counts them.
    case ColumnKind::DateTime: return v.isNull() ? 0 : dateToFloat(parseDateTime(v.toText()));
    default: return textToFloat(v.toText());
    }
}

bool Field::AsBoolean() const
{
    const Value v = ds_->readField(index_);
    switch (DataType()) {
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
    case ColumnKind::Real: return v.toBool();
    // Text, dates and other kinds go through textToBool, so date text, which is none of the
    // accepted words, raises.
    default: return textToBool(v.toText());
    }
}

QDateTime Field::AsDateTime() const
{
    const Value v = ds_->readField(index_);
    if (v.isNull())
        return {};
    // Numeric columns hold day counts: 1.25 gives the day after the epoch at 06:00, with the
    // fraction rounded to whole milliseconds.
    if (DataType() == ColumnKind::Real || DataType() == ColumnKind::Integer) {
        const double d = v.toReal();
        const QDate day = QDate(1899, 12, 30).addDays(qint64(std::floor(d)));
        return QDateTime(day, QTime(0, 0).addMSecs(int(std::llround((d - std::floor(d)) * 86400000.0))));
    }
    const QDateTime dt = parseDateTime(v.toText());
    // Text that does not parse raises only when it is not blank; blank text gives an invalid
    // QDateTime.
    if (!dt.isValid() && !v.toText().trimmed().isEmpty())
        throw DataSetError(QStringLiteral("“%1”不是有效的日期").arg(v.toText()));
    return dt;
}

Value Field::AsValue() const { return ds_->readField(index_); }

QVariant Field::AsVariant() const
{
    const Value v = ds_->readField(index_);
    switch (v.type()) {
    case Value::Type::Null: return QVariant();
    case Value::Type::Bool: return v.toBool();
    case Value::Type::Int: return v.toInt();
    case Value::Type::Real: return v.toReal();
    case Value::Type::Bytes: return v.toBytes();
    default:
        // Text from a DateTime column comes back as a QDateTime; other text stays a string.
        if (DataType() == ColumnKind::DateTime)
            return parseDateTime(v.toText());
        return v.toText();
    }
}

void Field::setAsString(const QString& v)
{
    ds_->writeField(index_, normalize(Value(v), DataType(), FieldName()));
}
void Field::setAsInteger(qint64 v) { ds_->writeField(index_, normalize(Value(v), DataType(), FieldName())); }
void Field::setAsFloat(double v)
{
    // Text and memo columns take the float's text directly, without passing through normalize.
    if (DataType() == ColumnKind::Text || DataType() == ColumnKind::Memo)
        return ds_->writeField(index_, Value(floatText(v)));
    ds_->writeField(index_, normalize(Value(v), DataType(), FieldName()));
}
void Field::setAsBoolean(bool v)
{
    if (DataType() == ColumnKind::Text || DataType() == ColumnKind::Memo)
        return ds_->writeField(index_, Value(v ? QStringLiteral("True") : QStringLiteral("False")));
    ds_->writeField(index_, normalize(Value(v), DataType(), FieldName()));
}
void Field::setAsDateTime(const QDateTime& v)
{
    if (!v.isValid())
        return ds_->writeField(index_, Value());
    // Real columns store the day count, which AsDateTime turns back into a date-time.
    if (DataType() == ColumnKind::Real)
        return ds_->writeField(index_, Value(dateToFloat(v)));
    if (DataType() == ColumnKind::Text || DataType() == ColumnKind::Memo)   // as the date shows
        return ds_->writeField(index_, Value(displayDateTime(canonicalDateTime(v))));
    ds_->writeField(index_, normalize(Value(canonicalDateTime(v)), DataType(), FieldName()));
}
void Field::setValue(const Value& v) { ds_->writeField(index_, normalize(v, DataType(), FieldName())); }
void Field::setAsVariant(const QVariant& v)
{
    // Invalid or null variants clear the field.
    if (!v.isValid() || v.isNull())
        return Clear();
    switch (v.typeId()) {
    case QMetaType::Bool: return setAsBoolean(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return setAsInteger(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return setAsFloat(v.toDouble());
    case QMetaType::QDateTime: return setAsDateTime(v.toDateTime());
    case QMetaType::QDate: return setAsDateTime(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QByteArray: return setValue(Value(v.toByteArray()));
    // Any other type goes in as its string form, and normalize converts it to the column kind.
    default: return setAsString(v.toString());
    }
}
void Field::Clear() { ds_->writeField(index_, Value()); }

// --- ClientDataSet ----------------------------------------------------------------

ClientDataSet::ClientDataSet(QObject* parent) : QObject(parent) {}

tv::remote::SocketConnection* ClientDataSet::RemoteServer() const
{
    return remote_.data();
}
ClientDataSet::~ClientDataSet() = default;

void ClientDataSet::checkActive() const
{
    if (state_ == DataSetState::Inactive)
        throw DataSetError(QStringLiteral("%1：数据集未打开，不能进行此操作").arg(objectName()));
}

void ClientDataSet::emitReset()
{
    // While disabled_ is above zero, views get no signals; EnableControls sends a single reset
    // once the count is back to zero.
    if (disabled_ == 0) {
        emit dataReset();
        emit scrolled();
    }
}

void ClientDataSet::EnableControls()
{
    // Calls made while the count is already zero do nothing, so the count never goes below zero.
    if (disabled_ > 0 && --disabled_ == 0)
        emitReset();
}

void ClientDataSet::setState(DataSetState s)
{
    // stateChanged fires only when the state really changes.
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged();
}

void ClientDataSet::rebuildNames()
{
    names_.clear();
    for (size_t j = 0; j < columns_.size(); ++j) {
        const QString key = columns_[j].name.toLower();
        if (!names_.contains(key))
            names_.insert(key, int(j));   // the first of duplicate names wins
    }
    // Field objects are only ever added, so a reference to a Field stays valid across new data;
    // Fields(i) still checks i against FieldCount.
    while (fields_.size() < columns_.size())
        fields_.push_back(std::make_unique<Field>(this, int(fields_.size())));
}

void ClientDataSet::setData(const Value& packet)
{
    // A null packet closes the set instead of failing.
    if (packet.isNull()) {
        Close();
        return;
    }
    if (!packet.isPacket())
        throw DataSetError(QStringLiteral("%1：数据不是有效的数据包").arg(objectName()));
    setData(packet.asPacket());
}

void ClientDataSet::setData(std::shared_ptr<const DataPacket> packet)
{
    if (!packet)
        throw DataSetError(QStringLiteral("%1：数据不是有效的数据包").arg(objectName()));
    // Build everything first, then swap: nothing below can fail half-way.
    std::vector<Row> rows(size_t(packet->rowCount()));
    // Row ids carry on from nextId_, so bookmarks taken on earlier data never match the new rows.
    quint64 id = nextId_;
    for (int i = 0; i < packet->rowCount(); ++i) {
        rows[size_t(i)].base = i;
        rows[size_t(i)].id = id++;
    }
    nextId_ = id;
    packet_ = std::move(packet);
    columns_ = packet_->columns();
    rows_ = std::move(rows);
    deleted_.clear();
    refusals_.clear();
    buf_.clear();
    modified_ = false;
    rebuildNames();
    // state_ is set directly and stateChanged is emitted after the view is built, so a reload from
    // Browse to Browse still notifies.
    state_ = DataSetState::Browse;
    // If a filter raises, the new data and the view are already in place; the error leaves here
    // and the rest of the steps are skipped.
    resetView();
    emit stateChanged();
    cur_ = view_.empty() ? -1 : 0;
    afterMove();
    emitReset();
}

void ClientDataSet::CreateDataSet(const std::vector<PacketColumn>& columns)
{
    // An empty packet with the given columns opens the set in Browse with no rows.
    setData(DataPacket::empty(columns));
}

void ClientDataSet::Close()
{
    // fields_ is not cleared, so Field references survive closing and reopening.
    packet_.reset();
    columns_.clear();
    names_.clear();
    rows_.clear();
    deleted_.clear();
    refusals_.clear();
    view_.clear();
    buf_.clear();
    modified_ = false;
    cur_ = -1;
    bof_ = eof_ = true;
    setState(DataSetState::Inactive);
    emitReset();
}

void ClientDataSet::EmptyDataSet()
{
    checkActive();
    // Unlike Close, the packet and columns stay, so the set remains open with no rows and no
    // pending changes.
    rows_.clear();
    deleted_.clear();
    refusals_.clear();
    view_.clear();
    buf_.clear();
    modified_ = false;
    cur_ = -1;
    bof_ = eof_ = true;
    setState(DataSetState::Browse);
    emitReset();
}

Value ClientDataSet::Data() const
{
    if (!Active())
        return Value();
    // The packet is handed back as it is only when no change is logged, no row was added or
    // dropped and no edit is open. After EmptyDataSet, for example, the row count differs and a
    // new packet with no rows is built.
    if (ChangeCount() == 0 && rows_.size() == size_t(packet_->rowCount()) && state_ == DataSetState::Browse)
        return Value(packet_);
    tv::remote::DataPacketWriter w;
    for (const auto& c : columns_)
        w.addColumn(c.name, c.kind, c.size);
    for (const Row& r : rows_) {
        // Rows that are being inserted and are not yet posted are left out.
        if (r.pending)
            continue;
        w.beginRow();
        for (int c = 0; c < FieldCount(); ++c)
            w.addValue(rowValue(r, c));
        w.endRow();
    }
    return Value(w.finish());
}

Field& ClientDataSet::Fields(int i)
{
    // An index out of range raises instead of returning null.
    if (i < 0 || i >= FieldCount())
        throw DataSetError(QStringLiteral("%1：字段序号 %2 超出范围").arg(objectName()).arg(i));
    return *fields_[size_t(i)];
}

int ClientDataSet::FieldIndex(const QString& name) const
{
    // Names are matched without case; an unknown name gives -1.
    return names_.value(name.toLower(), -1);
}

Field* ClientDataSet::FindField(const QString& name)
{
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : fields_[size_t(i)].get();
}

Field& ClientDataSet::FieldByName(const QString& name)
{
    Field* f = FindField(name);
    if (!f)
        throw DataSetError(objectName().isEmpty() ? QStringLiteral("字段“%1”不存在").arg(name)
                                                  : QStringLiteral("%1：字段“%2”不存在").arg(objectName(), name));
    return *f;
}

QStringList ClientDataSet::FieldNames() const
{
    QStringList l;
    for (const auto& c : columns_)
        l << c.name;
    return l;
}

// --- row values -------------------------------------------------------------------

Value ClientDataSet::rowValue(const Row& r, int col) const
{
    // A row's own values take precedence over its packet row; a row with neither reads as all
    // null.
    if (r.cur)
        return (*r.cur)[size_t(col)];
    if (r.base >= 0)
        return packet_->value(r.base, col);
    return Value();
}

// orig exists for rows with their own values and no packet row, and for merged rows; other rows
// find their original in the packet.
Value ClientDataSet::origValue(const Row& r, int col) const
{
    if (r.orig)
        return (*r.orig)[size_t(col)];
    if (r.base >= 0)
        return packet_->value(r.base, col);
    return Value();
}

std::vector<Value> ClientDataSet::rowValues(const Row& r) const
{
    if (r.cur)
        return *r.cur;
    std::vector<Value> v(columns_.size());
    for (int c = 0; c < FieldCount(); ++c)
        v[size_t(c)] = rowValue(r, c);
    return v;
}

const ClientDataSet::Row* ClientDataSet::visibleRow(int row) const
{
    if (row < 0 || row >= int(view_.size()))
        return nullptr;
    return &rows_[size_t(view_[size_t(row)])];
}

Value ClientDataSet::readField(int col) const
{
    checkActive();
    // While a filter runs, fields read the row being tested, not the cursor row.
    if (filterRow_ >= 0)
        return rowValue(rows_[size_t(filterRow_)], col);
    // During Edit and Insert, fields read the buffer rather than the row.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return buf_[size_t(col)];
    const Row* r = visibleRow(cur_);
    return r ? rowValue(*r, col) : Value();
}

void ClientDataSet::writeField(int col, const Value& v)
{
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw DataSetError(QStringLiteral("%1：数据集不在编辑或新增状态").arg(objectName()));
    // Writing an equal value emits nothing and leaves modified_ as it was.
    if (sameValue(buf_[size_t(col)], v))
        return;
    buf_[size_t(col)] = v;
    modified_ = true;
    emit fieldChanged(col);
    if (disabled_ == 0)
        emit rowChanged(cur_);
}

bool ClientDataSet::cellIsNull(int row, int col) const
{
    // For the row that isCurrent picks, the answer comes from the edit buffer.
    if (isCurrent(row))
        return buf_[size_t(col)].isNull();
    const Row* r = visibleRow(row);
    if (!r)
        return true;
    if (r->cur)
        return (*r->cur)[size_t(col)].isNull();
    return r->base < 0 || packet_->isNull(r->base, col);
}

QString ClientDataSet::cellText(int row, int col) const
{
    const Row* r = visibleRow(row);
    if (!r)
        return QString();
    const ColumnKind k = columns_[size_t(col)].kind;
    // Gives the same text as valueText, kind by kind, but reads typed packet cells without
    // building a Value.
    if (!isCurrent(row) && !r->cur && r->base >= 0) {
        // The common case, straight from the packet.
        if (packet_->isNull(r->base, col))
            return QString();
        switch (k) {
        case ColumnKind::Real: return floatText(packet_->real(r->base, col));
        case ColumnKind::Boolean: return packet_->boolean(r->base, col) ? QStringLiteral("True") : QStringLiteral("False");
        case ColumnKind::DateTime: return displayDateTime(packet_->text(r->base, col));
        default: return packet_->text(r->base, col);
        }
    }
    return valueText(cellValue(row, col), k);
}

double ClientDataSet::cellReal(int row, int col) const
{
    const Row* r = visibleRow(row);
    if (!r)
        return 0;
    // Numeric and boolean packet cells are read as reals directly.
    if (!isCurrent(row) && !r->cur && r->base >= 0) {
        switch (columns_[size_t(col)].kind) {
        case ColumnKind::Real:
        case ColumnKind::Integer:
        case ColumnKind::Boolean: return packet_->real(r->base, col);
        default: break;
        }
    }
    const Value v = cellValue(row, col);
    // Text that is not a number reads as 0 here, with no error.
    if (v.isText())
        return v.toText().trimmed().toDouble();
    return v.toReal();
}

Value ClientDataSet::cellValue(int row, int col) const
{
    if (isCurrent(row))
        return buf_[size_t(col)];
    const Row* r = visibleRow(row);
    return r ? rowValue(*r, col) : Value();
}

void ClientDataSet::setCellValue(int row, int col, const Value& v)
{
    // Moves the cursor (posting any open edit), then edits, sets and posts in one step; row -1
    // clamps to the first row. If setValue raises, Post is not reached and the row stays in Edit.
    setRecNo(row + 1);
    if (state_ == DataSetState::Browse)
        Edit();
    Fields(col).setValue(v);
    Post();
}

bool ClientDataSet::setShownValue(int row, int col, const Value& v)
{
    // Changes a displayed value without logging a change, and only on a posted, unmodified row
    // while in Browse.
    if (state_ != DataSetState::Browse || row < 0 || row >= int(view_.size()) || col < 0 || col >= FieldCount())
        return false;
    Row& r = rows_[size_t(view_[size_t(row)])];
    if (r.pending || r.status != UpdateStatus::Unmodified)
        return false;
    auto cur = std::make_shared<std::vector<Value>>(rowValues(r));
    (*cur)[size_t(col)] = v;
    // known marks the columns whose values came from the server. The shown column is marked
    // unknown, so rowMap leaves it out of the originals sent with updates and deletes.
    if (!r.known)
        r.known = std::make_shared<std::vector<char>>(columns_.size(), 1);
    (*r.known)[size_t(col)] = 0;
    r.cur = cur;
    // cur and orig share one vector, so the row still compares as unchanged against its original.
    r.orig = cur;
    if (disabled_ == 0)
        emit rowChanged(row);
    return true;
}

quint64 ClientDataSet::memoryUsed() const
{
    quint64 n = packet_ ? quint64(packet_->memoryUsed()) : 0;
    // An estimate from capacities: the packet, the row and view arrays, and each row's value
    // vectors.
    n += rows_.capacity() * sizeof(Row) + view_.capacity() * sizeof(int);
    for (const Row& r : rows_) {
        if (r.cur)
            n += r.cur->capacity() * sizeof(Value);
        if (r.orig)
            n += r.orig->capacity() * sizeof(Value);
    }
    return n;
}

// --- cursor ------------------------------------------------------------------------

void ClientDataSet::resetView()
{
    view_.clear();
    view_.reserve(rows_.size());
    // A filter that raises hides its row; the view is built in full before the
    // first error goes on to the caller, so the cursor never points past it.
    std::exception_ptr error;
    for (size_t i = 0; i < rows_.size(); ++i) {
        // Rows still being inserted are always shown; other rows must pass the filter when
        // filtering is on.
        if (filtered_ && filter_ && !rows_[i].pending) {
            filterRow_ = int(i);
            bool keep = false;
            try {
                keep = filter_(*this);
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
            filterRow_ = -1;
            if (!keep)
                continue;
        }
        view_.push_back(int(i));
    }
    // Every rebuild puts the cursor on the first visible row, at Bof.
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    if (error) {
        // Views are reset before the error goes on, so they do not keep showing rows that were
        // dropped.
        emitReset();
        std::rethrow_exception(error);
    }
}

void ClientDataSet::afterMove()
{
    // Only the empty case is fixed here; a view with rows keeps cur_ as it was set.
    if (view_.empty()) {
        cur_ = -1;
        bof_ = eof_ = true;
    }
}

void ClientDataSet::moveTo(int row)
{
    checkActive();
    // Moving posts any open edit first; a Post that raises stops the move.
    CheckBrowseMode();
    if (view_.empty()) {
        cur_ = -1;
        bof_ = eof_ = true;
    } else {
        // Targets out of range clamp onto the view and set Bof or Eof: in a three-row view,
        // moveTo(5) lands on row 2 with Eof, and moveTo(-1) lands on row 0 with Bof.
        bof_ = row < 0;
        eof_ = row >= int(view_.size());
        cur_ = std::clamp(row, 0, int(view_.size()) - 1);
    }
    if (disabled_ == 0)
        emit scrolled();
}

void ClientDataSet::First()
{
    moveTo(0);
    // moveTo(0) leaves Bof false, so First sets it again because the cursor is at the start.
    bof_ = true;
    eof_ = view_.empty();
}

void ClientDataSet::Last()
{
    moveTo(int(view_.size()) - 1);
    // In the same way, Eof is set on the last row, and Bof as well when the view is empty.
    eof_ = true;
    bof_ = view_.empty();
}

void ClientDataSet::Next()
{
    checkActive();
    CheckBrowseMode();
    // On the last row Next only sets Eof and the cursor stays, so a loop that runs until Eof ends
    // after the last row was read.
    if (cur_ + 1 >= int(view_.size())) {
        eof_ = true;
        return;
    }
    moveTo(cur_ + 1);
}

void ClientDataSet::Prior()
{
    checkActive();
    CheckBrowseMode();
    // On the first row Prior only sets Bof.
    if (cur_ <= 0) {
        bof_ = true;
        return;
    }
    moveTo(cur_ - 1);
}

void ClientDataSet::MoveBy(int n)
{
    checkActive();
    // MoveBy(0) returns before moveTo and so does not post an open edit.
    if (n == 0)
        return;
    // A target past either end is clamped by moveTo, which sets Bof or Eof.
    const int target = cur_ + n;
    moveTo(target);
}

void ClientDataSet::setRecNo(int recNo)
{
    checkActive();
    // The move is skipped only for the same row in Browse; in Edit or Insert it still goes through
    // moveTo, which posts.
    if (recNo - 1 == cur_ && state_ == DataSetState::Browse)
        return;
    // RecNo counts from 1; numbers out of range clamp to the first or last row.
    moveTo(std::clamp(recNo - 1, 0, std::max(0, int(view_.size()) - 1)));
}

ClientDataSet::Bookmark ClientDataSet::GetBookmark() const
{
    const Row* r = visibleRow(cur_);
    // 0 when there is no current row.
    return r ? r->id : 0;
}

bool ClientDataSet::GotoBookmark(Bookmark b)
{
    // A linear search of the visible rows; a row that the filter hides or that was deleted is not
    // found, and the cursor stays where it is.
    for (size_t i = 0; i < view_.size(); ++i)
        if (rows_[size_t(view_[i])].id == b) {
            moveTo(int(i));
            return true;
        }
    return false;
}

bool ClientDataSet::Locate(const QString& fields, const std::vector<Value>& values, int options)
{
    checkActive();
    // Fields come as a ;-separated list with one value each; an unknown name raises before any
    // open edit is posted.
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != int(values.size()))
        throw DataSetError(QStringLiteral("%1：查找时每个字段需要一个值").arg(objectName()));
    std::vector<int> cols;
    for (const QString& n : names)
        cols.push_back(FieldByName(n.trimmed()).Index());
    CheckBrowseMode();
    const Qt::CaseSensitivity cs = (options & LoCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = 0; row < int(view_.size()); ++row) {
        bool all = true;
        for (size_t k = 0; k < cols.size() && all; ++k) {
            const int c = cols[k];
            const ColumnKind kind = columns_[size_t(c)].kind;
            const Value& want = values[k];
            // A null wanted value matches only null cells, and a null cell matches no other value.
            if (want.isNull()) {
                all = cellIsNull(row, c);
                continue;
            }
            if (cellIsNull(row, c)) {
                all = false;
                continue;
            }
            // Numeric and boolean columns compare as doubles, so "12.0" finds a cell holding 12;
            // wanted text that is not a number matches no row.
            if (kind == ColumnKind::Integer || kind == ColumnKind::Real || kind == ColumnKind::Boolean) {
                double w;
                if (want.isText()) {
                    bool ok = false;
                    w = want.toText().trimmed().toDouble(&ok);
                    if (!ok) {
                        all = false;
                        continue;
                    }
                } else {
                    w = want.toReal();
                }
                all = cellReal(row, c) == w;
            } else {
                QString have = cellValue(row, c).toText();
                QString w = want.toText();
                // Dates compare as parsed date-times, so a Y-M-D text matches a canonical midnight
                // value; the partial and case options do not apply.
                if (kind == ColumnKind::DateTime) {
                    const QDateTime wd = parseDateTime(w);
                    all = wd.isValid() && parseDateTime(have) == wd;
                    continue;
                }
                // Other text compares whole, or as a prefix with LoPartialKey; case follows
                // LoCaseInsensitive.
                all = (options & LoPartialKey) ? have.startsWith(w, cs) : have.compare(w, cs) == 0;
            }
        }
        if (all) {
            moveTo(row);
            return true;
        }
    }
    return false;
}

// --- editing -----------------------------------------------------------------------

void ClientDataSet::CheckBrowseMode()
{
    // Edit or Insert is left by posting; Browse is left untouched.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        Post();
}

void ClientDataSet::Edit()
{
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    if (view_.empty()) {
        Insert();   // as the platform does on an empty set
        return;
    }
    // The buffer starts as a copy of the row, so fields that were not touched keep their values
    // when posted.
    buf_ = rowValues(*visibleRow(cur_));
    modified_ = false;
    setState(DataSetState::Edit);
}

void ClientDataSet::Insert()
{
    checkActive();
    CheckBrowseMode();
    Row r;
    r.id = nextId_++;
    r.pending = true;
    r.status = UpdateStatus::Inserted;
    // The new row goes before the current one in both rows_ and view_, and rows_ indexes at or
    // after the insert point move up. With view [0,2] and the cursor on 1, the row goes in at
    // rows_ index 2 and the view becomes [0,2,3] with the cursor on 1.
    int pos = cur_ < 0 ? 0 : cur_;
    const int rowsIndex = pos < int(view_.size()) ? view_[size_t(pos)] : int(rows_.size());
    rows_.insert(rows_.begin() + rowsIndex, std::move(r));
    for (int& v : view_)
        if (v >= rowsIndex)
            ++v;
    view_.insert(view_.begin() + pos, rowsIndex);
    buf_.assign(columns_.size(), Value());
    modified_ = false;
    cur_ = pos;
    // The new row is at neither Bof nor Eof.
    bof_ = eof_ = false;
    setState(DataSetState::Insert);
    if (disabled_ == 0) {
        emit rowInserted(pos);
        emit scrolled();
    }
}

void ClientDataSet::Append()
{
    checkActive();
    CheckBrowseMode();
    Row r;
    r.id = nextId_++;
    r.pending = true;
    r.status = UpdateStatus::Inserted;
    // Append always adds at the end of rows_ and of the view, wherever the cursor is.
    rows_.push_back(std::move(r));
    view_.push_back(int(rows_.size()) - 1);
    buf_.assign(columns_.size(), Value());
    modified_ = false;
    cur_ = int(view_.size()) - 1;
    bof_ = eof_ = false;
    setState(DataSetState::Insert);
    if (disabled_ == 0) {
        emit rowInserted(cur_);
        emit scrolled();
    }
}

void ClientDataSet::Post()
{
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw DataSetError(QStringLiteral("%1：数据集不在编辑或新增状态").arg(objectName()));
    // Uses the row under the cursor, which is where Edit, Insert or Append left it.
    Row& r = rows_[size_t(view_[size_t(cur_)])];
    // A posted insert takes the buffer even when nothing was typed, and gets its seq now, so the
    // log places it at the time it was posted.
    if (state_ == DataSetState::Insert) {
        r.pending = false;
        r.status = UpdateStatus::Inserted;
        r.seq = nextSeq_++;
        r.cur = std::make_shared<std::vector<Value>>(std::move(buf_));
    } else if (modified_ && buf_ != rowValues(r)) {
        if (r.status == UpdateStatus::Unmodified) {
            r.status = UpdateStatus::Modified;
            r.seq = nextSeq_++;
            // orig is made only for rows without a packet row; packet rows find their original in
            // the packet.
            if (!r.orig && r.base < 0)
                r.orig = std::make_shared<std::vector<Value>>(rowValues(r));
        }
        r.cur = std::make_shared<std::vector<Value>>(std::move(buf_));
    }
    buf_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    if (disabled_ == 0)
        emit rowChanged(cur_);
}

void ClientDataSet::Cancel()
{
    // Cancelling an insert removes the pending row and moves later rows_ indexes down; the cursor
    // keeps its position, or goes to the new last row.
    if (state_ == DataSetState::Insert) {
        const int pos = cur_;
        const int rowsIndex = view_[size_t(pos)];
        rows_.erase(rows_.begin() + rowsIndex);
        view_.erase(view_.begin() + pos);
        for (int& v : view_)
            if (v > rowsIndex)
                --v;
        buf_.clear();
        modified_ = false;
        setState(DataSetState::Browse);
        if (view_.empty()) {
            cur_ = -1;
            bof_ = eof_ = true;
        } else {
            cur_ = std::min(pos, int(view_.size()) - 1);
        }
        if (disabled_ == 0) {
            emit rowRemoved(pos);
            emit scrolled();
        }
        return;
    }
    // Cancelling an edit drops the buffer; the row itself was never changed.
    if (state_ == DataSetState::Edit) {
        buf_.clear();
        modified_ = false;
        setState(DataSetState::Browse);
        if (disabled_ == 0)
            emit rowChanged(cur_);
    }
}

void ClientDataSet::Delete()
{
    checkActive();
    // Deleting during Insert only cancels the new row.
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    // An open edit is dropped, not posted, before the delete.
    if (state_ == DataSetState::Edit)
        Cancel();
    if (view_.empty())
        throw DataSetError(QStringLiteral("%1：数据集为空，不能进行此操作").arg(objectName()));
    const int pos = cur_;
    const int rowsIndex = view_[size_t(pos)];
    Row r = std::move(rows_[size_t(rowsIndex)]);
    rows_.erase(rows_.begin() + rowsIndex);
    view_.erase(view_.begin() + pos);
    for (int& v : view_)
        if (v > rowsIndex)
            --v;
    // Inserted rows vanish without a trace; other rows are kept with their rows_ position so
    // CancelUpdates can put them back.
    if (r.status != UpdateStatus::Inserted) {
        r.status = UpdateStatus::Deleted;
        r.seq = nextSeq_++;
        deleted_.push_back(DeletedRow{std::move(r), rowsIndex});
    }
    if (view_.empty()) {
        cur_ = -1;
        bof_ = eof_ = true;
    } else {
        // Deleting the last row leaves the cursor on the new last row, at Eof.
        eof_ = pos >= int(view_.size());
        bof_ = false;
        cur_ = std::min(pos, int(view_.size()) - 1);
    }
    if (disabled_ == 0) {
        emit rowRemoved(pos);
        emit scrolled();
    }
}

void ClientDataSet::ReturnToEdit()
{
    checkActive();
    if (state_ != DataSetState::Browse || cur_ < 0 || cur_ >= int(view_.size()))
        return;
    Row& r = rows_[size_t(view_[size_t(cur_)])];
    // Reopens the current posted change. An insert becomes pending again; a modification goes back
    // to its original values, with the edited ones in the buffer. modified_ is set, so Post logs
    // the buffer again with a new seq.
    if (r.status == UpdateStatus::Inserted) {
        buf_ = rowValues(r);
        r.cur.reset();
        r.pending = true;
        r.seq = 0;
        modified_ = true;
        setState(DataSetState::Insert);
    } else if (r.status == UpdateStatus::Modified) {
        buf_ = rowValues(r);
        r.cur = r.orig;   // null: back to the packet row
        r.status = UpdateStatus::Unmodified;
        r.seq = 0;
        modified_ = true;
        setState(DataSetState::Edit);
    } else {
        // An unmodified row has no change to reopen.
        return;
    }
    if (disabled_ == 0)
        emit rowChanged(cur_);
}

UpdateStatus ClientDataSet::RecordUpdateStatus() const
{
    const Row* r = visibleRow(cur_);
    return r ? r->status : UpdateStatus::Unmodified;
}

QString ClientDataSet::RecordRefusal() const
{
    const Row* r = visibleRow(cur_);
    // A refusal shows only while the row still carries a change; merged rows are Unmodified and
    // show none.
    return r && r->status != UpdateStatus::Unmodified ? refusals_.value(r->id) : QString();
}

// --- change log --------------------------------------------------------------------

int ClientDataSet::ChangeCount() const
{
    // Counts deletions plus every posted row that has a status; a pending insert counts only once
    // posted.
    int n = int(deleted_.size());
    for (const Row& r : rows_)
        if (!r.pending && r.status != UpdateStatus::Unmodified)
            ++n;
    return n;
}

Value::Map ClientDataSet::rowMap(const std::vector<Value>& values, bool skipNulls, const std::vector<char>* known) const
{
    Value::Map m;
    for (int c = 0; c < FieldCount(); ++c) {
        if (names_.value(columns_[size_t(c)].name.toLower()) != c)
            continue;   // a later column of a duplicate name
        // Columns not marked as known from the server are left out.
        if (known && !(*known)[size_t(c)])
            continue;
        // Inserts leave out nulls, so the server fills those columns itself.
        if (skipNulls && values[size_t(c)].isNull())
            continue;
        m.emplace_back(columns_[size_t(c)].name, values[size_t(c)]);
    }
    return m;
}

namespace {
// One logged change together with the rows_ or deleted_ entry it came from, so server results can
// be matched back.
struct PendingChange {
    quint64 seq;
    Value change;
    int row;          // rows_ index, or -1
    int deleted;      // deleted_ index, or -1
};
} // namespace

Value::List ClientDataSet::ChangeLog() const
{
    std::vector<PendingChange> list;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        if (r.pending || r.status == UpdateStatus::Unmodified)
            continue;
        const std::vector<Value> cur = rowValues(r);
        if (r.status == UpdateStatus::Inserted) {
            // An insert sends all of its non-null current values.
            list.push_back({r.seq, Value::map({{"change", "insert"}, {"values", Value(rowMap(cur, true))}}), int(i), -1});
            continue;
        }
        // An update sends the originals of its known columns and only the current values that
        // differ: original {a:1,b:2} with current {a:1,b:3} sends values {b:3}.
        std::vector<Value> orig(columns_.size());
        for (int c = 0; c < FieldCount(); ++c)
            orig[size_t(c)] = origValue(r, c);
        Value::Map changed;
        for (const auto& [name, v] : rowMap(cur, false)) {
            const int c = FieldIndex(name);
            if (!(orig[size_t(c)] == v))
                changed.emplace_back(name, v);
        }
        list.push_back({r.seq,
                        Value::map({{"change", "update"}, {"original", Value(rowMap(orig, false, r.known.get()))}, {"values", Value(std::move(changed))}}),
                        int(i), -1});
    }
    for (size_t i = 0; i < deleted_.size(); ++i) {
        const Row& r = deleted_[i].row;
        std::vector<Value> orig(columns_.size());
        for (int c = 0; c < FieldCount(); ++c)
            orig[size_t(c)] = origValue(r, c);
        list.push_back({r.seq, Value::map({{"change", "delete"}, {"original", Value(rowMap(orig, false, r.known.get()))}}), -1, int(i)});
    }
    // Sorted by seq, the order in which changes were first posted, so deletes and edits interleave
    // as they happened.
    std::sort(list.begin(), list.end(), [](const PendingChange& a, const PendingChange& b) { return a.seq < b.seq; });
    Value::List out;
    for (auto& p : list)
        out.push_back(std::move(p.change));
    return out;
}

namespace {
std::function<QString(const QString&, const ClientDataSet&)>& reasonText()
{
    // One process-wide translator for refusal reasons; when empty, reasons pass through as the
    // server sent them.
    static std::function<QString(const QString&, const ClientDataSet&)> text;
    return text;
}
} // namespace

void ClientDataSet::SetReasonText(std::function<QString(const QString&, const ClientDataSet&)> text)
{
    reasonText() = std::move(text);
}

int ClientDataSet::ApplyUpdates(int maxErrors)
{
    Q_UNUSED(maxErrors);   // every change is tried; the server has no error limit
    checkActive();
    // An open edit is posted first so that it is part of the batch.
    CheckBrowseMode();
    if (ChangeCount() == 0)
        return 0;
    if (!remote_)
        throw DataSetError(QStringLiteral("%1：没有可以保存更改的服务器").arg(objectName()));
    if (provider_.isEmpty())
        throw DataSetError(QStringLiteral("%1：没有指定保存更改的数据提供者").arg(objectName()));

    // The same order as ChangeLog(), with the rows each change came from.
    std::vector<PendingChange> list;
    const Value::List log = ChangeLog();
    {
        // Built with the same filters and the same seq sort as ChangeLog, so entry k here matches
        // log[k]; each posted change has its own seq.
        std::vector<std::pair<quint64, std::pair<int, int>>> order;
        for (size_t i = 0; i < rows_.size(); ++i)
            if (!rows_[i].pending && rows_[i].status != UpdateStatus::Unmodified)
                order.push_back({rows_[i].seq, {int(i), -1}});
        for (size_t i = 0; i < deleted_.size(); ++i)
            order.push_back({deleted_[i].row.seq, {-1, int(i)}});
        std::sort(order.begin(), order.end());
        for (size_t k = 0; k < order.size(); ++k)
            list.push_back({order[k].first, log[k], order[k].second.first, order[k].second.second});
    }

    // The whole batch goes out in one call; each error refers to a change by its index in log.
    const tv::remote::ApplyResult result = remote_->applyUpdates(provider_, log);

    std::vector<bool> refused(list.size(), false);
    QStringList reasons;
    refusals_.clear();
    for (const auto& e : result.errors) {
        // Each reason goes through the installed translator, if there is one, before it is stored
        // or shown.
        const QString reason = reasonText() ? reasonText()(e.reason, *this) : e.reason;
        if (e.index >= 0 && e.index < int(refused.size())) {
            refused[size_t(e.index)] = true;
            // A refused row keeps its change and records the reason by row id; a refused deletion
            // keeps only the message.
            if (list[size_t(e.index)].row >= 0)
                refusals_.insert(rows_[size_t(list[size_t(e.index)].row)].id, reason);
        }
        reasons << reason;
    }
    // Applied changes leave the log: their current values become the originals.
    std::vector<int> appliedDeletes;
    for (size_t k = 0; k < list.size(); ++k) {
        if (refused[k])
            continue;
        if (list[k].row >= 0) {
            mergeRow(rows_[size_t(list[k].row)]);
        } else {
            appliedDeletes.push_back(list[k].deleted);
        }
    }
    // Erased from the highest index down, so each erase leaves the indexes still to come
    // unchanged.
    std::sort(appliedDeletes.rbegin(), appliedDeletes.rend());
    for (int i : appliedDeletes)
        deleted_.erase(deleted_.begin() + i);

    // Applied changes are merged before raising, so after a partial failure only the refused ones
    // stay logged: 5 changes with 2 refused raise with the counts 2 and 5 and leave ChangeCount at
    // 2.
    if (!result.errors.empty()) {
        reasons.removeDuplicates();
        throw DataSetError(QStringLiteral("共 %2 项更改，其中 %1 项未能保存：%3")
                               .arg(result.errors.size())
                               .arg(list.size())
                               .arg(reasons.join(QStringLiteral("; "))));
    }
    // 0 on full success; failures raise instead of returning a count.
    return 0;
}

void ClientDataSet::mergeRow(Row& r)
{
    auto cur = std::make_shared<std::vector<Value>>(rowValues(r));
    if (r.status == UpdateStatus::Inserted) {
        // The server filled what was not sent with its defaults: only the sent
        // columns can be compared later.
        r.known = std::make_shared<std::vector<char>>(columns_.size(), 0);
        for (size_t c = 0; c < cur->size(); ++c)
            (*r.known)[c] = !(*cur)[c].isNull();
    } else if (r.known) {
        for (size_t c = 0; c < cur->size(); ++c)
            if (!((*cur)[c] == origValue(r, int(c))))
                (*r.known)[c] = 1;
    }
    // The merged values become both current and original, so the row is unmodified and its next
    // edit compares against them.
    r.cur = cur;
    r.orig = cur;
    r.status = UpdateStatus::Unmodified;
    r.seq = 0;
}

void ClientDataSet::MergeChangeLog()
{
    checkActive();
    CheckBrowseMode();
    // Accepts every posted change locally, without the server, with the same outcome as an
    // ApplyUpdates that had no refusals.
    for (Row& r : rows_)
        if (!r.pending && r.status != UpdateStatus::Unmodified)
            mergeRow(r);
    deleted_.clear();
    refusals_.clear();
}

void ClientDataSet::CancelUpdates()
{
    checkActive();
    // An open edit or insert is cancelled, not posted.
    if (state_ != DataSetState::Browse)
        Cancel();
    std::vector<Row> rows;
    rows.reserve(rows_.size() + deleted_.size());
    // Deleted rows go back where they stood (in reverse order of deletion).
    std::vector<Row> kept;
    // Every inserted row is dropped.
    for (Row& r : rows_)
        if (r.status != UpdateStatus::Inserted)
            kept.push_back(std::move(r));
    rows_ = std::move(kept);
    for (auto it = deleted_.rbegin(); it != deleted_.rend(); ++it) {
        // Put back from the last deletion to the first, each at its old rows_ index clamped to the
        // end. With A,B,C, deleting B at 1 and then C at 1 restores C at 1 and then B at 1, giving
        // A,B,C again.
        const int at = std::min(it->index, int(rows_.size()));
        rows_.insert(rows_.begin() + at, std::move(it->row));
    }
    deleted_.clear();
    refusals_.clear();
    for (Row& r : rows_) {
        if (r.status == UpdateStatus::Unmodified)
            continue;
        r.cur = r.orig;   // null: back to the packet row
        r.status = UpdateStatus::Unmodified;
        r.seq = 0;
    }
    // The view is rebuilt and the cursor goes to the first row; the earlier position is lost.
    resetView();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    emitReset();
}

// --- filtering ---------------------------------------------------------------------

void ClientDataSet::setOnFilterRecord(FilterFn f)
{
    filter_ = std::move(f);
    // A new filter runs at once only when filtering is on and the set is open.
    if (filtered_ && Active())
        Refilter();
}

void ClientDataSet::setFiltered(bool on)
{
    if (filtered_ == on)
        return;
    // The same value does nothing; any change rebuilds the view, which posts an open edit.
    filtered_ = on;
    if (Active())
        Refilter();
}

void ClientDataSet::Refilter()
{
    checkActive();
    // An open edit is posted before the rows are tested.
    CheckBrowseMode();
    resetView();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    emitReset();
}

} // namespace tv::data
