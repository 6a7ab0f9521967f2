// ClientDataSet in-process: loading, field rules, cursor, editing and the change log.
#include "platform/data/ClientDataSet.h"

#include <gtest/gtest.h>

using namespace tv::data;
using tv::remote::DataPacketWriter;

namespace {

// id, code, je (real), istrue, rq (date), memo; three rows, the last one all NULL but id.
std::shared_ptr<const DataPacket> housePacket()
{
    DataPacketWriter w;
    w.addColumn("id", ColumnKind::Integer);
    w.addColumn("code", ColumnKind::Text, 20);
    w.addColumn("je", ColumnKind::Real);
    w.addColumn("istrue", ColumnKind::Boolean);
    w.addColumn("rq", ColumnKind::DateTime);
    w.addColumn("memo", ColumnKind::Memo);
    // The lambda fills the six columns of rows 1 and 2 in the order they were added, and the date
    // column is written as text that the tests later read back as a date-time.
    auto row = [&](qint64 id, const char* code, double je, bool t, const char* rq) {
        w.beginRow();
        w.addInt(id);
        w.addText(QString::fromUtf8(code));
        w.addReal(je);
        w.addBool(t);
        w.addText(QString::fromUtf8(rq));
        w.addText(QStringLiteral("备注"));
        w.endRow();
    };
    row(1, "A101", 1200.5, true, "2026-03-01 00:00:00.000");
    row(2, "A102", 800, false, "2026-03-05 14:30:15.250");
    // Row 3 gets its id and then five NULLs, one for each remaining column, so the tests can check
    // how every non-id kind reads when NULL.
    w.beginRow();
    w.addInt(3);
    for (int i = 0; i < 5; ++i)
        w.addNull();
    w.endRow();
    return w.finish();
}

} // namespace

TEST(ClientDataSet, FieldsReadEveryKindAndNullsAsZeroEmptyFalse)
{
    ClientDataSet cds;
    cds.setData(Value(housePacket()));
    ASSERT_TRUE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "A101");   // names ignore case
    EXPECT_EQ(cds.FieldByName("je").AsFloat(), 1200.5);
    EXPECT_EQ(cds.FieldByName("je").AsString(), "1200.5");
    // 1200.5 lies halfway between 1200 and 1201, and the expected 1200 is the even neighbour, so
    // rounding half up would fail this check.
    EXPECT_EQ(cds.FieldByName("je").AsInteger(), 1200);   // rounds half to even, as the platform did
    EXPECT_TRUE(cds.FieldByName("istrue").AsBoolean());
    EXPECT_EQ(cds.FieldByName("istrue").AsString(), "True");
    // Row 1's time is midnight, so AsString gives only the date. Row 2 shows its time to the
    // second and drops the milliseconds that AsDateTime keeps.
    EXPECT_EQ(cds.FieldByName("rq").AsString(), "2026-03-01");
    EXPECT_EQ(cds.FieldByName("rq").AsDateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(cds.FieldByName("id").AsString(), "1");
    cds.Next();
    EXPECT_EQ(cds.FieldByName("rq").AsString(), "2026-03-05 14:30:15");
    EXPECT_EQ(cds.FieldByName("rq").AsDateTime(), QDateTime(QDate(2026, 3, 5), QTime(14, 30, 15, 250)));
    // Eof is expected true right after Last while the cursor still stands on row 3, whose fields
    // are read below.
    cds.Last();
    EXPECT_TRUE(cds.Eof());
    for (const char* f : {"code", "je", "istrue", "rq", "memo"}) {
        EXPECT_TRUE(cds.FieldByName(f).IsNull()) << f;
        EXPECT_EQ(cds.FieldByName(f).AsString(), QString()) << f;
    }
    // NULL reads as zero, empty text, false or an invalid date-time, whatever the kind, and even
    // the text column yields 0 from AsInteger.
    EXPECT_EQ(cds.FieldByName("je").AsFloat(), 0.0);
    EXPECT_EQ(cds.FieldByName("je").AsInteger(), 0);
    EXPECT_EQ(cds.FieldByName("code").AsInteger(), 0);
    EXPECT_FALSE(cds.FieldByName("istrue").AsBoolean());
    EXPECT_FALSE(cds.FieldByName("rq").AsDateTime().isValid());

    // FieldByName raises DataSetError for an unknown name, while FindField below returns nullptr.
    // Code that may meet a missing field should use FindField.
    try {
        cds.FieldByName("nope");
        FAIL() << "an unknown field must raise";
    } catch (const DataSetError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("字段“nope”不存在"))) << e.text().toStdString();
    }
    EXPECT_EQ(cds.FindField("nope"), nullptr);
}

