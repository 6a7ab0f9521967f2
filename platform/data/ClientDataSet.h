#pragma once
// In-memory client dataset: the rows of one query result with a cursor, typed
// field access, edit/insert states, a change log and applying that log to the
// app server's provider.
//
//   ClientDataSet* cds = new ClientDataSet(parent);
//   cds->setObjectName("cdsFw");
//   cds->setRemoteServer(&socketData);
//   cds->setProviderName("dsFw");
//   cds->setData(packetValue);            // from FOnOpenData's "out"; atomic
//   for (cds->First(); !cds->Eof(); cds->Next())
//       total += cds->FieldByName("myzj").AsFloat();
//   cds->Edit();
//   cds->FieldByName("tp").setAsString("x");
//   cds->Post();
//   cds->ApplyUpdates(-1);                // raises DataSetError when a row is refused
//
// Rules shared by every form:
// - NULL reads as 0, "" or false (and an invalid QDateTime) through the As* getters.
// - FieldByName finds the first column of that name (case-insensitive); an
//   unknown name raises DataSetError "Field 'x' not found".
// - Setting a field outside Edit/Insert raises "Dataset not in edit or insert mode".
// - Moving the cursor while editing posts the edit first (as the platform did).
// - Date-times live as canonical text "yyyy-MM-dd hh:mm:ss.zzz"; AsString shows
//   "yyyy-MM-dd" for a midnight value, else "yyyy-MM-dd hh:mm:ss".
// - Field references stay valid for the dataset's life (a reload re-points them
//   by position); look fields up by name after a reload with other columns.
// Loaded rows are shared with the data packet (no per-cell copy); only edited
// and inserted rows hold their own values.

#include "platform/remote/DataPacket.h"
#include "platform/remote/SocketConnection.h"
#include "platform/remote/Wire.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tv::data {

using tv::remote::ColumnKind;
using tv::remote::DataPacket;
using tv::remote::Value;

