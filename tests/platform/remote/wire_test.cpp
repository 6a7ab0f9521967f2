/*
 * Checks the wire layer and DataPacket. Values are encoded into a little-endian frame with a
 * 12-byte header (magic, version, kind, payload length) and must decode back equal, while every
 * malformed header, payload or packet must raise WireError instead of crashing. DataPacketWriter
 * builds packets column by column and row by row; a finished packet must read back the same
 * directly, after DataPacket::decode of its encoded bytes, and from several threads at once.
 * encodeFramePieces must produce runs that join into exactly the bytes of encodeFrame, with the
 * packet's own bytes shared between encodings. The last test follows the spare buffer pool: freed
 * packet blocks are reused only once no run still holds them.
 */
#include "platform/remote/DataPacket.h"
#include "platform/remote/Wire.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <thread>

using namespace tv::remote;

namespace {

// A shared fixture used by several tests. It has nine columns covering every kind, one row of edge
// values, one row that is all NULL, and one row filled through addValue, including an integer
// stored in a real column.
std::shared_ptr<const DataPacket> everyKindPacket()
{
    DataPacketWriter w;
    w.addColumn("id", ColumnKind::Integer);
    w.addColumn("je", ColumnKind::Real);
    w.addColumn("istrue", ColumnKind::Boolean);
    w.addColumn("name", ColumnKind::Text, 50);
    w.addColumn("memo", ColumnKind::Memo);
    w.addColumn("rq", ColumnKind::DateTime);
    w.addColumn("photo", ColumnKind::Bytes);
    w.addColumn("x8", ColumnKind::Integer);   // a ninth column: the bitmap spans two bytes
    w.addColumn("x9", ColumnKind::Text);
    w.beginRow();
    // The lowest qint64 value, read back exactly by the round-trip test.
    w.addInt(std::numeric_limits<qint64>::min());
    w.addReal(-1234.5);
    w.addBool(true);
    w.addText(QStringLiteral("张三"));
    // A 70,000-character memo; the round-trip test checks only its length.
    w.addText(QString(70000, QChar(u'备')));
    w.addText(QStringLiteral("2026-03-01 10:20:30.045"));
    w.addBytes(QByteArray("\x00\xff\x10", 3));
    w.addInt(8);
    // An empty but non-null text, which must stay distinct from NULL.
    w.addText(QString());
    w.endRow();
    w.beginRow();   // all NULL
    for (int i = 0; i < 9; ++i)
        w.addNull();
    w.endRow();
    w.beginRow();
    w.addValue(Value(7));
    w.addValue(Value(3));   // an integer into a real column
    w.addValue(Value(false));
    w.addValue(Value("b"));
    w.addNull();
    w.addValue(Value("1900-01-01 00:00:00.000"));
    w.addValue(Value(QByteArray()));
    w.addNull();
    w.addValue(Value("last"));
    w.endRow();
    return w.finish();
}

} // namespace

// -9007199254740993 is -(2^53 + 1), which no double can hold exactly, so an equal round trip shows
// that integers are not carried as doubles. Keys are only labels here; "nan" holds infinity as
// written.
TEST(Wire, ValuesRoundTrip)
{
    const Value v = Value::map({
        {"null", Value()},
        {"f", false},
        {"t", true},
        {"i", qint64(-9007199254740993LL)},
        {"r", 0.1},
        {"nan", std::numeric_limits<double>::infinity()},
        {"s", QStringLiteral("房号 A-101")},
        {"empty", ""},
        {"b", QByteArray("\x00\x01\x02", 3)},
        {"l", Value::list({1, "x", Value(), Value::list({})})},
        {"m", Value::map({{"k", Value::map({})}})},
        {"p", Value(everyKindPacket())},
    });
    const QByteArray bytes = encodePayload(v);
    const Value back = decodePayload(bytes);
    EXPECT_EQ(back, v) << back.debugText().toStdString();
    EXPECT_EQ(back["s"].toText(), QStringLiteral("房号 A-101"));
    // A key that is absent from a map reads as null rather than throwing.
    EXPECT_TRUE(back["missing"].isNull());
    EXPECT_EQ(back["l"].at(1).toText(), "x");
}