TEST(ClientDataSet, CursorWalksAndLocates)
{
    ClientDataSet cds;
    cds.setData(housePacket());
    QStringList seen;
    // The walk ends with RecNo 3, so the cursor stays on the last row once Eof turns true.
    for (cds.First(); !cds.Eof(); cds.Next())
        seen << cds.FieldByName("id").AsString();
    EXPECT_EQ(seen, QStringList({"1", "2", "3"}));
    EXPECT_EQ(cds.RecNo(), 3);
    seen.clear();
    // Bof turns true only after Prior is called on row 1, so the backward loop still reads row 1.
    for (cds.Last(); !cds.Bof(); cds.Prior())
        seen << cds.FieldByName("id").AsString();
    EXPECT_EQ(seen, QStringList({"3", "2", "1"}));

    EXPECT_TRUE(cds.Locate("code", Value("a102"), ClientDataSet::LoCaseInsensitive));
    EXPECT_EQ(cds.RecNo(), 2);
    // Without LoCaseInsensitive the text is compared exactly, so "a102" misses "A102".
    EXPECT_FALSE(cds.Locate("code", Value("a102")));   // case counts by default
    EXPECT_EQ(cds.RecNo(), 2);                          // a failed Locate does not move
    // The text "3" finds the integer field's value 3, so a key is matched against the field by its
    // kind and not only as raw text.
    EXPECT_TRUE(cds.Locate("id", Value("3")));           // a text for a number field
    EXPECT_EQ(cds.RecNo(), 3);
    // Several fields are joined with ';' and take a list of keys in the same order; A101 and
    // 1200.5 both belong to row 1.
    EXPECT_TRUE(cds.Locate("code;je", {Value("A101"), Value(1200.5)}));
    EXPECT_EQ(cds.RecNo(), 1);
    // LoPartialKey matches a prefix, so "A1" finds a row; RecNo is not checked here.
    EXPECT_TRUE(cds.Locate("code", Value("A1"), ClientDataSet::LoPartialKey));
    // The key has no leading zeros in month and day yet still finds row 2, so date keys are not
    // compared as plain text.
    EXPECT_TRUE(cds.Locate("rq", Value("2026-3-5 14:30:15.250")));
    EXPECT_EQ(cds.RecNo(), 2);
}

TEST(ClientDataSet, DuplicateNamesFirstWinsAndEmptyResultKeepsColumns)
{
    // select a.*, b.* from baseinfo a, client_into b: both carry id and code.
    DataPacketWriter w;
    w.addColumn("id", ColumnKind::Integer);
    w.addColumn("code", ColumnKind::Text);
    // "ID" differs from "id" only in case. All four columns stay as fields, and FieldByName
    // returns the first match ignoring case, so "id" gives 10. The later duplicates are reached
    // only by index, as Fields(3) shows.
    w.addColumn("ID", ColumnKind::Integer);
    w.addColumn("code", ColumnKind::Text);
    w.beginRow();
    w.addInt(10);
    w.addText("house");
    w.addInt(20);
    w.addText("tenancy");
    w.endRow();
    ClientDataSet cds;
    cds.setData(w.finish());
    EXPECT_EQ(cds.FieldCount(), 4);
    EXPECT_EQ(cds.FieldByName("id").AsInteger(), 10);
    EXPECT_EQ(cds.FieldByName("code").AsString(), "house");
    EXPECT_EQ(cds.Fields(3).AsString(), "tenancy");

    ClientDataSet empty;
    // An empty packet still carries its column list. The set is active with two fields, Eof and
    // Bof are both true, RecNo is 0, and a field reads as empty text instead of raising.
    empty.setData(DataPacket::empty({{"id", ColumnKind::Integer, 0}, {"code", ColumnKind::Text, 10}}));
    EXPECT_TRUE(empty.Active());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.Bof());
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_EQ(empty.FieldCount(), 2);
    EXPECT_EQ(empty.FieldByName("code").AsString(), QString());
}

TEST(ClientDataSet, FailedLoadLeavesTheDataSetAsItWas)
{
    ClientDataSet cds;
    cds.setData(housePacket());
    cds.Next();
    // A text in place of a packet makes setData throw, and the rows, the cursor on row 2 and the
    // field values stay as they were before the call.
    EXPECT_THROW(cds.setData(Value("not a packet")), DataSetError);
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_EQ(cds.RecNo(), 2);
    EXPECT_EQ(cds.FieldByName("code").AsString(), "A102");
}