class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString& what) : std::runtime_error(what.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

class ClientDataSet;

class Field {
public:
    Field(ClientDataSet* ds, int index) : ds_(ds), index_(index) {}

    QString FieldName() const;
    ColumnKind DataType() const;
    int Size() const;
    int Index() const { return index_; }
    ClientDataSet* DataSet() const { return ds_; }

    bool IsNull() const;
    QString AsString() const;
    qint64 AsInteger() const;     // text that is no whole number raises
    double AsFloat() const;       // text that is no number raises
    double AsCurrency() const { return AsFloat(); }
    bool AsBoolean() const;
    QDateTime AsDateTime() const; // invalid for NULL
    Value AsValue() const;        // the stored value (dates as canonical text)
    QVariant AsVariant() const;   // for widgets: QString/qint64/double/bool/QDateTime, null QVariant for NULL
    QString DisplayText() const { return AsString(); }

    void setAsString(const QString& v);   // converted to the field's kind; "" on a number or date field stores NULL
    void setAsInteger(qint64 v);
    void setAsFloat(double v);
    void setAsCurrency(double v) { setAsFloat(v); }
    void setAsBoolean(bool v);
    void setAsDateTime(const QDateTime& v);   // invalid: NULL
    void setValue(const Value& v);
    void setAsVariant(const QVariant& v);
    void Clear();   // NULL

private:
    ClientDataSet* ds_;
    int index_;
};

class ClientDataSet : public QObject {
    Q_OBJECT
public:
    explicit ClientDataSet(QObject* parent = nullptr);
    ~ClientDataSet() override;

    // --- where changes go
    void setRemoteServer(tv::remote::SocketConnection* c) { remote_ = c; }
    tv::remote::SocketConnection* RemoteServer() const;
    void setProviderName(const QString& p) { provider_ = p; }
    QString ProviderName() const { return provider_; }

    // --- loading
    // Takes a data packet (a Value of kind packet). All or nothing: when it
    // raises (not a packet), the dataset is left as it was. A null Value closes.
    void setData(const Value& packet);
    void setData(std::shared_ptr<const DataPacket> packet);
    // The current rows (changes merged) as a packet.
    Value Data() const;
    // A local dataset with the given columns and no rows.
    void CreateDataSet(const std::vector<tv::remote::PacketColumn>& columns);
    bool Active() const { return state_ != DataSetState::Inactive; }
    void Close();
    void EmptyDataSet();   // drops every row without logging changes

    // --- fields
    int FieldCount() const { return int(columns_.size()); }
    Field& Fields(int i);
    Field& FieldByName(const QString& name);   // raises "Field 'x' not found"
    Field* FindField(const QString& name);     // nullptr when absent
    int FieldIndex(const QString& name) const; // -1 when absent
    QStringList FieldNames() const;
    const std::vector<tv::remote::PacketColumn>& Columns() const { return columns_; }

    // --- cursor (over the visible rows; RecNo is 1-based, 0 when empty)
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int n);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecNo() const { return cur_ + 1; }
    void setRecNo(int recNo);
    int RecordCount() const { return int(view_.size()); }
    bool IsEmpty() const { return view_.empty(); }
    enum LocateOption { LoCaseInsensitive = 1, LoPartialKey = 2 };
    // fields separated by ';', one value per field. Moves to the first match.
    bool Locate(const QString& fields, const std::vector<Value>& values, int options = 0);
    bool Locate(const QString& field, const Value& value, int options = 0) { return Locate(field, std::vector<Value>{value}, options); }
    // Stable row identity for returning to a row after reloads of the view.
    using Bookmark = quint64;
    Bookmark GetBookmark() const;
    bool GotoBookmark(Bookmark b);

    // --- editing
    DataSetState State() const { return state_; }
    void Edit();
    void Insert();   // before the current row
    void Append();   // at the end
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();   // posts a pending edit
    // Takes the current row's posted change back into edit: the row holds
    // what it held before, the dataset is in Insert (a new row) or Edit with
    // the posted values in the edit buffer. For a save the server refused, so
    // the operator finds the row as typed. Nothing happens on an unchanged row.
    void ReturnToEdit();
    bool Modified() const { return modified_; }
    UpdateStatus RecordUpdateStatus() const;

    // --- change log
    int ChangeCount() const;
    void CancelUpdates();
    void MergeChangeLog();   // forget the log; current values become the originals
    // Sends the change log to ProviderName on RemoteServer. Applied changes leave
    // the log; refused ones stay, and DataSetError lists their reasons. Returns the
    // number of refused changes (0 when it returns).
    int ApplyUpdates(int maxErrors = -1);
    // The reason the server gave at the last ApplyUpdates for refusing the
    // current row's change (as DataSetError lists it); empty when it was not
    // refused, or its change has left the log since.
    QString RecordRefusal() const;
    // The text the operator reads for a reason the server gave for a refused
    // change of the given dataset (a column it names is one of the dataset's);
    // the application installs it once (the server's reasons are protocol
    // texts). Without one the reason is shown as it came.
    static void SetReasonText(std::function<QString(const QString& reason, const ClientDataSet& dataSet)> text);
    // The log as PROTOCOL.md "apply" changes (for tests and diagnostics).
    Value::List ChangeLog() const;

    // --- filtering
    using FilterFn = std::function<bool(ClientDataSet&)>;
    // The function reads the candidate row through FieldByName.
    void setOnFilterRecord(FilterFn f);
    void setFiltered(bool on);
    bool Filtered() const { return filtered_; }
    void Refilter();

    // --- controls
    void DisableControls() { ++disabled_; }
    void EnableControls();
    bool ControlsDisabled() const { return disabled_ > 0; }

    // --- fast access for grids and reports (visible row index, 0-based)
    bool cellIsNull(int row, int col) const;
    QString cellText(int row, int col) const;   // as AsString
    double cellReal(int row, int col) const;    // as AsFloat, 0 for text that is no number
    Value cellValue(int row, int col) const;
    // Writes one cell of a visible row as an edit of that row (moves there, Edit, set, Post).
    void setCellValue(int row, int col, const Value& v);
    // Shows `v` in one cell of an unchanged visible row, in browse, without a
    // change: the row's value and its original both become `v`, and the column
    // is left out of the row's check against the server when a later change
    // of the row is applied (the server's value there is not what the row
    // shows). For a window's own view of a shared column, such as the marks
    // other desks leave on rows. False (nothing done) in an edit or on a
    // changed row.
    bool setShownValue(int row, int col, const Value& v);
    quint64 memoryUsed() const;   // rows + edits + the shared packet (benchmarks)

signals:
    void dataReset();             // loaded, closed, filtered, emptied, or controls enabled again
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void scrolled();              // the cursor moved (also after a reset)
    void stateChanged();
    void fieldChanged(int field); // a field of the current row changed value

private:
    friend class Field;
    struct Row {
        int base = -1;   // packet row, -1 for rows made here
        std::shared_ptr<std::vector<Value>> cur;    // null: the packet row
        std::shared_ptr<std::vector<Value>> orig;   // null: the packet row (none for inserted)
        // Columns whose stored value the server is known to hold; null: all of them.
        // A row inserted here leaves the others to the server's defaults.
        std::shared_ptr<std::vector<char>> known;
        UpdateStatus status = UpdateStatus::Unmodified;
        quint64 id = 0;    // bookmark
        quint64 seq = 0;   // order of its first change
        bool pending = false;   // appended/inserted, not yet posted
    };
    struct DeletedRow {
        Row row;
        int index = 0;   // where it stood
    };

    Value rowValue(const Row& r, int col) const;
    Value origValue(const Row& r, int col) const;
    const Row* visibleRow(int row) const;
    bool isCurrent(int row) const { return state_ != DataSetState::Browse && state_ != DataSetState::Inactive && row == cur_; }
    Value readField(int col) const;
    void writeField(int col, const Value& v);
    void resetView();
    void moveTo(int row);
    void afterMove();
    void setState(DataSetState s);
    void checkActive() const;
    std::vector<Value> rowValues(const Row& r) const;
    void rebuildNames();
    Value::Map rowMap(const std::vector<Value>& values, bool skipNulls, const std::vector<char>* known = nullptr) const;
    void mergeRow(Row& r);
    void emitReset();

    QPointer<tv::remote::SocketConnection> remote_;   // cleared when the connection is deleted
    QString provider_;
    std::shared_ptr<const DataPacket> packet_;
    std::vector<tv::remote::PacketColumn> columns_;
    std::vector<std::unique_ptr<Field>> fields_;   // grows only, so references stay valid
    QHash<QString, int> names_;                    // lower-case name -> first column
    std::vector<Row> rows_;
    std::vector<DeletedRow> deleted_;
    QHash<quint64, QString> refusals_;   // row id -> reason of the last ApplyUpdates
    std::vector<int> view_;   // visible rows -> rows_ index
    int cur_ = -1;
    bool bof_ = true, eof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    std::vector<Value> buf_;   // edit buffer of the current row
    bool modified_ = false;
    int filterRow_ = -1;       // rows_ index the filter function is reading
    FilterFn filter_;
    bool filtered_ = false;
    int disabled_ = 0;
    quint64 nextId_ = 1;
    quint64 nextSeq_ = 1;
};

// Canonical date-time text of the wire and back.
QString canonicalDateTime(const QDateTime& dt);
// Reads "yyyy-MM-dd[ hh:mm[:ss[.zzz]]]" (one-digit month and day accepted); invalid when it is none.
QDateTime parseDateTime(const QString& text);

} // namespace tv::data