TEST(Wire, FrameLayoutIsLittleEndianWithHeader)
{
    const Value v = Value::map({{"op", "hello"}, {"id", 1}});
    const QByteArray f = encodeFrame(FrameKind::Request, v);
    ASSERT_GE(f.size(), kFrameHeaderSize);
    EXPECT_EQ(f.left(4), QByteArray("TVRP"));
    // Bytes 4 and 6 hold version 1 and kind 1 for a request; bytes 8 to 11 hold the payload
    // length, which is the frame size minus the 12-byte header.
    EXPECT_EQ(qFromLittleEndian<quint16>(f.constData() + 4), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(f.constData() + 6), 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(f.constData() + 8), quint32(f.size() - 12));
    const FrameHeader h = decodeFrameHeader(f);
    EXPECT_EQ(h.kind, FrameKind::Request);
    EXPECT_EQ(decodePayload(f.mid(12)), v);
    // The payload itself: map tag, count 2, key "op" without a tag, text value.
    EXPECT_EQ(quint8(f.at(12)), 0x08);
    EXPECT_EQ(qFromLittleEndian<quint32>(f.constData() + 13), 2u);
    // The key's own length comes at offset 17, with its two bytes at 21 and 22 and its value's tag
    // at 23.
    EXPECT_EQ(qFromLittleEndian<quint32>(f.constData() + 17), 2u);
    EXPECT_EQ(f.mid(21, 2), QByteArray("op"));
    EXPECT_EQ(quint8(f.at(23)), 0x05);
}

TEST(Wire, MalformedFrameHeadersAreRejected)
{
    const QByteArray good = encodeFrame(FrameKind::Reply, Value::map({{"ok", true}}));
    struct Case {
        const char* name;
        int offset;
        QByteArray bytes;
    };
    QByteArray bigLen(4, 0);
    qToLittleEndian(quint32(kMaxFrame + 1), bigLen.data());
    const Case cases[] = {
        {"magic", 0, "TVRX"},
        {"version", 4, QByteArray("\x02\x00", 2)},
        {"kind", 6, QByteArray("\x03\x00", 2)},
        {"length", 8, bigLen},
    };
    // Each case corrupts exactly one header field of an otherwise valid frame, so each rejection
    // is due to that field alone.
    for (const Case& c : cases) {
        QByteArray f = good;
        f.replace(c.offset, c.bytes.size(), c.bytes);
        EXPECT_THROW(decodeFrameHeader(f), WireError) << c.name;
    }
    // Eleven bytes are one short of a full header.
    EXPECT_THROW(decodeFrameHeader(good.left(11)), WireError);
    EXPECT_NO_THROW(decodeFrameHeader(good));
}

TEST(Wire, MalformedPayloadsAreRejected)
{
    const QByteArray good = encodePayload(Value::map({{"op", "call"}, {"args", Value::list({1, "abc"})}}));
    // Every truncation must fail cleanly, never crash.
    for (int n = 0; n < good.size(); ++n)
        EXPECT_THROW(decodePayload(good.left(n)), WireError) << n;
    EXPECT_THROW(decodePayload(good + 'x'), WireError);              // trailing bytes
    EXPECT_THROW(decodePayload(encodePayload(Value::list({}))), WireError);   // not a map
    EXPECT_THROW(decodeValue(QByteArray("\x0a", 1)), WireError);     // unknown tag
    // The text's declared length is far larger than the bytes that follow it.
    EXPECT_THROW(decodeValue(QByteArray("\x05\xff\xff\xff\xff", 5)), WireError);   // text past the end
    EXPECT_THROW(decodeValue(QByteArray("\x07\xff\xff\xff\x7f", 5)), WireError);   // huge list count

    // Nesting: 64 levels decode, 65 do not.
    auto nested = [](int depth) {
        QByteArray b;
        for (int i = 0; i < depth; ++i)
            b.append(QByteArray("\x07\x01\x00\x00\x00", 5));
        b.append('\x00');
        return b;
    };
    EXPECT_NO_THROW(decodeValue(nested(64)));
    EXPECT_THROW(decodeValue(nested(65)), WireError);

    // A map repeating one key: the last value holds, and it stays cheap.
    QByteArray dup("\x08", 1);
    const quint32 n = 200000;
    // The four bytes are the count in little-endian order; for 200,000 (0x030D40) they are 0x40,
    // 0x0D, 0x03, 0x00.
    dup.append(char(n & 0xff)).append(char((n >> 8) & 0xff)).append(char(n >> 16)).append('\0');
    for (quint32 i = 0; i < n; ++i) {
        // Each entry is the one-byte key "k", a tag byte, then eight value bytes: i's four bytes
        // in host order followed by four zeros.
        dup.append(QByteArray("\x01\x00\x00\x00k\x03", 6));
        dup.append(reinterpret_cast<const char*>(&i), 4).append(QByteArray(4, '\0'));
    }
    const Value m = decodeValue(dup);
    ASSERT_EQ(m.size(), 1);
    // The last entry written has i = 199,999, which is the value the map keeps.
    EXPECT_EQ(m["k"].toInt(), qint64(n - 1));
}