TEST(ClientDataSet, SettersConvertAndRequireEditState)
{
    ClientDataSet cds;
    cds.setData(housePacket());
    EXPECT_THROW(cds.FieldByName("code").setAsString("x"), DataSetError);
    cds.Edit();
    EXPECT_EQ(cds.State(), DataSetState::Edit);
    // Setters convert to the field's kind: " 42 " becomes 42, "2025-02-5" becomes a padded date at
    // midnight, and a float set into the text column is stored as "3.5".
    cds.FieldByName("je").setAsString("99.25");
    cds.FieldByName("id").setAsString(" 42 ");
    cds.FieldByName("rq").setAsString("2025-02-5");
    cds.FieldByName("code").setAsFloat(3.5);
    cds.FieldByName("memo").Clear();
    // Text that does not parse for the kind, such as "4x" or month 13, raises DataSetError and the
    // field keeps its earlier value, so the Post below still stores 42 and the earlier date.
    EXPECT_THROW(cds.FieldByName("id").setAsString("4x"), DataSetError);
    EXPECT_THROW(cds.FieldByName("rq").setAsString("2025-13-40"), DataSetError);
    cds.Post();
    EXPECT_EQ(cds.State(), DataSetState::Browse);
    EXPECT_EQ(cds.FieldByName("je").AsFloat(), 99.25);
    EXPECT_EQ(cds.FieldByName("id").AsInteger(), 42);
    // toText on the raw value gives the stored form with milliseconds, while AsString would show
    // only the date for this midnight value.
    EXPECT_EQ(cds.FieldByName("rq").AsValue().toText(), "2025-02-05 00:00:00.000");
    EXPECT_EQ(cds.FieldByName("code").AsString(), "3.5");
    EXPECT_TRUE(cds.FieldByName("memo").IsNull());
    cds.Edit();
    cds.FieldByName("rq").setAsDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)));
    cds.FieldByName("je").setAsString("");   // an empty text on a number field is NULL
    // A date-time set into a text column is stored in the date-only form that AsString gives for
    // midnight.
    cds.FieldByName("code").setAsDateTime(QDateTime(QDate(2026, 1, 2), QTime(0, 0)));   // a date into text
    cds.Post();
    EXPECT_EQ(cds.FieldByName("code").AsString(), "2026-01-02");
    EXPECT_EQ(cds.FieldByName("rq").AsValue().toText(), "2026-01-02 03:04:05.006");
    EXPECT_TRUE(cds.FieldByName("je").IsNull());
}

TEST(ClientDataSet, ChangeLogCarriesOriginalsInOrder)
{
    ClientDataSet cds;
    cds.setData(housePacket());
    int changed = 0;
    // fieldChanged fires on a setter call; the single setAsString below raises the count to 1.
    QObject::connect(&cds, &ClientDataSet::fieldChanged, [&] { ++changed; });
    cds.Edit();
    cds.FieldByName("code").setAsString("A101-x");
    EXPECT_EQ(changed, 1);
    cds.Next();   // moving posts the edit
    EXPECT_EQ(cds.State(), DataSetState::Browse);
    EXPECT_EQ(cds.ChangeCount(), 1);
    // Delete removes row 2 and leaves the cursor on the row that followed it, id 3.
    cds.Delete();   // row 2
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.FieldByName("id").AsInteger(), 3);
    // Append adds a row at once (the count is back to 3) and enters Insert; the Post below logs it
    // as the third change.
    cds.Append();
    EXPECT_EQ(cds.RecordCount(), 3);
    cds.FieldByName("id").setAsInteger(9);
    cds.FieldByName("code").setAsString("B1");
    cds.Post();
    EXPECT_EQ(cds.ChangeCount(), 3);

    // An edit with no real change logs nothing.
    cds.First();
    cds.Next();
    cds.Edit();
    cds.FieldByName("id").setAsInteger(3);
    cds.Post();
    EXPECT_EQ(cds.ChangeCount(), 3);

    // Entries follow the order of posting. An update carries the original row and only the changed
    // values, a delete carries the original row, and an insert carries only its non-NULL values,
    // here id and code.
    const Value::List log = cds.ChangeLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0]["change"].toText(), "update");
    EXPECT_EQ(log[0]["original"]["code"].toText(), "A101");
    EXPECT_EQ(log[0]["original"]["id"].toInt(), 1);
    EXPECT_EQ(log[0]["values"].size(), 1);
    EXPECT_EQ(log[0]["values"]["code"].toText(), "A101-x");
    EXPECT_EQ(log[1]["change"].toText(), "delete");
    EXPECT_EQ(log[1]["original"]["id"].toInt(), 2);
    EXPECT_EQ(log[1]["original"]["rq"].toText(), "2026-03-05 14:30:15.250");
    EXPECT_EQ(log[2]["change"].toText(), "insert");
    EXPECT_EQ(log[2]["values"].size(), 2);   // NULL fields are not sent
    EXPECT_EQ(log[2]["values"]["code"].toText(), "B1");

    // CancelUpdates drops every logged change: the code returns to A101, the deleted row comes
    // back in its place, and the appended row is gone, leaving the NULL row's code empty.
    cds.CancelUpdates();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(cds.RecordCount(), 3);
    QStringList codes;
    for (cds.First(); !cds.Eof(); cds.Next())
        codes << cds.FieldByName("code").AsString();
    EXPECT_EQ(codes, QStringList({"A101", "A102", ""}));
}

