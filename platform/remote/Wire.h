#pragma once
// The wire codec shared by the client and tenvoro-appserver: frames and tagged
// values (see appserver/PROTOCOL.md). Nothing else encodes or decodes these bytes.
//
// Typical use:
//   Value req = Value::map({{"op", "call"}, {"id", 2}, {"method", "FOnOpenData"},
//                           {"args", Value::list({sql, Value()})}});
//   QByteArray frame = encodeFrame(FrameKind::Request, req);
//   ...
//   FrameHeader h = decodeFrameHeader(first12Bytes);   // throws WireError
//   Value reply = decodePayload(payloadBytes);          // throws WireError
//   if (!reply["ok"].toBool()) throw RemoteError(reply["error"].toText());

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace tv::remote {

class DataPacket;

// Malformed bytes: wrong magic/version/kind, oversized frame, bad tag, a length
// running past the data, nesting too deep, trailing bytes.
class WireError : public std::runtime_error {
public:
    explicit WireError(const QString& what) : std::runtime_error(what.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

inline constexpr quint32 kMaxFrame = 64u * 1024u * 1024u;   // payload bytes
inline constexpr int kMaxDepth = 64;
inline constexpr int kFrameHeaderSize = 12;
inline constexpr quint16 kProtocolVersion = 1;

// What the operator reads when a request or reply would not fit in one frame.
inline QString packetTooLargeText() { return QStringLiteral("数据包太大，超出了一次传输的上限"); }

enum class FrameKind : quint16 { Request = 1, Reply = 2 };

// One tagged value. Lists and maps hold values by value; a data packet is
// shared (immutable once built), so copying a Value that carries a big packet
// is cheap.
class Value {
public:
    enum class Type : quint8 { Null = 0, Bool, Int, Real, Text, Bytes, List, Map, Packet };
    using List = std::vector<Value>;
    using Entry = std::pair<QString, Value>;
    using Map = std::vector<Entry>;   // keeps insertion order; keys unique

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(qint64(i)) {}
    Value(unsigned i) : v_(qint64(i)) {}
    Value(qint64 i) : v_(i) {}
    Value(long i) : v_(qint64(i)) {}
    Value(double d) : v_(d) {}
    Value(const QString& s) : v_(s) {}
    Value(const char* s) : v_(QString::fromUtf8(s)) {}
    Value(const char16_t* s) : v_(QString::fromUtf16(s)) {}
    Value(const QByteArray& b) : v_(b) {}
    Value(List l) : v_(std::move(l)) {}
    Value(Map m) : v_(std::move(m)) {}
    Value(std::shared_ptr<const DataPacket> p) : v_(std::move(p)) {}

    static Value list(std::initializer_list<Value> items) { return Value(List(items)); }
    static Value map(std::initializer_list<Entry> items) { return Value(Map(items)); }
    static Value emptyMap() { return Value(Map{}); }
    static Value emptyList() { return Value(List{}); }

    Type type() const { return Type(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isReal() const { return type() == Type::Real; }
    bool isText() const { return type() == Type::Text; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }
    bool isPacket() const { return type() == Type::Packet; }

    // Lenient readers: a value of another kind converts where it sensibly can
    // (int<->real, bool->int, number->text), otherwise the default.
    bool toBool() const;
    qint64 toInt() const;
    double toReal() const;
    QString toText() const;
    QByteArray toBytes() const;

    // Strict accessors (throw WireError on the wrong kind).
    const List& asList() const;
    List& asList();
    const Map& asMap() const;
    Map& asMap();
    std::shared_ptr<const DataPacket> asPacket() const;

    // Map helpers. operator[] on a missing key (or a non-map) gives a null value.
    bool contains(const QString& key) const;
    const Value& operator[](const QString& key) const;
    const Value& operator[](const char* key) const { return (*this)[QString::fromUtf8(key)]; }
    void set(const QString& key, Value v);   // turns a null into a map
    // List helpers.
    qsizetype size() const;   // list or map length, else 0
    const Value& at(qsizetype i) const;   // null when out of range
    void append(Value v);     // turns a null into a list

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    QString debugText() const;   // short, for messages and tests

private:
    std::variant<std::monostate, bool, qint64, double, QString, QByteArray, List, Map,
                 std::shared_ptr<const DataPacket>>
        v_;
};

// Frame header, already checked.
struct FrameHeader {
    FrameKind kind = FrameKind::Request;
    quint32 length = 0;
};

// Encoding. Throws WireError(packetTooLargeText()) above the maximum frame.
void encodeValue(QByteArray& out, const Value& v);
QByteArray encodePayload(const Value& v);
QByteArray encodeFrame(FrameKind kind, const Value& payload);
// The same frame as byte runs to send in order (a gathered write): a large data
// packet is a run of its own that shares the packet's bytes instead of being
// copied into the frame.
std::vector<QByteArray> encodeFramePieces(FrameKind kind, const Value& payload);

// Decoding; every function throws WireError on malformed input.
FrameHeader decodeFrameHeader(const char* data, qsizetype size);
inline FrameHeader decodeFrameHeader(const QByteArray& b) { return decodeFrameHeader(b.constData(), b.size()); }
// The payload must be exactly one map. The returned value may share `payload`
// (data packets point into it rather than copying their texts).
Value decodePayload(const QByteArray& payload);
// Any single value filling the buffer exactly.
Value decodeValue(const QByteArray& bytes);

// Little-endian helpers used by the codec and the packet code.
namespace wire_detail {
inline void putU8(QByteArray& o, quint8 v) { o.append(char(v)); }
void putU16(QByteArray& o, quint16 v);
void putU32(QByteArray& o, quint32 v);
void putI64(QByteArray& o, qint64 v);
void putF64(QByteArray& o, double v);
void putText(QByteArray& o, const QString& s);   // u32 length + UTF-8
void putBytes(QByteArray& o, const char* data, qsizetype n);   // u32 length + bytes
} // namespace wire_detail

} // namespace tv::remote
