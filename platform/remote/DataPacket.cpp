/*
 * Implements a little-endian binary table packet: a "TVDP" header with version 1 and the column
 * list, a row count, and then for each row a null bitmap followed by its non-null cells. decode
 * checks a received buffer from end to end and indexes it at once. DataPacketWriter instead fills
 * a chain of blocks that finish hands over unindexed; buildIndex later joins them into one buffer
 * under a mutex and indexes that. indexRows stores the position of each cell in offs_ and uses 0
 * for a null cell. Large buffers freed by packets go to a process-wide SpareBlocks pool, which
 * spareOrNewBuffer and the writer draw from.
 */
#include "platform/remote/DataPacket.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace tv::remote {

using namespace wire_detail;

// These are the seven kind letters accepted on the wire. decode refuses any other byte, so later
// switches can rely on one of these.
bool isValidColumnKind(char k)
{
    switch (k) {
    case 'I': case 'F': case 'B': case 'S': case 'M': case 'D': case 'X': return true;
    default: return false;
    }
}

namespace {
// The writer's first block is at least this large and the sizes double up to kLargestBlock; only
// buffers of kLargestBlock or more are pooled.
constexpr qsizetype kFirstBlock = 4 << 10;   // most results are a few rows
constexpr qsizetype kLargestBlock = 1 << 20;

// Large buffers of dropped packets (whole blocks of written packets, the
// buffers received lists were read into, their cell indexes), ready for the
// next ones. Fresh pages cost a fault each when first written, which for a
// list of several megabytes is a good part of writing or reading it; the
// spares are bounded and go back to the heap when the server is quiet.
class SpareBlocks {
public:
    static SpareBlocks& instance()
    {
        static SpareBlocks* pool = new SpareBlocks;   // outlives every packet
        return *pool;
    }
    // A spare whose room is between `atLeast` and `atMost` bytes, else a null array.
    QByteArray take(qsizetype atLeast, qsizetype atMost)
    {
        std::lock_guard lock(mutex_);
        for (size_t i = spares_.size(); i-- > 0;) {
            const qsizetype room = spares_[i].capacity();
            if (room < atLeast || room > atMost)
                continue;
            QByteArray b = std::move(spares_[i]);
            spares_.erase(spares_.begin() + qsizetype(i));
            bytes_ -= room;
            return b;
        }
        return QByteArray();
    }
    // Keeps `b` when it is large, nothing else holds it and there is room.
    void give(QByteArray& b)
    {
        const qsizetype room = b.capacity();
        // Buffers under 1 MiB are not kept. A buffer that is not detached is still shared with
        // another holder, so it cannot be reused.
        if (room < kLargestBlock || !b.isDetached())
            return;
        std::lock_guard lock(mutex_);
        // The pool holds at most 96 MiB of capacity in total; beyond that the buffer is simply
        // freed by its owner.
        if (bytes_ + room > kMostBytes)
            return;
        bytes_ += room;
        spares_.push_back(std::move(b));
    }
    void release()
    {
        // The spares are swapped into a local vector declared before the lock, so they are freed
        // after the mutex is released, not while it is held.
        std::vector<QByteArray> gone;
        std::lock_guard lock(mutex_);
        gone.swap(spares_);
        bytes_ = 0;
    }
    qsizetype bytes()
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    static constexpr qsizetype kMostBytes = qsizetype(96) << 20;
    std::mutex mutex_;
    std::vector<QByteArray> spares_;
    qsizetype bytes_ = 0;
};

[[noreturn]] void malformed(const char* why)
{
    throw WireError(QStringLiteral("malformed data packet: %1").arg(QLatin1String(why)));
}
} // namespace

QByteArray spareOrNewBuffer(qsizetype n)
{
    // Only requests of 1 MiB or more use the pool, and a spare may be at most twice the request.
    // Example: n = 1.5 MiB accepts a spare with 1.5 to 3 MiB capacity. Either way the bytes are
    // not initialized.
    QByteArray b = n >= kLargestBlock ? SpareBlocks::instance().take(n, 2 * n) : QByteArray();
    if (b.isNull())
        return QByteArray(n, Qt::Uninitialized);
    b.resize(n);
    return b;
}

void releaseSpareBuffers()
{
    SpareBlocks::instance().release();
}

