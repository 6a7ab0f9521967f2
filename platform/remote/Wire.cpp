/*
 * Encodes and decodes the tagged values and 12-byte-header frames of the wire format. A value is
 * written as a one-byte tag and then little-endian fields; lists and maps carry a u32 count, and
 * texts and bytes a u32 length. encodeInto walks nested values recursively, checking the depth and
 * the running frame size as it goes. When given Pieces, it moves large data packets out as
 * separate runs so their bytes are shared instead of copied. Reader walks one buffer between two
 * positions and checks every length against what is left before it reads.
 */
#include "platform/remote/Wire.h"
#include "platform/remote/DataPacket.h"

#include <QHash>
#include <QStringList>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace tv::remote {

namespace wire_detail {
void putU16(QByteArray& o, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    o.append(b, 2);
}
void putU32(QByteArray& o, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    o.append(b, 4);
}
void putI64(QByteArray& o, qint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    o.append(b, 8);
}
// The double's bits are copied whole with memcpy, so the exact IEEE value travels and f64 in
// Reader restores it bit for bit.
void putF64(QByteArray& o, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    o.append(b, 8);
}
// A length above kMaxFrame throws before anything is appended, so the u32 length written next
// always fits and the output is left unchanged.
void putBytes(QByteArray& o, const char* data, qsizetype n)
{
    if (quint64(n) > kMaxFrame)
        throw WireError(packetTooLargeText());
    putU32(o, quint32(n));
    o.append(data, n);
}
// The length prefix is the UTF-8 byte count, not the character count: "汉" sends length 3.
void putText(QByteArray& o, const QString& s)
{
    const QByteArray u = s.toUtf8();
    putBytes(o, u.constData(), u.size());
}
} // namespace wire_detail

using namespace wire_detail;

namespace {
// A single static null lets operator[] and at return a reference for a missing entry without
// allocating; it lives for the whole program.
const Value& nullValue()
{
    static const Value n;
    return n;
}

// These numbers are the format itself: Reader::value decodes the same tags, and the other end of
// the connection must agree on them.
enum Tag : quint8 {
    TagNull = 0x00,
    TagFalse = 0x01,
    TagTrue = 0x02,
    TagInt = 0x03,
    TagReal = 0x04,
    TagText = 0x05,
    TagBytes = 0x06,
    TagList = 0x07,
    TagMap = 0x08,
    TagPacket = 0x09,
};

// Runs of a frame already complete, when large packets are sent as runs of
// their own instead of being copied into the frame.
struct Pieces {
    std::vector<QByteArray> runs;
    qsizetype bytes = 0;   // in runs
};

// Packets at least this large travel as their own run.
constexpr qsizetype kOwnRun = 64 * 1024;

// depth starts at 0 for the top value, so up to 65 levels encode and the 66th throws. pieces is
// null for a plain contiguous frame.
void encodeInto(QByteArray& out, const Value& v, int depth, Pieces* pieces = nullptr)
{
    if (depth > kMaxDepth)
        throw WireError(QStringLiteral("value nested too deeply"));
    switch (v.type()) {
    case Value::Type::Null: putU8(out, TagNull); break;
    case Value::Type::Bool: putU8(out, v.toBool() ? TagTrue : TagFalse); break;
    case Value::Type::Int: putU8(out, TagInt); putI64(out, v.toInt()); break;
    case Value::Type::Real: putU8(out, TagReal); putF64(out, v.toReal()); break;
    case Value::Type::Text: putU8(out, TagText); putText(out, v.toText()); break;
    case Value::Type::Bytes: {
        putU8(out, TagBytes);
        const QByteArray b = v.toBytes();
        putBytes(out, b.constData(), b.size());
        break;
    }
    case Value::Type::List:
        putU8(out, TagList);
        putU32(out, quint32(v.asList().size()));
        for (const Value& item : v.asList())
            encodeInto(out, item, depth + 1, pieces);
        break;
    case Value::Type::Map:
        putU8(out, TagMap);
        putU32(out, quint32(v.asMap().size()));
        for (const auto& [k, item] : v.asMap()) {
            putText(out, k);
            encodeInto(out, item, depth + 1, pieces);
        }
        break;
    case Value::Type::Packet: {
        putU8(out, TagPacket);
        const auto p = v.asPacket();
        if (quint64(p->encodedSize()) > kMaxFrame)
            throw WireError(packetTooLargeText());
        putU32(out, quint32(p->encodedSize()));
        // In the gathered form, the frame built so far is closed off as a run, the packet's own
        // runs follow it, and out starts empty. Example: 30 bytes in out and a 100000-byte packet
        // add 100030 to pieces->bytes.
        if (pieces && p->encodedSize() >= kOwnRun) {
            pieces->bytes += out.size() + p->encodedSize();
            pieces->runs.push_back(std::move(out));
            p->appendRuns(pieces->runs);   // shares the packet's bytes
            out = QByteArray();
        } else {
            p->appendEncoded(out);
        }
        break;
    }
    }
    // This runs after every value, so a huge list fails part-way instead of after building
    // everything. The limit adds kFrameHeaderSize because in encodeFrame out already holds the
    // 12-byte header.
    if (quint64(out.size() + (pieces ? pieces->bytes : 0)) > quint64(kMaxFrame) + kFrameHeaderSize)
        throw WireError(packetTooLargeText());
}

// Holds a reference to the buffer, so the buffer must outlive the Reader. Reads stop at end_, not
// at the buffer's size.
class Reader {
public:
    Reader(const QByteArray& buf, qsizetype pos, qsizetype end) : buf_(buf), p_(pos), end_(end) {}

