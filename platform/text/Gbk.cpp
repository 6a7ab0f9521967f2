/*
 * Converts between Qt strings and GBK bytes with iconv, putting '?' in place of each input unit
 * that cannot be converted. GBK byte counting, prefix cutting and two-byte code lookup are all
 * built on toGbk. Each conversion opens and closes its own iconv descriptor.
 */
#include "platform/text/Gbk.h"

#include <QList>
#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace tv::text {

namespace {
// iconv state is per descriptor; one per direction and call keeps it simple and thread-safe.
QByteArray convert(const char* to, const char* from, const QByteArray& in, char replacement, int unitSize)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    // Starts at four output bytes per input byte plus slack; E2BIG doubles the buffer later.
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        // A call that does not fail has consumed all remaining input, so the loop ends.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            const auto used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
            continue;
        }
        // EILSEQ / EINVAL: skip one unit of input and put the replacement.
        if (dstLeft < 4) {
            const auto used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
        }
        // For GBK input the length of the bad unit is unknown, so one byte is skipped; for UCS-4
        // input the whole four-byte character is.
        if (unitSize == 0) { // multi-byte source: skip one byte
            src += 1;
            srcLeft -= 1;
        } else {
            const size_t n = std::min(srcLeft, size_t(unitSize));
            src += n;
            srcLeft -= n;
        }
        *dst++ = replacement;
        --dstLeft;
    }
    // Flushes any pending shift state before the descriptor is closed.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    iconv_close(cd);
    out.resize(dst - out.data());
    return out;
}
} // namespace

QByteArray toGbk(const QString& s)
{
    if (s.isEmpty())
        return {};
    // From UCS-4 so an unmappable character is skipped as a whole.
    const QList<uint> ucs = s.toUcs4();
    QByteArray in(reinterpret_cast<const char*>(ucs.constData()), ucs.size() * 4);
    return convert("GBK", "UCS-4LE", in, '?', 4);
}

QString fromGbk(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray u8 = convert("UTF-8", "GBK", bytes, '?', 0);
    return QString::fromUtf8(u8);
}

int gbkLength(const QString& s) { return int(toGbk(s).size()); }

QString leftGbk(const QString& s, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    int bytes = 0;
    int i = 0;
    while (i < s.size()) {
        // A surrogate pair is measured together, so the cut never falls between its halves.
        const int step = (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        const int b = int(toGbk(s.mid(i, step)).size());
        if (bytes + b > maxBytes)
            break;
        bytes += b;
        i += step;
    }
    return s.left(i);
}

int gbkCode(QChar c)
{
    const QByteArray b = toGbk(QString(c));
    // ASCII gives one byte and an unmappable character gives the single '?', so both yield 0.
    if (b.size() != 2)
        return 0;
    return (uchar(b[0]) << 8) | uchar(b[1]);
}

bool isValidUtf8(const QByteArray& bytes)
{
    auto dec = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(dec(bytes));
    // Stateless decoding reports any malformed or truncated sequence as an error.
    return !dec.hasError();
}

} // namespace tv::text