qsizetype spareBufferBytes()
{
    return SpareBlocks::instance().bytes();
}

DataPacket::~DataPacket()
{
    // A written packet's buf_ is null while it still has blocks. A decoded packet's buf_ is the
    // received buffer, and give keeps it only if nothing else holds it.
    if (blocks_.empty() && !buf_.isNull())
        SpareBlocks::instance().give(buf_);
    for (QByteArray& b : blocks_)
        SpareBlocks::instance().give(b);
    SpareBlocks::instance().give(offs_);
}

std::shared_ptr<const DataPacket> DataPacket::decode(const QByteArray& buffer, qsizetype offset, qsizetype length)
{
    // offset and length select the packet inside buffer. The packet shares the whole buffer as a
    // QByteArray instead of copying its window.
    if (offset < 0 || length < 0 || offset + length > buffer.size())
        malformed("length runs past the end of the data");
    // Cell and row positions are stored as 32-bit offsets into the buffer, so the whole buffer
    // must fit in 32 bits.
    if (quint64(buffer.size()) > 0xFFFFFFF0u)
        malformed("too large");
    auto p = std::make_shared<DataPacket>();
    p->buf_ = buffer;
    p->base_ = offset;
    p->len_ = length;

    const char* const data = buffer.constData();
    qsizetype pos = offset;
    const qsizetype end = offset + length;
    // need throws before any read past end. It compares in 64 bits so that huge counts cannot wrap
    // around.
    auto need = [&](quint64 n) {
        if (n > quint64(end - pos))
            malformed("length runs past the end of the data");
    };
    auto u32 = [&]() {
        need(4);
        const quint32 v = qFromLittleEndian<quint32>(data + pos);
        pos += 4;
        return v;
    };

    need(6);
    if (std::memcmp(data + pos, "TVDP", 4) != 0)
        malformed("bad magic");
    if (qFromLittleEndian<quint16>(data + pos + 4) != 1)
        malformed("unsupported version");
    pos += 6;

    const quint32 c = u32();
    // Each column takes at least 9 bytes (name length, kind, size), so an impossible column count
    // is refused before reserve allocates for it.
    need(quint64(c) * 9);   // name length + kind + size, at least
    p->columns_.reserve(c);
    for (quint32 j = 0; j < c; ++j) {
        const quint32 n = u32();
        need(n);
        PacketColumn col;
        col.name = QString::fromUtf8(data + pos, qsizetype(n));
        pos += n;
        need(1);
        const char k = data[pos++];
        if (!isValidColumnKind(k))
            malformed("unknown column kind");
        col.kind = ColumnKind(k);
        col.size = u32();
        p->columns_.push_back(std::move(col));
    }

    const quint32 r = u32();
    const qsizetype bitmapBytes = (qsizetype(c) + 7) / 8;
    // With no columns the bitmap is 0 bytes, so the need check below could not limit the row
    // count; such rows are refused.
    if (r > 0 && c == 0)
        malformed("rows without columns");
    // Every row holds at least its bitmap, which limits r to what the remaining bytes allow.
    // Example: 10 columns need 2 bitmap bytes per row.
    need(quint64(r) * quint64(bitmapBytes));
    if (quint64(r) > 0x7FFFFFFF)
        malformed("too many rows");
    p->rows_ = int(r);
    // rowsStart_ is relative to offset, which is why buildIndex adds base_ back.
    p->rowsStart_ = pos - offset;
    p->indexRows(pos, end);
    // This release store pairs with the acquire loads in appendRuns and appendEncoded, so a thread
    // that sees indexed_ true also sees the finished index.
    p->indexed_.store(true, std::memory_order_release);
    return p;
}