TEST(DataPacket, EveryKindAndNullsRoundTrip)
{
    const auto p = everyKindPacket();
    // Decoding the encoded bytes must preserve names, kinds, declared sizes and every cell of the
    // fixture.
    const auto q = DataPacket::decode(p->encoded());
    ASSERT_EQ(q->columnCount(), 9);
    ASSERT_EQ(q->rowCount(), 3);
    EXPECT_EQ(q->column(3).name, "name");
    EXPECT_EQ(q->column(3).kind, ColumnKind::Text);
    EXPECT_EQ(q->column(3).size, 50u);
    EXPECT_EQ(q->integer(0, 0), std::numeric_limits<qint64>::min());
    EXPECT_EQ(q->real(0, 1), -1234.5);
    EXPECT_TRUE(q->boolean(0, 2));
    EXPECT_EQ(q->text(0, 3), QStringLiteral("张三"));
    EXPECT_EQ(q->text(0, 4).size(), 70000);
    EXPECT_EQ(q->text(0, 5), "2026-03-01 10:20:30.045");
    EXPECT_EQ(q->bytes(0, 6), QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(q->integer(0, 7), 8);
    EXPECT_FALSE(q->isNull(0, 8));   // empty text is not NULL
    EXPECT_TRUE(q->text(0, 8).isEmpty());
    for (int c = 0; c < 9; ++c) {
        EXPECT_TRUE(q->isNull(1, c)) << c;
        EXPECT_TRUE(q->value(1, c).isNull()) << c;
    }
    // A NULL integer reads as 0 and a NULL text as a null QString, so callers have to check isNull
    // to tell them apart from real values.
    EXPECT_EQ(q->integer(1, 0), 0);
    EXPECT_EQ(q->text(1, 3), QString());
    // The integer 3 that was added through addValue to a real column reads back as 3.0.
    EXPECT_EQ(q->real(2, 1), 3.0);
    EXPECT_FALSE(q->boolean(2, 2));
    EXPECT_TRUE(q->isNull(2, 4));
    EXPECT_TRUE(q->isNull(2, 7));
    EXPECT_FALSE(q->isNull(2, 8));
    EXPECT_EQ(q->text(2, 8), "last");
    EXPECT_EQ(*q, *p);
    EXPECT_EQ(q->value(0, 0), p->value(0, 0));
}

// Thousands of rows grow the writer's buffer many times over; every cell,
// NULL or not, reads back the same from the writer's packet and from its
// decoded bytes (11 columns: a two-byte NULL bitmap).
TEST(DataPacket, ManyRowsKeepEveryCellAndNull)
{
    const ColumnKind kinds[] = {ColumnKind::Integer, ColumnKind::Real, ColumnKind::Boolean, ColumnKind::Text,
                                ColumnKind::Memo, ColumnKind::DateTime, ColumnKind::Bytes, ColumnKind::Integer,
                                ColumnKind::Text, ColumnKind::Real, ColumnKind::Text};
    const int cols = int(std::size(kinds));
    const int rows = 5000;
    // Spreads NULLs across rows and columns; for example, r=0,c=0 gives 0, r=1,c=1 gives 10, and
    // r=0,c=5 gives 15, so all three cells are NULL.
    auto isNullCell = [](int r, int c) { return (r * 7 + c * 3) % 5 == 0; };
    // For example, r=14,c=3 gives "行14-x3", since 14 % 13 puts one x in the middle.
    auto textOf = [](int r, int c) { return QStringLiteral("行%1-%2").arg(r).arg(QString(r % 13, QLatin1Char('x'))) + QString::number(c); };
    DataPacketWriter w;
    for (int c = 0; c < cols; ++c)
        w.addColumn(QStringLiteral("c%1").arg(c), kinds[c]);
    for (int r = 0; r < rows; ++r) {
        w.beginRow();
        for (int c = 0; c < cols; ++c) {
            if (isNullCell(r, c)) {
                w.addNull();
                continue;
            }
            switch (kinds[c]) {
            case ColumnKind::Integer: w.addInt(qint64(r) * 1000003 - c); break;
            case ColumnKind::Real: w.addReal(r + c / 4.0); break;
            case ColumnKind::Boolean: w.addBool(r % 2 == 1); break;
            // The day is r % 28 + 1, padded to two digits, so row 0 gets "01" and row 27 gets
            // "28".
            case ColumnKind::DateTime: w.addText(QStringLiteral("2016-03-%1 00:00:00.000").arg(r % 28 + 1, 2, 10, QLatin1Char('0'))); break;
            case ColumnKind::Bytes: w.addBytes(QByteArray(r % 5, char(r))); break;
            // Text and Memo columns both land here; every 17th row writes empty text, which is not
            // NULL.
            default: w.addText(r % 17 == 0 ? QString() : textOf(r, c)); break;
            }
        }
        w.endRow();
    }
    const auto p = w.finish();
    // encodedSize must agree with the length of the bytes that encoded() actually produces.
    EXPECT_EQ(p->encodedSize(), p->encoded().size());
    const auto q = DataPacket::decode(p->encoded());
    EXPECT_EQ(*q, *p);
    ASSERT_EQ(q->rowCount(), rows);
    // The same checks run on the writer's own packet and on the decoded copy.
    for (const auto& packet : {p, q}) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                ASSERT_EQ(packet->isNull(r, c), isNullCell(r, c)) << r << "," << c;
                if (isNullCell(r, c))
                    continue;
                switch (kinds[c]) {
                case ColumnKind::Integer: ASSERT_EQ(packet->integer(r, c), qint64(r) * 1000003 - c); break;
                case ColumnKind::Real: ASSERT_EQ(packet->real(r, c), r + c / 4.0); break;
                case ColumnKind::Boolean: ASSERT_EQ(packet->boolean(r, c), r % 2 == 1); break;
                // Only the fixed "2016-03-" prefix is compared for date cells.
                case ColumnKind::DateTime: ASSERT_EQ(packet->text(r, c).left(8), "2016-03-"); break;
                case ColumnKind::Bytes: ASSERT_EQ(packet->bytes(r, c), QByteArray(r % 5, char(r))); break;
                default: ASSERT_EQ(packet->text(r, c), r % 17 == 0 ? QString() : textOf(r, c)) << r << "," << c; break;
                }
            }
        }
    }
}

