#pragma once
// Data packets: the result of a query as columns with kinds, then rows with a
// NULL bitmap (layout in appserver/PROTOCOL.md).
//
// The decoded form keeps the packet's own bytes and a 4-byte index per cell
// (where its bytes start), so decoding is one pass with no per-cell
// allocation, and a ClientDataSet shares the packet instead of copying its
// cells. Numbers are read from the bytes and texts made into QString on access.
//
// A written packet (the server's query results) keeps its bytes in the blocks
// it was written into and is sent from them as they stand: it is never grown
// by copying, and holds no cell index until a cell is first read.
//
// Building (server side, tests):
//   DataPacketWriter w;
//   w.addColumn("id", ColumnKind::Integer);
//   w.addColumn("name", ColumnKind::Text, 50);
//   w.beginRow(); w.addInt(1); w.addText(u"张三"_s); w.endRow();
//   std::shared_ptr<const DataPacket> p = w.finish();
//   Value v(p);   // a wire value of kind "data packet"

#include "platform/remote/Wire.h"

#include <QByteArrayView>
#include <QtEndian>
#include <QString>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace tv::remote {

enum class ColumnKind : char {
    Integer = 'I',
    Real = 'F',
    Boolean = 'B',
    Text = 'S',
    Memo = 'M',
    DateTime = 'D',
    Bytes = 'X',
};

bool isValidColumnKind(char k);
// Kinds whose cells are length-prefixed byte runs (texts, memos, dates, bytes).
inline bool isTextLike(ColumnKind k)
{
    return k == ColumnKind::Text || k == ColumnKind::Memo || k == ColumnKind::DateTime || k == ColumnKind::Bytes;
}

struct PacketColumn {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    quint32 size = 0;   // display width hint, 0 = unknown
};

class DataPacket {
public:
    DataPacket() = default;
    ~DataPacket();   // its large buffers go to the spares
    DataPacket(const DataPacket&) = delete;
    DataPacket& operator=(const DataPacket&) = delete;
    // Decodes `length` bytes of `buffer` starting at `offset`; the packet keeps
    // `buffer` (implicitly shared, not copied). Throws WireError when malformed.
    static std::shared_ptr<const DataPacket> decode(const QByteArray& buffer, qsizetype offset, qsizetype length);
    static std::shared_ptr<const DataPacket> decode(const QByteArray& bytes) { return decode(bytes, 0, bytes.size()); }
    // A packet with columns and no rows.
    static std::shared_ptr<const DataPacket> empty(std::vector<PacketColumn> columns);

    int columnCount() const { return int(columns_.size()); }
    int rowCount() const { return rows_; }
    const std::vector<PacketColumn>& columns() const { return columns_; }
    const PacketColumn& column(int c) const { return columns_[size_t(c)]; }
    // First column with that name, compared case-insensitively; -1 if none.
    int indexOf(const QString& name) const;

    bool isNull(int r, int c) const
    {
        indexed();
        const auto* bm = reinterpret_cast<const quint8*>(buf_.constData()) + rowOffsets_[size_t(r)];
        return (bm[c >> 3] >> (c & 7)) & 1;
    }
    // Typed reads. A NULL cell reads 0 / false / empty. No conversion between kinds
    // here (that is the dataset's business) except that numbers read as numbers.
    qint64 integer(int r, int c) const;
    double real(int r, int c) const;
    bool boolean(int r, int c) const { return !isNull(r, c) && at(r, c)[0] != 0; }
    QString text(int r, int c) const;                 // S, M, D (and X as Latin-1)
    QByteArrayView utf8(int r, int c) const;          // raw bytes of S/M/D/X, valid while the packet lives
    QByteArray bytes(int r, int c) const;             // X (or the UTF-8 of a text)
    Value value(int r, int c) const;                  // as a tagged value by the column's kind

    // The packet's encoded bytes (shares the buffer when the packet is the whole of it).
    QByteArray encoded() const;
    void appendEncoded(QByteArray& out) const;
    // The encoded bytes as runs to send in order, sharing the packet's own.
    void appendRuns(std::vector<QByteArray>& runs) const;
    qsizetype encodedSize() const { return len_; }
    // Bytes held: the buffer plus the cell index (for benchmarks).
    qsizetype memoryUsed() const;

    bool operator==(const DataPacket& o) const;

private:
    friend class DataPacketWriter;
    const char* at(int r, int c) const
    {
        indexed();
        return buf_.constData()
               + reinterpret_cast<const quint32*>(offs_.constData())[size_t(r) * columns_.size() + size_t(c)];
    }
    qint64 rawInt(int r, int c) const;
    double rawReal(int r, int c) const;
    // A written packet gets its bytes in one buffer and its cell index when a
    // cell is first read (once, also when threads share the packet).
    void indexed() const
    {
        if (Q_UNLIKELY(!indexed_.load(std::memory_order_acquire)))
            buildIndex();
    }
    void buildIndex() const;
    // Indexes the rows of buf_ from `pos` (after the column list) to `end`.
    void indexRows(qsizetype pos, qsizetype end) const;