// Walks every row from pos to end. It fills rowOffsets_ with each row's bitmap position and offs_
// with r*c absolute cell positions in row-major order; a null cell gets 0, which no real cell can
// have because the header comes first. It also checks boolean bytes and requires the rows to end
// exactly at end.
void DataPacket::indexRows(qsizetype pos, const qsizetype end) const
{
    const char* const data = buf_.constData();
    auto need = [&](quint64 n) {
        if (n > quint64(end - pos))
            malformed("length runs past the end of the data");
    };
    const size_t c = columns_.size();
    const qsizetype bitmapBytes = qsizetype(c + 7) / 8;
    const size_t r = size_t(rows_);
    rowOffsets_.resize(r);
    // Every entry is written below, so the index is not zeroed first.
    offs_ = spareOrNewBuffer(qsizetype(r * c * sizeof(quint32)));

    // Kinds in a flat array: the inner loop is the hot path of every list load.
    std::vector<char> kinds(c);
    for (size_t j = 0; j < c; ++j)
        kinds[j] = char(columns_[j].kind);

    quint32* off = reinterpret_cast<quint32*>(offs_.data());
    for (size_t i = 0; i < r; ++i) {
        need(quint64(bitmapBytes));
        rowOffsets_[i] = quint32(pos);
        const auto* bm = reinterpret_cast<const quint8*>(data + pos);
        pos += bitmapBytes;
        for (size_t j = 0; j < c; ++j, ++off) {
            // A set bit means null: column j uses bit j&7 of byte j>>3, so column 10 is bit 2 of
            // byte 1.
            if ((bm[j >> 3] >> (j & 7)) & 1) {
                *off = 0;
                continue;
            }
            *off = quint32(pos);
            switch (kinds[j]) {
            case 'I':
            case 'F':
                need(8);
                pos += 8;
                break;
            case 'B': {
                need(1);
                if (quint8(data[pos++]) > 1)
                    malformed("boolean cell is not 0 or 1");
                break;
            }
            // A text-like cell is a 32-bit little-endian length followed by that many bytes.
            default: {   // S M D X
                need(4);
                const quint32 n = qFromLittleEndian<quint32>(data + pos);
                pos += 4;
                need(n);
                pos += n;
                break;
            }
            }
        }
    }
    if (pos != end)
        malformed("trailing bytes");
}

void DataPacket::buildIndex() const
{
    // Callers may race into this method; the lock lets only one of them join the blocks and build
    // the index. Inside the lock a relaxed load is enough.
    std::lock_guard lock(indexMutex_);
    if (indexed_.load(std::memory_order_relaxed))
        return;
    if (!blocks_.empty()) {
        // One buffer of the packet's size, filled once.
        QByteArray all = spareOrNewBuffer(len_);
        char* to = all.data();
        // Each block is copied in order and then offered to the pool. Afterwards buf_ holds the
        // whole packet from offset 0.
        for (QByteArray& b : blocks_) {
            std::memcpy(to, b.constData(), size_t(b.size()));
            to += b.size();
            SpareBlocks::instance().give(b);
        }
        buf_ = std::move(all);
        blocks_.clear();
    }
    // For a written packet base_ is 0, and rowsStart_ is the byte after the row count, as set by
    // finish.
    indexRows(base_ + rowsStart_, base_ + len_);
    indexed_.store(true, std::memory_order_release);
}

std::shared_ptr<const DataPacket> DataPacket::empty(std::vector<PacketColumn> columns)
{
    // The result has the given columns and no rows: finish writes the header and a row count of 0.
    DataPacketWriter w;
    for (const auto& c : columns)
        w.addColumn(c.name, c.kind, c.size);
    return w.finish();
}