// A reply carrying a large packet is sent as runs (the packet's own bytes not
// copied); together they are exactly the frame encodeFrame makes.
TEST(Wire, FramePiecesMakeTheSameFrame)
{
    DataPacketWriter w;
    w.addColumn("name", ColumnKind::Text);
    w.addColumn("n", ColumnKind::Integer);
    for (int r = 0; r < 4000; ++r) {
        w.beginRow();
        w.addText(QStringLiteral("房间%1-abcdefghijklmnop").arg(r));
        r % 9 == 0 ? w.addNull() : w.addInt(r);
        w.endRow();
    }
    const auto big = w.finish();
    // The test needs the large packet to be at least 64 KiB.
    ASSERT_GE(big->encodedSize(), 64 * 1024);
    const Value small(everyKindPacket());
    // The three replies cover a large packet nested in "out" and followed by another key, the same
    // large packet twice with a small one between, and a small packet alone.
    for (const Value& reply : {Value::map({{"ok", true}, {"id", 7}, {"out", Value::map({{"1", Value(big)}})}, {"tail", "x"}}),
                               Value::map({{"ok", true}, {"a", Value(big)}, {"b", small}, {"c", Value(big)}}),
                               Value::map({{"ok", true}, {"p", small}})}) {
        const std::vector<QByteArray> runs = encodeFramePieces(FrameKind::Reply, reply);
        QByteArray joined;
        for (const QByteArray& r : runs)
            joined += r;
        EXPECT_EQ(joined, encodeFrame(FrameKind::Reply, reply)) << reply.debugText().toStdString();
        const FrameHeader h = decodeFrameHeader(joined);
        EXPECT_EQ(h.length, quint32(joined.size() - kFrameHeaderSize));
        EXPECT_EQ(decodePayload(joined.mid(kFrameHeaderSize)), reply);
    }
    // The packet's own bytes are the runs after the first, shared, not copied.
    const auto runs = encodeFramePieces(FrameKind::Reply, Value::map({{"p", Value(big)}}));
    const auto again = encodeFramePieces(FrameKind::Reply, Value::map({{"p", Value(big)}}));
    ASSERT_GE(runs.size(), 2u);
    ASSERT_EQ(runs.size(), again.size());
    qsizetype packetBytes = 0;
    for (size_t i = 1; i < runs.size(); ++i) {
        // Equal data pointers across two separate encodings show that these runs refer to the
        // packet's stored bytes rather than to new copies.
        EXPECT_EQ(runs[i].constData(), again[i].constData());
        packetBytes += runs[i].size();
    }
    EXPECT_EQ(packetBytes, big->encodedSize());
}