TEST(ClientDataSet, InsertCancelAndEditCancelRestore)
{
    ClientDataSet cds;
    cds.setData(housePacket());
    cds.Next();
    // Insert puts a new row at the cursor: RecNo stays 2, the count becomes 4, and every field
    // starts NULL.
    cds.Insert();
    EXPECT_EQ(cds.RecNo(), 2);
    EXPECT_EQ(cds.RecordCount(), 4);
    EXPECT_TRUE(cds.FieldByName("code").IsNull());
    // Cancelling the insert removes the new row and shows the row that was at that position, A102.
    cds.Cancel();
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_EQ(cds.FieldByName("code").AsString(), "A102");
    cds.Edit();
    cds.FieldByName("code").setAsString("zzz");
    EXPECT_EQ(cds.FieldByName("code").AsString(), "zzz");
    // Cancelling the edit restores the value held before Edit and logs nothing. Post then throws,
    // since the set is back in Browse.
    cds.Cancel();
    EXPECT_EQ(cds.FieldByName("code").AsString(), "A102");
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_THROW(cds.Post(), DataSetError);

    // Edit on an empty set starts an insert, as the platform did.
    ClientDataSet empty;
    // CreateDataSet builds an empty set from column definitions alone. Edit on it switches to
    // Insert because there is no row to edit.
    empty.CreateDataSet({{"a", ColumnKind::Text, 0}});
    empty.Edit();
    EXPECT_EQ(empty.State(), DataSetState::Insert);
    empty.FieldByName("a").setAsString("x");
    empty.Post();
    EXPECT_EQ(empty.RecordCount(), 1);
}

TEST(ClientDataSet, DeletingEveryRowInALoopStops)
{
    ClientDataSet cds;
    cds.setData(housePacket());
    int guard = 0;
    cds.First();
    // Delete already moves to the next row, so only the id-2 row calls Next. The guard caps the
    // loop at ten passes, and the checks expect one row left with the cap not reached.
    while (!cds.Eof() && ++guard < 10) {
        if (cds.FieldByName("id").AsInteger() != 2)
            cds.Delete();
        else
            cds.Next();
    }
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_LT(guard, 10);
}

TEST(ClientDataSet, FilterHidesRowsAndKeepsEdits)
{
    ClientDataSet cds;
    cds.setData(housePacket());
    int reset = 0;
    QObject::connect(&cds, &ClientDataSet::dataReset, [&] { ++reset; });
    // The callback reads the candidate row through the data set it is given. Row 3's NULL code
    // reads as empty, so only rows 1 and 2 pass.
    cds.setOnFilterRecord([](ClientDataSet& d) { return d.FieldByName("code").AsString().startsWith("A"); });
    cds.setFiltered(true);
    // Turning the filter on is expected to emit dataReset once.
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(cds.RecordCount(), 2);
    cds.Last();
    EXPECT_EQ(cds.FieldByName("code").AsString(), "A102");
    cds.Edit();
    cds.FieldByName("je").setAsFloat(1);
    cds.Post();
    // The edit made in the filtered view stays in the row: with the filter off all three rows
    // return and A102 keeps je 1.
    cds.setFiltered(false);
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_TRUE(cds.Locate("code", Value("A102")));
    EXPECT_EQ(cds.FieldByName("je").AsFloat(), 1.0);
}