    qsizetype pos() const { return p_; }
    bool atEnd() const { return p_ == end_; }
    void need(quint64 n) const
    {
        // The check compares against the bytes remaining as unsigned values, so a forged length
        // near 4 GiB cannot overflow p_ + n.
        if (n > quint64(end_ - p_))
            throw WireError(QStringLiteral("length runs past the end of the data"));
    }
    quint8 u8()
    {
        need(1);
        return quint8(buf_.constData()[p_++]);
    }
    quint32 u32()
    {
        need(4);
        const quint32 v = qFromLittleEndian<quint32>(buf_.constData() + p_);
        p_ += 4;
        return v;
    }
    qint64 i64()
    {
        need(8);
        const qint64 v = qFromLittleEndian<qint64>(buf_.constData() + p_);
        p_ += 8;
        return v;
    }
    double f64()
    {
        need(8);
        const quint64 bits = qFromLittleEndian<quint64>(buf_.constData() + p_);
        p_ += 8;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    QString text()
    {
        const quint32 n = u32();
        need(n);
        QString s = QString::fromUtf8(buf_.constData() + p_, qsizetype(n));
        p_ += n;
        return s;
    }
    QByteArray bytes()
    {
        const quint32 n = u32();
        need(n);
        QByteArray b(buf_.constData() + p_, qsizetype(n));
        p_ += n;
        return b;
    }

    Value value(int depth)
    {
        if (depth > kMaxDepth)
            throw WireError(QStringLiteral("value nested too deeply"));
        const quint8 tag = u8();
        switch (tag) {
        case TagNull: return Value();
        case TagFalse: return Value(false);
        case TagTrue: return Value(true);
        case TagInt: return Value(i64());
        case TagReal: return Value(f64());
        case TagText: return Value(text());
        case TagBytes: return Value(bytes());
        case TagList: {
            const quint32 n = u32();
            // Each element needs at least its tag byte, so a forged count of 4 billion with 10
            // bytes left is refused before reserve can allocate for it.
            need(n);   // every value takes at least one byte
            Value::List l;
            l.reserve(n);
            for (quint32 i = 0; i < n; ++i)
                l.push_back(value(depth + 1));
            return Value(std::move(l));
        }
        case TagMap: {
            const quint32 n = u32();
            // Each map entry needs at least 5 bytes: a 4-byte key length plus a 1-byte tag.
            need(quint64(n) * 5);   // key length + tag at least
            Value::Map m;
            m.reserve(n);
            // A repeated key: the last one holds. Hashed, so a hostile map of
            // millions of entries costs linear time.
            QHash<QString, qsizetype> seen;
            for (quint32 i = 0; i < n; ++i) {
                QString k = text();
                Value item = value(depth + 1);
                const auto it = seen.constFind(k);
                if (it != seen.constEnd()) {
                    // A repeated key overwrites the earlier value in place, keeping its first
                    // position: {a:1, b:2, a:3} decodes as [(a,3), (b,2)].
                    m[size_t(*it)].second = std::move(item);
                    continue;
                }
                seen.insert(k, qsizetype(m.size()));
                m.emplace_back(std::move(k), std::move(item));
            }
            return Value(std::move(m));
        }
        case TagPacket: {
            const quint32 n = u32();
            need(n);
            // The packet decodes from the same buffer at the current offset. p_ then moves past
            // the declared n bytes, whatever decode itself read.
            auto p = DataPacket::decode(buf_, p_, qsizetype(n));
            p_ += n;
            return Value(std::move(p));
        }
        default:
            throw WireError(QStringLiteral("unknown value tag %1").arg(tag));
        }
    }

private:
    const QByteArray& buf_;
    qsizetype p_;
    qsizetype end_;
};
} // namespace

// --- Value -----------------------------------------------------------------

bool Value::toBool() const
{
    // Text is true only for "true" in any case or exactly "1"; "yes" and " 1" are false. Null,
    // bytes, lists, maps and packets are false.
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Int: return std::get<qint64>(v_) != 0;
    case Type::Real: return std::get<double>(v_) != 0.0;
    case Type::Text: {
        const QString& s = std::get<QString>(v_);
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    default: return false;
    }
}

qint64 Value::toInt() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Int: return std::get<qint64>(v_);
    case Type::Real: {
        const double d = std::get<double>(v_);
        // A finite real is rounded with nearbyint in the current rounding mode (2.5 gives 2 under
        // the default); NaN and infinities give 0.
        return std::isfinite(d) ? qint64(std::nearbyint(d)) : 0;
    }
    // Surrounding spaces are ignored, but any other stray character makes toLongLong fail and give
    // 0: "12abc" gives 0.
    case Type::Text: return std::get<QString>(v_).trimmed().toLongLong();
    default: return 0;
    }
}