    mutable QByteArray buf_;
    qsizetype base_ = 0;   // where the packet starts in buf_
    qsizetype len_ = 0;
    std::vector<PacketColumn> columns_;
    qsizetype rowsStart_ = 0;   // where the first row starts, from base_
    int rows_ = 0;
    mutable std::vector<QByteArray> blocks_;   // a written packet's bytes, in order, until a cell is read
    mutable std::vector<quint32> rowOffsets_;   // absolute offset of each row's NULL bitmap in buf_
    // Row-major quint32s: where each cell's bytes start in buf_ (0 for NULL).
    mutable QByteArray offs_;
    mutable std::atomic<bool> indexed_{false};
    mutable std::mutex indexMutex_;
};

// Large buffers of dropped packets (a written packet's whole blocks, a
// received list's buffer and cell index) are kept for the next ones, so a
// list is written or read into memory already in use, not into fresh pages.
// `n` uninitialized bytes: a large buffer is a spare of about that size where
// there is one. A received frame is read into one.
QByteArray spareOrNewBuffer(qsizetype n);
// Gives the spares back to the heap, as a server does when quiet.
void releaseSpareBuffers();
qsizetype spareBufferBytes();

// Streams a packet row by row; every row gets exactly one add* per column.
// Values are encoded by the column's kind (addValue converts; a value that does
// not fit raises WireError).
class DataPacketWriter {
public:
    DataPacketWriter();
    void addColumn(const QString& name, ColumnKind kind, quint32 size = 0);

    void beginRow();
    // The cell adders are inline: a 10,000-row list is a million cells.
    void addNull()
    {
        if (Q_UNLIKELY(col_ < 0 || col_ >= ncols_))
            tooManyCells();
        bitmap_[col_ >> 3] |= char(1 << (col_ & 7));
        ++col_;
    }
    void addInt(qint64 v)
    {
        if (Q_UNLIKELY(!fits(ColumnKind::Integer)))
            return addIntSlow(v);
        ++col_;
        qToLittleEndian(v, room(8));
    }
    void addReal(double v)
    {
        if (Q_UNLIKELY(!fits(ColumnKind::Real)))
            wrongKind(ColumnKind::Real, false);
        ++col_;
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian(bits, room(8));
    }
    void addBool(bool v)
    {
        if (Q_UNLIKELY(!fits(ColumnKind::Boolean)))
            wrongKind(ColumnKind::Boolean, false);
        ++col_;
        *room(1) = v ? 1 : 0;
    }
    void addUtf8(QByteArrayView utf8)   // S/M/D/X from raw bytes
    {
        if (Q_UNLIKELY(col_ < 0 || col_ >= ncols_ || !isTextLike(ColumnKind(kinds_[size_t(col_)]))))
            wrongKind(ColumnKind::Text, true);
        if (Q_UNLIKELY(quint64(utf8.size()) > kMaxFrame))
            tooLarge();
        ++col_;
        char* p = room(4 + utf8.size());
        qToLittleEndian(quint32(utf8.size()), p);
        if (!utf8.isEmpty())
            std::memcpy(p + 4, utf8.data(), size_t(utf8.size()));
        if (Q_UNLIKELY(quint64(p_->len_) > kMaxFrame))
            tooLarge();
    }
    void addText(const QString& s);
    void addBytes(const QByteArray& b);
    void addValue(const Value& v);
    void endRow();

    int columnCount() const { return int(p_->columns_.size()); }
    ColumnKind kindAt(int c) const { return p_->columns_[size_t(c)].kind; }
    int rowCount() const { return p_->rows_; }
    int currentColumn() const { return col_; }

    std::shared_ptr<const DataPacket> finish();

private:
    void startRows();
    bool fits(ColumnKind k) const { return col_ >= 0 && col_ < ncols_ && kinds_[size_t(col_)] == char(k); }
    // `n` bytes at the write position (advanced past them).
    char* room(qsizetype n)
    {
        if (Q_UNLIKELY(end_ - w_ < n))
            nextBlock(n);
        char* p = w_;
        w_ += n;
        p_->len_ += n;
        return p;
    }
    // Closes the block being written and starts one with room for `n` bytes.
    void nextBlock(qsizetype n);
    void closeBlock();
    void addIntSlow(qint64 v);
    [[noreturn]] void tooManyCells() const;
    [[noreturn]] void wrongKind(ColumnKind expected, bool textLike) const;
    [[noreturn]] static void tooLarge();
    void checkSize();

    // While rows are written, the packet's len_ is the bytes written so far:
    // the closed blocks, then block_ up to w_ (end_ is the end of its room).
    // A block is never grown, so no byte is copied once written.
    std::shared_ptr<DataPacket> p_;
    QByteArray block_;
    char* w_ = nullptr;
    char* end_ = nullptr;
    qsizetype nextBlockSize_ = 0;
    char* bitmap_ = nullptr;   // the current row's NULL bitmap
    std::vector<char> kinds_;
    int ncols_ = 0;
    qsizetype rowCountPos_ = -1;
    int col_ = -1;   // -1 = outside a row
    bool finished_ = false;
};

} // namespace tv::remote