int DataPacket::indexOf(const QString& name) const
{
    // Names are compared ignoring case, the first match wins, and -1 means there is no such
    // column.
    for (size_t j = 0; j < columns_.size(); ++j)
        if (columns_[j].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(j);
    return -1;
}

qint64 DataPacket::rawInt(int r, int c) const
{
    return qFromLittleEndian<qint64>(at(r, c));
}

double DataPacket::rawReal(int r, int c) const
{
    // The eight bytes are the bits of an IEEE double; memcpy reinterprets them without breaking
    // aliasing rules.
    const quint64 bits = qFromLittleEndian<quint64>(at(r, c));
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

qint64 DataPacket::integer(int r, int c) const
{
    if (isNull(r, c))
        return 0;
    switch (columns_[size_t(c)].kind) {
    case ColumnKind::Integer: return rawInt(r, c);
    case ColumnKind::Boolean: return at(r, c)[0] != 0;
    case ColumnKind::Real: {
        const double d = rawReal(r, c);
        // std::nearbyint uses the current rounding mode, which by default rounds halves to even,
        // so 2.5 gives 2 and 3.5 gives 4. NaN and the infinities give 0.
        return std::isfinite(d) ? qint64(std::nearbyint(d)) : 0;
    }
    // Text cells are trimmed and then parsed; text that is not a whole number gives 0, as a null
    // cell does.
    default: return text(r, c).trimmed().toLongLong();
    }
}

double DataPacket::real(int r, int c) const
{
    if (isNull(r, c))
        return 0;
    switch (columns_[size_t(c)].kind) {
    case ColumnKind::Real: return rawReal(r, c);
    case ColumnKind::Integer: return double(rawInt(r, c));
    case ColumnKind::Boolean: return at(r, c)[0] != 0 ? 1.0 : 0.0;
    default: return text(r, c).trimmed().toDouble();
    }
}

QByteArrayView DataPacket::utf8(int r, int c) const
{
    if (!isTextLike(columns_[size_t(c)].kind) || isNull(r, c))
        return {};
    const char* p = at(r, c);
    // The cell is a 4-byte length followed by the bytes. The view points into the packet's buffer
    // and copies nothing.
    return QByteArrayView(p + 4, qsizetype(qFromLittleEndian<quint32>(p)));
}

QString DataPacket::text(int r, int c) const
{
    if (isNull(r, c))
        return QString();
    switch (columns_[size_t(c)].kind) {
    case ColumnKind::Integer: return QString::number(rawInt(r, c));
    // Up to 15 significant digits, so 0.1 prints as 0.1 and not as its full binary expansion.
    case ColumnKind::Real: return QString::number(rawReal(r, c), 'g', 15);
    case ColumnKind::Boolean: return at(r, c)[0] != 0 ? QStringLiteral("True") : QStringLiteral("False");
    default: {
        const QByteArrayView v = utf8(r, c);
        return QString::fromUtf8(v.data(), v.size());
    }
    }
}

QByteArray DataPacket::bytes(int r, int c) const
{
    const QByteArrayView v = utf8(r, c);
    return QByteArray(v.data(), v.size());
}

Value DataPacket::value(int r, int c) const
{
    if (isNull(r, c))
        return Value();
    switch (columns_[size_t(c)].kind) {
    case ColumnKind::Integer: return Value(rawInt(r, c));
    case ColumnKind::Real: return Value(rawReal(r, c));
    case ColumnKind::Boolean: return Value(at(r, c)[0] != 0);
    // A Bytes column gives a byte array; the other text-like kinds give a decoded string.
    case ColumnKind::Bytes: return Value(bytes(r, c));
    default: return Value(text(r, c));
    }
}

QByteArray DataPacket::encoded() const
{
    indexed();
    // When the packet covers its whole buffer, the buffer itself is returned as a shared
    // QByteArray; otherwise the packet's window is copied.
    if (base_ == 0 && len_ == buf_.size())
        return buf_;
    return QByteArray(buf_.constData() + base_, len_);
}

void DataPacket::appendRuns(std::vector<QByteArray>& runs) const
{
    // Until it is indexed, a written packet still holds its blocks, and the lock stops buildIndex
    // from joining them while they are read here. Once indexed_ is true, buf_ no longer changes
    // and no lock is needed.
    if (!indexed_.load(std::memory_order_acquire)) {
        std::lock_guard lock(indexMutex_);
        if (!blocks_.empty()) {
            runs.insert(runs.end(), blocks_.begin(), blocks_.end());   // shared, not copied
            return;
        }
    }
    runs.push_back(encoded());
}

void DataPacket::appendEncoded(QByteArray& out) const
{
    if (!indexed_.load(std::memory_order_acquire)) {
        std::lock_guard lock(indexMutex_);
        if (!blocks_.empty()) {
            out.reserve(out.size() + len_);
            for (const QByteArray& b : blocks_)
                out.append(b);
            return;
        }
    }
    out.append(buf_.constData() + base_, len_);
}

qsizetype DataPacket::memoryUsed() const
{
    // Capacities are counted rather than sizes, so unused room in the buffers and vectors is
    // included.
    qsizetype blocks = 0;
    {
        std::lock_guard lock(indexMutex_);
        for (const QByteArray& b : blocks_)
            blocks += b.capacity();
    }
    return buf_.capacity() + blocks + offs_.capacity() + qsizetype(rowOffsets_.capacity() * 4)
           + qsizetype(columns_.capacity() * sizeof(PacketColumn));
}

bool DataPacket::operator==(const DataPacket& o) const
{
    indexed();
    o.indexed();
    // Packets are equal when their encoded bytes match, so column names and kinds count as well as
    // the cells.
    return len_ == o.len_ && std::memcmp(buf_.constData() + base_, o.buf_.constData() + o.base_, size_t(len_)) == 0;
}

// --- writer ----------------------------------------------------------------
//
// While rows are written, the bytes go into blocks that are never grown: when
// one is full the next is started (each twice the last, up to 1 MiB), so a
// cell costs a bounds check and a few stores, no written byte is ever copied,
// and a result holds about its own size. finish() hands the blocks to the
// packet (one small block becomes its buffer, cut to its bytes).

DataPacketWriter::DataPacketWriter() : p_(std::make_shared<DataPacket>()) {}

void DataPacketWriter::addColumn(const QString& name, ColumnKind kind, quint32 size)
{
    // The columns are fixed once startRows has written the header.
    if (rowCountPos_ >= 0 || finished_)
        throw WireError(QStringLiteral("columns must be added before the rows"));
    p_->columns_.push_back(PacketColumn{name, kind, size});
    kinds_.push_back(char(kind));
    ncols_ = int(kinds_.size());
}

void DataPacketWriter::closeBlock()
{
    if (!w_)
        return;
    // Shrinking the size keeps the allocation, so no written byte moves.
    block_.resize(w_ - block_.constData());   // keeps its memory: nothing is copied
    p_->blocks_.push_back(std::move(block_));
    block_ = QByteArray();
    w_ = end_ = nullptr;
}

void DataPacketWriter::nextBlock(qsizetype n)
{
    closeBlock();
    // n is the room the next write needs, and a block is never smaller than that. Example: after a
    // 4 KiB first block, the sizes go 8, 16, ... up to 1024 KiB.
    const qsizetype size = std::max(n, nextBlockSize_);
    nextBlockSize_ = std::min(2 * nextBlockSize_, kLargestBlock);
    // A result past its first blocks is a list: it goes on in whole blocks
    // already in use where there are any.
    QByteArray spare;
    // From 128 KiB on, a pooled 1 MiB block is tried unless the write needs more than 1 MiB. Once
    // a pooled block is used, every later block is 1 MiB.
    if (size >= kLargestBlock / 8 && n <= kLargestBlock)
        spare = SpareBlocks::instance().take(kLargestBlock, kLargestBlock);
    if (!spare.isNull()) {
        block_ = std::move(spare);
        block_.resize(kLargestBlock);
        nextBlockSize_ = kLargestBlock;
    } else {
        block_ = QByteArray(size, Qt::Uninitialized);
    }
    w_ = block_.data();
    end_ = w_ + block_.size();
}

void DataPacketWriter::startRows()
{
    // This runs once, from the first beginRow or from finish; later calls return at once.
    if (rowCountPos_ >= 0)
        return;
    QByteArray o;
    o.append("TVDP", 4);
    putU16(o, 1);
    putU32(o, quint32(p_->columns_.size()));
    for (const auto& c : p_->columns_) {
        putText(o, c.name);
        putU8(o, quint8(c.kind));
        putU32(o, c.size);
    }
    // The row count is written as 0 here and patched by finish, because the rows have not been
    // counted yet.
    rowCountPos_ = o.size();
    putU32(o, 0);
    const qsizetype used = o.size();
    // The first block is at least 4 KiB and at least twice the header, so the first rows fit in it
    // next to the header.
    o.resize(std::max(kFirstBlock, 2 * used));
    block_ = std::move(o);
    w_ = block_.data() + used;
    end_ = block_.data() + block_.size();
    nextBlockSize_ = std::min(2 * block_.size(), kLargestBlock);
    // len_ counts the written bytes from the header on; checkSize compares it with kMaxFrame.
    p_->len_ = used;
}

void DataPacketWriter::beginRow()
{
    if (finished_ || col_ >= 0)
        throw WireError(QStringLiteral("beginRow out of order"));
    if (p_->columns_.empty())
        throw WireError(QStringLiteral("a packet row needs columns"));
    startRows();
    const qsizetype n = qsizetype((p_->columns_.size() + 7) / 8);
    bitmap_ = room(n);
    // The bitmap starts all zero, meaning every cell is non-null, before the row's cells are
    // added.
    std::memset(bitmap_, 0, size_t(n));
    col_ = 0;
}

void DataPacketWriter::tooManyCells() const
{
    throw WireError(QStringLiteral("packet row has too many cells"));
}

void DataPacketWriter::wrongKind(ColumnKind expected, bool textLike) const
{
    // A cell past the last column is reported as too many cells, not as a kind mismatch.
    if (col_ < 0 || col_ >= columnCount())
        tooManyCells();
    const ColumnKind k = kindAt(col_);
    // When the kinds differ, the message names the column's kind letter; otherwise the general
    // message is used.
    if (textLike ? !isTextLike(k) : k != expected)
        throw WireError(QStringLiteral("value does not fit column %1 of kind %2")
                            .arg(p_->columns_[size_t(col_)].name)
                            .arg(QLatin1Char(char(k))));
    throw WireError(QStringLiteral("value does not fit column %1").arg(p_->columns_[size_t(col_)].name));
}

void DataPacketWriter::tooLarge()
{
    throw WireError(packetTooLargeText());
}

void DataPacketWriter::checkSize()
{
    if (quint64(p_->len_) > kMaxFrame)
        tooLarge();
}

void DataPacketWriter::addIntSlow(qint64 v)
{
    // An integer into a real column is stored as a real.
    if (col_ >= 0 && col_ < columnCount() && kindAt(col_) == ColumnKind::Real)
        return addReal(double(v));
    wrongKind(ColumnKind::Integer, false);
}

void DataPacketWriter::addText(const QString& s)
{
    addUtf8(s.toUtf8());
}

void DataPacketWriter::addBytes(const QByteArray& b)
{
    addUtf8(QByteArrayView(b));
}

void DataPacketWriter::addValue(const Value& v)
{
    if (col_ < 0 || col_ >= columnCount())
        throw WireError(QStringLiteral("packet row has too many cells"));
    // A null fits a column of any kind.
    if (v.isNull())
        return addNull();
    // Integer columns accept anything except text, bytes, lists, maps and packets. Real columns
    // take ints, reals and bools; boolean columns take ints and bools; bytes columns take bytes
    // and text. Other text-like columns take anything except lists, maps and packets, stored as
    // text.
    switch (kindAt(col_)) {
    case ColumnKind::Integer:
        if (v.isText() || v.isBytes() || v.isList() || v.isMap() || v.isPacket())
            break;
        return addInt(v.toInt());
    case ColumnKind::Real:
        if (!(v.isInt() || v.isReal() || v.isBool()))
            break;
        return addReal(v.toReal());
    case ColumnKind::Boolean:
        if (!(v.isInt() || v.isBool()))
            break;
        return addBool(v.toBool());
    case ColumnKind::Bytes:
        if (!(v.isBytes() || v.isText()))
            break;
        return addBytes(v.toBytes());
    default:
        if (v.isList() || v.isMap() || v.isPacket())
            break;
        return addText(v.toText());
    }
    throw WireError(QStringLiteral("value %1 does not fit column %2")
                        .arg(v.debugText(), p_->columns_[size_t(col_)].name));
}

void DataPacketWriter::endRow()
{
    // Each row must have exactly one cell per column.
    if (col_ != columnCount())
        throw WireError(QStringLiteral("packet row has %1 cells for %2 columns").arg(col_).arg(columnCount()));
    col_ = -1;
    ++p_->rows_;
}

std::shared_ptr<const DataPacket> DataPacketWriter::finish()
{
    if (finished_ || col_ >= 0)
        throw WireError(QStringLiteral("finish out of order"));
    // A writer that received no rows still gets its header here.
    startRows();
    checkSize();
    closeBlock();
    std::vector<QByteArray>& blocks = p_->blocks_;
    // The row count slot is in the first block, at the position startRows recorded.
    qToLittleEndian(quint32(p_->rows_), blocks.front().data() + rowCountPos_);
    blocks.back().squeeze();
    // A single block becomes buf_, so a small result needs no join. indexed_ stays false, and
    // buildIndex later indexes buf_ directly because blocks_ is empty.
    if (blocks.size() == 1) {
        p_->buf_ = std::move(blocks.front());
        blocks.clear();
    }
    p_->base_ = 0;
    // Rows start right after the 4-byte row count.
    p_->rowsStart_ = rowCountPos_ + 4;
    finished_ = true;
    return p_;
}

} // namespace tv::remote