double Value::toReal() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
    case Type::Int: return double(std::get<qint64>(v_));
    case Type::Real: return std::get<double>(v_);
    case Type::Text: return std::get<QString>(v_).trimmed().toDouble();
    default: return 0.0;
    }
}

QString Value::toText() const
{
    switch (type()) {
    // Booleans come out capitalised, "True" and "False", so toBool reads them back as true and
    // false.
    case Type::Bool: return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int: return QString::number(std::get<qint64>(v_));
    // 15 significant digits in 'g' form: 0.1 gives "0.1", and 1e20 gives "1e+20".
    case Type::Real: return QString::number(std::get<double>(v_), 'g', 15);
    case Type::Text: return std::get<QString>(v_);
    case Type::Bytes: return QString::fromUtf8(std::get<QByteArray>(v_));
    default: return QString();
    }
}

QByteArray Value::toBytes() const
{
    switch (type()) {
    case Type::Bytes: return std::get<QByteArray>(v_);
    case Type::Text: return std::get<QString>(v_).toUtf8();
    default: return QByteArray();
    }
}

const Value::List& Value::asList() const
{
    if (!isList())
        throw WireError(QStringLiteral("a list was expected"));
    return std::get<List>(v_);
}
Value::List& Value::asList()
{
    if (!isList())
        throw WireError(QStringLiteral("a list was expected"));
    return std::get<List>(v_);
}
const Value::Map& Value::asMap() const
{
    if (!isMap())
        throw WireError(QStringLiteral("a map was expected"));
    return std::get<Map>(v_);
}
Value::Map& Value::asMap()
{
    if (!isMap())
        throw WireError(QStringLiteral("a map was expected"));
    return std::get<Map>(v_);
}
std::shared_ptr<const DataPacket> Value::asPacket() const
{
    if (!isPacket())
        throw WireError(QStringLiteral("a data packet was expected"));
    return std::get<std::shared_ptr<const DataPacket>>(v_);
}

bool Value::contains(const QString& key) const
{
    if (!isMap())
        return false;
    for (const auto& e : std::get<Map>(v_))
        if (e.first == key)
            return true;
    return false;
}

const Value& Value::operator[](const QString& key) const
{
    if (!isMap())
        return nullValue();
    for (const auto& e : std::get<Map>(v_))
        if (e.first == key)
            return e.second;
    return nullValue();
}

void Value::set(const QString& key, Value v)
{
    // Only a null is turned into a map; any other non-map kind makes asMap throw. The key search
    // is linear, which keeps entries in insertion order.
    if (isNull())
        v_ = Map{};
    Map& m = asMap();
    for (auto& e : m)
        if (e.first == key) {
            e.second = std::move(v);
            return;
        }
    m.emplace_back(key, std::move(v));
}

qsizetype Value::size() const
{
    if (isList())
        return qsizetype(std::get<List>(v_).size());
    if (isMap())
        return qsizetype(std::get<Map>(v_).size());
    return 0;
}

const Value& Value::at(qsizetype i) const
{
    // A negative index, one past the end or a non-list all give the shared null instead of
    // throwing.
    if (!isList() || i < 0 || i >= qsizetype(std::get<List>(v_).size()))
        return nullValue();
    return std::get<List>(v_)[size_t(i)];
}

void Value::append(Value v)
{
    // Only a null becomes a list; appending to any other non-list kind throws from asList.
    if (isNull())
        v_ = List{};
    asList().push_back(std::move(v));
}

bool Value::operator==(const Value& o) const
{
    if (type() != o.type())
        return false;
    // Packets are equal if they are the same object or compare equal by content. For every other
    // kind the variant comparison applies, so maps with the same entries in a different order are
    // unequal.
    if (isPacket()) {
        const auto a = asPacket(), b = o.asPacket();
        return a == b || (a && b && *a == *b);
    }
    return v_ == o.v_;
}