// A written packet spans many blocks (rows cross their ends, a cell larger
// than a block gets one of its own); its cells read back as written, from
// threads at once, and its bytes decode to the same packet.
TEST(DataPacket, WrittenInBlocksReadsBackEveryCell)
{
    // 3 << 20 is 3,145,728 characters, given to row 7000 as the single cell larger than a block.
    const QString huge(3 << 20, QLatin1Char('x'));
    DataPacketWriter w;
    w.addColumn("name", ColumnKind::Text);
    w.addColumn("n", ColumnKind::Integer);
    w.addColumn("ok", ColumnKind::Boolean);
    constexpr int kRows = 20000;
    for (int r = 0; r < kRows; ++r) {
        w.beginRow();
        w.addText(r == 7000 ? huge : QStringLiteral("房%1").arg(r));
        r % 9 == 0 ? w.addNull() : w.addInt(r);
        w.addBool(r % 2 == 0);
        w.endRow();
    }
    const auto p = w.finish();
    const auto check = [&](const DataPacket& q) {
        int wrong = 0;
        for (int r = 0; r < kRows; ++r) {
            wrong += q.text(r, 0) != (r == 7000 ? huge : QStringLiteral("房%1").arg(r));
            // += binds more loosely than ||, so each row adds at most 1 here, whether the NULL
            // flag is wrong or the integer is.
            wrong += q.isNull(r, 1) != (r % 9 == 0) || (r % 9 != 0 && q.integer(r, 1) != r);
            wrong += q.boolean(r, 2) != (r % 2 == 0);
        }
        return wrong;
    };
    std::vector<std::thread> readers;
    std::atomic<int> wrong{0};
    // Four readers scan the same packet at once; any cell that reads wrongly is added to the
    // shared atomic count.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] { wrong += check(*p); });
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(p->rowCount(), kRows);
    const auto q = DataPacket::decode(p->encoded());
    EXPECT_EQ(check(*q), 0);
    EXPECT_EQ(*q, *p);
}

TEST(DataPacket, NoRowsStillCarriesColumnsAndDuplicates)
{
    // Duplicate and case-variant column names are kept as given, even with no rows.
    const auto p = DataPacket::empty({{"id", ColumnKind::Integer, 0}, {"ID", ColumnKind::Text, 0}, {"id", ColumnKind::Real, 0}});
    const auto q = DataPacket::decode(p->encoded());
    EXPECT_EQ(q->rowCount(), 0);
    ASSERT_EQ(q->columnCount(), 3);
    EXPECT_EQ(q->column(1).name, "ID");
    // "Id" finds column 0, so the lookup ignores case and returns the first match.
    EXPECT_EQ(q->indexOf("Id"), 0);
}