TEST(ClientDataSet, AFilterThatRaisesLeavesAUsableView)
{
    ClientDataSet cds;
    cds.setData(housePacket());
    cds.Last();
    // The filter reads an unknown field, so it raises on every row. setFiltered(true) passes the
    // error on but leaves an empty view with RecNo 0. Turning the filter off shows all rows with
    // the cursor on the first row, not on the last row it held before.
    cds.setOnFilterRecord([](ClientDataSet& d) { return d.FieldByName("nope").AsString().isEmpty(); });
    EXPECT_THROW(cds.setFiltered(true), DataSetError);
    EXPECT_EQ(cds.RecordCount(), 0);
    EXPECT_EQ(cds.RecNo(), 0);
    cds.setFiltered(false);
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_EQ(cds.RecNo(), 1);
}

TEST(ClientDataSet, DataRoundTripsWithChangesMerged)
{
    ClientDataSet a;
    a.setData(housePacket());
    a.Edit();
    a.FieldByName("code").setAsString("new");
    a.Post();
    ClientDataSet b;
    // Data returns the rows with posted changes folded in, so b shows the new code and starts with
    // an empty change log.
    b.setData(a.Data());
    EXPECT_EQ(b.RecordCount(), 3);
    EXPECT_EQ(b.FieldByName("code").AsString(), "new");
    EXPECT_EQ(b.ChangeCount(), 0);
}

TEST(ClientDataSet, ApplyWithoutAServerRaisesAndKeepsTheChanges)
{
    ClientDataSet cds;
    cds.setObjectName("cdsFw");
    cds.setProviderName("dsFw");
    cds.setData(housePacket());
    {
        // The connection is destroyed at the end of the block, and RemoteServer is expected to
        // report nullptr afterwards.
        tv::remote::SocketConnection gone;
        cds.setRemoteServer(&gone);
    }
    EXPECT_EQ(cds.RemoteServer(), nullptr);   // a deleted connection is not used
    // With no changes, ApplyUpdates returns 0 without needing a server.
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);       // nothing to apply: no server needed
    cds.Edit();
    cds.FieldByName("code").setAsString("x");
    // With a pending edit, ApplyUpdates first posts it (the state becomes Browse) and then raises
    // for the missing server, keeping the logged change.
    EXPECT_THROW(cds.ApplyUpdates(-1), DataSetError);
    EXPECT_EQ(cds.State(), DataSetState::Browse);   // the edit was posted first
    EXPECT_EQ(cds.ChangeCount(), 1);
}

// A value shown without a change (a window's own view of a shared column):
// nothing is logged, a later change of the row sends the shown column's new
// value but not its original for the server's check, and dropping that change
// shows the shown value again. Only an unchanged row in browse takes one.
TEST(ClientDataSet, AShownValueIsNoChangeAndIsNotCheckedAgainstTheServer)
{
    ClientDataSet cds;
    cds.setData(housePacket());
    const int istrue = cds.FieldIndex("istrue");
    // setShownValue takes a zero-based row index and a field index from FieldIndex. It returns
    // true when it takes the value, and the value shows without a log entry.
    ASSERT_TRUE(cds.setShownValue(0, istrue, Value(false)));
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_FALSE(cds.FieldByName("istrue").AsBoolean());

    cds.Edit();
    cds.FieldByName("istrue").setAsBoolean(true);
    // It refuses in Edit state and, after Post, on a row that already has a logged change.
    EXPECT_FALSE(cds.setShownValue(0, istrue, Value(false))) << "in an edit";
    cds.Post();
    Value::List log = cds.ChangeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0]["values"]["istrue"].toBool());
    // The update's original leaves out the shown column, while columns such as code stay in it.
    EXPECT_FALSE(log[0]["original"].contains(QStringLiteral("istrue")));
    EXPECT_EQ(log[0]["original"]["code"].toText(), "A101");   // the other columns are checked
    EXPECT_FALSE(cds.setShownValue(0, istrue, Value(false))) << "on a changed row";

    cds.CancelUpdates();
    // CancelUpdates brings back the shown false, not the packet's true.
    EXPECT_FALSE(cds.FieldByName("istrue").AsBoolean());
    // A change of another column still leaves the shown column out of the check.
    cds.Edit();
    cds.FieldByName("code").setAsString("A101-x");
    cds.Post();
    log = cds.ChangeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0]["original"].contains(QStringLiteral("istrue")));
    // When only code changes, the shown column appears in neither the original nor the values.
    EXPECT_FALSE(log[0]["values"].contains(QStringLiteral("istrue")));
}