QString Value::debugText() const
{
    switch (type()) {
    case Type::Null: return QStringLiteral("null");
    case Type::Text: return QLatin1Char('"') + toText() + QLatin1Char('"');
    case Type::Bytes: return QStringLiteral("bytes(%1)").arg(toBytes().size());
    case Type::List: {
        QStringList parts;
        for (const Value& v : asList())
            parts << v.debugText();
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Type::Map: {
        QStringList parts;
        for (const auto& [k, v] : asMap())
            parts << k + QStringLiteral(": ") + v.debugText();
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case Type::Packet: {
        const auto p = asPacket();
        return QStringLiteral("packet(%1 columns, %2 rows)").arg(p->columnCount()).arg(p->rowCount());
    }
    default: return toText();
    }
}

// --- encoding / decoding ---------------------------------------------------

void encodeValue(QByteArray& out, const Value& v)
{
    encodeInto(out, v, 0);
}

// This check is needed again because the limit inside encodeInto allows 12 extra bytes meant for a
// header that this payload does not have.
QByteArray encodePayload(const Value& v)
{
    QByteArray out;
    encodeInto(out, v, 0);
    if (quint64(out.size()) > kMaxFrame)
        throw WireError(packetTooLargeText());
    return out;
}

QByteArray encodeFrame(FrameKind kind, const Value& payload)
{
    QByteArray out;
    out.reserve(64);
    // Header layout: the magic at 0, the version at 4, the kind at 6 and the payload length at 8,
    // 12 bytes in all. The length is filled in at offset 8 only after the payload size is known.
    out.append("TVRP", 4);
    putU16(out, kProtocolVersion);
    putU16(out, quint16(kind));
    putU32(out, 0);   // patched below
    encodeInto(out, payload, 0);
    const qsizetype n = out.size() - kFrameHeaderSize;
    if (quint64(n) > kMaxFrame)
        throw WireError(packetTooLargeText());
    qToLittleEndian(quint32(n), out.data() + 8);
    return out;
}

std::vector<QByteArray> encodeFramePieces(FrameKind kind, const Value& payload)
{
    Pieces pieces;
    QByteArray out;
    out.reserve(256);
    out.append("TVRP", 4);
    putU16(out, kProtocolVersion);
    putU16(out, quint16(kind));
    putU32(out, 0);   // patched below
    encodeInto(out, payload, 0, &pieces);
    // n counts the bytes already moved into runs plus what is left in out, minus the header. The
    // header sits at the start of whichever run was closed first.
    const qsizetype n = pieces.bytes + out.size() - kFrameHeaderSize;
    if (quint64(n) > kMaxFrame)
        throw WireError(packetTooLargeText());
    // out is empty when the payload ended with a large packet. Then nothing is pushed, and front()
    // is still the run that begins with the header.
    if (!out.isEmpty())
        pieces.runs.push_back(std::move(out));
    qToLittleEndian(quint32(n), pieces.runs.front().data() + 8);
    return std::move(pieces.runs);
}

// Only the 12 header bytes are checked here. The checks run in order, so bad magic is reported
// before a wrong version, kind or length.
FrameHeader decodeFrameHeader(const char* data, qsizetype size)
{
    if (size < kFrameHeaderSize)
        throw WireError(QStringLiteral("short frame header"));
    if (std::memcmp(data, "TVRP", 4) != 0)
        throw WireError(QStringLiteral("bad frame magic"));
    const quint16 version = qFromLittleEndian<quint16>(data + 4);
    if (version != kProtocolVersion)
        throw WireError(QStringLiteral("unsupported protocol version %1").arg(version));
    const quint16 kind = qFromLittleEndian<quint16>(data + 6);
    if (kind != quint16(FrameKind::Request) && kind != quint16(FrameKind::Reply))
        throw WireError(QStringLiteral("unknown frame kind %1").arg(kind));
    const quint32 length = qFromLittleEndian<quint32>(data + 8);
    if (length > kMaxFrame)
        throw WireError(QStringLiteral("frame too large"));
    return FrameHeader{FrameKind(kind), length};
}

Value decodePayload(const QByteArray& payload)
{
    // Checking the first tag refuses an empty payload, or a top value other than a map, before any
    // decoding is done.
    if (payload.isEmpty() || quint8(payload.at(0)) != TagMap)
        throw WireError(QStringLiteral("payload is not a map"));
    Value v = decodeValue(payload);
    return v;
}

Value decodeValue(const QByteArray& bytes)
{
    Reader r(bytes, 0, bytes.size());
    Value v = r.value(0);
    // The value must fill the buffer exactly; a valid value followed by even one stray byte is
    // refused.
    if (!r.atEnd())
        throw WireError(QStringLiteral("trailing bytes after the value"));
    return v;
}

} // namespace tv::remote