TEST(DataPacket, MalformedPacketsAreRejected)
{
    const QByteArray good = everyKindPacket()->encoded();
    // Every prefix shorter than 200 bytes is tried, then every 997th length, which keeps the run
    // short on a large encoding.
    for (int n = 0; n < good.size(); n += (n < 200 ? 1 : 997))
        EXPECT_THROW(DataPacket::decode(good.left(n)), WireError) << n;
    EXPECT_THROW(DataPacket::decode(good + QByteArray(1, '\0')), WireError);

    QByteArray badKind = DataPacket::empty({{"a", ColumnKind::Integer, 0}})->encoded();
    // The byte at offset 15 (4+2+4+4+1) is overwritten with 'Q', which decode must not accept as a
    // column kind.
    badKind[4 + 2 + 4 + 4 + 1] = 'Q';
    EXPECT_THROW(DataPacket::decode(badKind), WireError);

    // Rows claimed without columns would cost nothing to claim and much to hold.
    QByteArray noCols("TVDP\x01\x00\x00\x00\x00\x00\xff\xff\xff\x7f", 14);
    EXPECT_THROW(DataPacket::decode(noCols), WireError);

    // A boolean byte other than 0/1.
    DataPacketWriter w;
    w.addColumn("b", ColumnKind::Boolean);
    w.beginRow();
    w.addBool(true);
    w.endRow();
    QByteArray b = w.finish()->encoded();
    // With one boolean column and one row, the test relies on the last byte being that cell's
    // value.
    b[b.size() - 1] = 7;
    EXPECT_THROW(DataPacket::decode(b), WireError);

    // A packet inside a payload that lies about its length.
    QByteArray payload = encodePayload(Value::map({{"p", Value(everyKindPacket())}}));
    // Dropping the last byte leaves the embedded packet shorter than its declared length.
    payload.chop(1);
    EXPECT_THROW(decodePayload(payload), WireError);
}

TEST(DataPacket, WriterRejectsMisuse)
{
    DataPacketWriter w;
    w.addColumn("n", ColumnKind::Integer);
    w.beginRow();
    // In an Integer column, both a text cell and a text Value are refused.
    EXPECT_THROW(w.addText("x"), WireError);    // wrong kind
    EXPECT_THROW(w.addValue(Value("12")), WireError);
    w.addInt(1);
    EXPECT_THROW(w.addInt(2), WireError);       // too many cells
    w.endRow();
    w.beginRow();
    EXPECT_THROW(w.endRow(), WireError);        // too few
}

// The whole blocks of a dropped packet are written again by the next large
// packet, never while anything still holds their bytes (a reply being sent),
// and are given back on request.
TEST(DataPacket, ABlockIsReusedOnlyOnceNothingHoldsIt)
{
    // Starting from an empty pool means that any spare bytes counted later come from this test.
    releaseSpareBuffers();
    auto list = [](const QString& tag) {
        DataPacketWriter w;
        w.addColumn("code", ColumnKind::Text);
        w.addColumn("n", ColumnKind::Integer);
        // 250,000 rows make each packet several megabytes, enough to fill whole blocks.
        for (int r = 0; r < 250000; ++r) {   // several megabytes: whole blocks
            w.beginRow();
            w.addText(tag + QString::number(r));
            w.addInt(r);
            w.endRow();
        }
        return w.finish();
    };
    auto first = list(QStringLiteral("甲"));
    QByteArray firstBytes;
    // firstBytes is the reference that the runs are compared against after the second packet has
    // been written.
    first->appendEncoded(firstBytes);
    std::vector<QByteArray> sending;   // the runs of a reply still going out
    // The runs keep the first packet's blocks alive after the packet itself is reset.
    first->appendRuns(sending);
    first.reset();
    EXPECT_EQ(spareBufferBytes(), 0);   // held by the runs

    auto second = list(QStringLiteral("乙"));
    QByteArray sent;
    for (const QByteArray& run : sending)
        sent += run;
    EXPECT_EQ(sent, firstBytes);   // the second packet wrote none of them
    sending.clear();

    QByteArray secondBytes;
    second->appendEncoded(secondBytes);
    // With nothing else holding its blocks, dropping the second packet returns them to the pool,
    // so the spare count becomes nonzero.
    second.reset();
    EXPECT_GT(spareBufferBytes(), 0);
    auto third = list(QStringLiteral("乙"));   // written into the second one's blocks
    // The third packet has the same contents as the second, so its bytes must match even though it
    // was written into reused blocks.
    EXPECT_EQ(third->encoded(), secondBytes);
    EXPECT_EQ(DataPacket::decode(third->encoded())->text(249999, 0), QStringLiteral("乙249999"));
    third.reset();
    // Releasing the pool must bring the spare count back to zero.
    releaseSpareBuffers();
    EXPECT_EQ(spareBufferBytes(), 0);
}
