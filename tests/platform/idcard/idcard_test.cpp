// The card-reader layer: decoding the card message, loading the library at use,
// and the reading procedure against the simulator library.
#include "platform/idcard/IdCard.h"
#include "platform/text/Gbk.h"
#include "tests/sim/idcard/IdCardSim.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QImage>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace tv::idcard;

namespace {

QByteArray slotBuffer()
{
    // kBufferSize is the length DecodeBaseMsg reads, and the zero fill ends every slot nothing is
    // placed in.
    return QByteArray(kBufferSize, '\0');
}

void place(QByteArray& b, int offset, const QString& text)
{
    // The GBK bytes overwrite exactly g.size() bytes at offset, so the buffer keeps its length as
    // long as they fit.
    const QByteArray g = tv::text::toGbk(text);
    b.replace(offset, g.size(), g);
}

// The simulator as the test sees it: the very instance the layer loads.
class Sim {
public:
    Sim()
    {
        // The same path with RTLD_LOCAL gives the already loaded instance when the layer opens it,
        // so settings made here are what the layer's calls see. A failed load throws with
        // dlerror's text.
        handle_ = dlopen(TVSIM_IDCARD_LIB, RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw std::runtime_error(dlerror());
        reset_ = reinterpret_cast<tvsim_idcard_reset_fn>(dlsym(handle_, "tvsim_idcard_reset"));
        set_ = reinterpret_cast<tvsim_idcard_set_fn>(dlsym(handle_, "tvsim_idcard_set"));
        log_ = reinterpret_cast<tvsim_idcard_log_fn>(dlsym(handle_, "tvsim_idcard_log"));
        // The reset is called at once so settings and log left by an earlier test do not carry
        // over.
        reset_();
    }
    // This drops only this handle's reference, and the library stays loaded while the layer still
    // holds its own.
    ~Sim() { dlclose(handle_); }
    void set(const char* k, const QString& v) { set_(k, v.toUtf8().constData()); }
    QString log() const { return QString::fromUtf8(log_()); }
    // A full set of card fields for the read tests, which compare against the name, id and birth
    // set here.
    void card()
    {
        set("name", QStringLiteral("张三"));
        set("sex", QStringLiteral("男"));
        set("nation", QStringLiteral("汉"));
        set("birth", QStringLiteral("19900507"));
        set("address", QStringLiteral("广东省深圳市南山区科技园1号"));
        set("id", QStringLiteral("440305199005070017"));
        set("issuer", QStringLiteral("深圳市公安局南山分局"));
    }

private:
    void* handle_ = nullptr;
    tvsim_idcard_reset_fn reset_ = nullptr;
    tvsim_idcard_set_fn set_ = nullptr;
    tvsim_idcard_log_fn log_ = nullptr;
};

} // namespace

TEST(IdCardMessage, SlotsAreReadUpToTheirZeroByteAndNeverPastTheSlot)
{
    // The slot offsets used here are: name 0 (31 bytes), sex 31, nation 34, birth year 44, month
    // 48, day 50, address 53, id 124 and issuer 143.
    QByteArray b = slotBuffer();
    // A name of exactly 31 bytes runs into the sex slot with no zero byte between.
    place(b, 0, QStringLiteral("abcdefghijklmnopqrstuvwxyz01234"));
    place(b, 31, QStringLiteral("女"));
    place(b, 34, QStringLiteral("回"));
    place(b, 44, QStringLiteral("1990"));
    place(b, 48, QStringLiteral("05"));
    place(b, 50, QStringLiteral("07"));
    place(b, 53, QStringLiteral("广东省深圳市南山区"));
    place(b, 124, QStringLiteral("44030519900507002X"));
    place(b, 143, QStringLiteral("深圳市公安局"));
    const CardMessage c = DecodeBaseMsg(b);
    EXPECT_EQ(c.name, QStringLiteral("abcdefghijklmnopqrstuvwxyz01234"));
    EXPECT_EQ(c.sex, QStringLiteral("女"));
    EXPECT_EQ(c.nation, QStringLiteral("回"));
    // The year, month and day slots are joined with dashes: "1990", "05" and "07" give
    // "1990-05-07".
    EXPECT_EQ(c.birthText(), QStringLiteral("1990-05-07"));
    EXPECT_EQ(c.address, QStringLiteral("广东省深圳市南山区"));
    EXPECT_EQ(c.nativePlace(), QStringLiteral("广东"));
    EXPECT_EQ(c.idNumber, QStringLiteral("44030519900507002X"));
    EXPECT_EQ(c.issuer, QStringLiteral("深圳市公安局"));

    // A buffer with no zero byte at all: every slot is cut at its own length.
    const CardMessage full = DecodeBaseMsg(QByteArray(kBufferSize, 'A'));
    EXPECT_EQ(full.name.size(), 31);
    EXPECT_EQ(full.sex.size(), 3);
    EXPECT_EQ(full.idNumber.size(), 19);
    // An empty buffer decodes to empty fields, and a default CardMessage gives empty birth text.
    EXPECT_EQ(DecodeBaseMsg(QByteArray()).name, QString());
    EXPECT_EQ(CardMessage().birthText(), QString());
}

TEST(IdCardMessage, NativePlaceIsTheAddressBeforeTheFirstProvinceSign)
{
    // The text before the first 省 is the native place. 北京市 has no 省, and a leading 省 leaves
    // nothing before it, so both give empty text.
    EXPECT_EQ(CardMessage::NativePlaceOf(QStringLiteral("广东省深圳市")), QStringLiteral("广东"));
    EXPECT_EQ(CardMessage::NativePlaceOf(QStringLiteral("北京市东城区")), QString());
    EXPECT_EQ(CardMessage::NativePlaceOf(QStringLiteral("省道旁")), QString());
}

TEST(IdCardLibrary, MissingLibraryReadsAsAReaderThatNeverAnswers)
{
    // With no library, open reports status 0, read returns false and clears the old name, and
    // close returns 0.
    ReaderLibrary lib(QStringLiteral("/nonexistent/libsdtapi.so"));
    CardReader reader(lib);
    reader.open();
    EXPECT_EQ(reader.status(), 0);
    CardMessage card;
    card.name = QStringLiteral("旧");
    EXPECT_FALSE(reader.read(card));
    EXPECT_TRUE(card.name.isEmpty());
    EXPECT_EQ(reader.close(), 0);
    EXPECT_FALSE(lib.loaded());
    EXPECT_FALSE(lib.errorText().isEmpty());

    // A library that lacks the entry points is not used either.
    tvtest::TempDir dir;
    // A file that is not a library fails to load, and Authenticate then returns 0 without calling
    // into it.
    const QString fake = dir.write(QStringLiteral("libfake.so"), "not a library");
    ReaderLibrary broken(fake);
    EXPECT_FALSE(broken.load());
    EXPECT_EQ(broken.Authenticate(), 0);
}

TEST(IdCardLibrary, ReadsACardAfterFailedAuthenticationsAndWritesThePhoto)
{
    Sim sim;
    tvtest::TempDir dir;
    sim.card();
    // Authentication fails twice and then succeeds.
    sim.set("auth", QStringLiteral("0,0,1"));
    sim.set("photo_dir", dir.path());
    ReaderLibrary lib(QStringLiteral(TVSIM_IDCARD_LIB));
    CardReader reader(lib);
    reader.open();
    EXPECT_EQ(reader.status(), 1);
    CardMessage card;
    ASSERT_TRUE(reader.read(card));
    EXPECT_EQ(card.name, QStringLiteral("张三"));
    EXPECT_EQ(card.idNumber, QStringLiteral("440305199005070017"));
    EXPECT_EQ(card.birthText(), QStringLiteral("1990-05-07"));
    EXPECT_EQ(card.nativePlace(), QStringLiteral("广东"));
    // Each failed round closes and reopens the port and still calls the read functions before the
    // next attempt.
    const QString failed = QStringLiteral(
        "Authenticate CloseComm InitComm(1001) ReadBaseMsg ReadBaseMsgW ReadBaseInfos GetSAMIDToStr ");
    // The first InitComm comes from open(), and only the third Authenticate is followed by the
    // reads without a CloseComm.
    EXPECT_EQ(sim.log(), QStringLiteral("InitComm(1001) ") + failed + failed
                             + QStringLiteral("Authenticate ReadBaseMsg ReadBaseMsgW ReadBaseInfos GetSAMIDToStr"));
    // The simulator writes photo.bmp into photo_dir, and the read is expected to leave a 102 by
    // 126 image there.
    const QImage photo(dir.path() + QStringLiteral("/photo.bmp"));
    EXPECT_EQ(photo.size(), QSize(102, 126));
    reader.close();
    EXPECT_TRUE(sim.log().endsWith(QStringLiteral("CloseComm")));
}

TEST(IdCardLibrary, NoCardAbsentReaderAndRefusedReadsGiveNothing)
{
    struct Case {
        const char* what;
        const char* key;
        const char* value;
        bool placeCard;
    } cases[] = {
        {"no card", "auth", "0", false},
        {"card never authenticates", "auth", "0", true},
        {"reader absent", "init", "0", true},
        {"message refused", "read", "0", true},
    };
    // Each case gets a fresh Sim. In every case read fails, the card stays empty and Authenticate
    // is tried exactly four times.
    for (const Case& c : cases) {
        Sim sim;
        if (c.placeCard)
            sim.card();
        sim.set(c.key, QString::fromLatin1(c.value));
        ReaderLibrary lib(QStringLiteral(TVSIM_IDCARD_LIB));
        CardReader reader(lib);
        reader.open();
        CardMessage card;
        EXPECT_FALSE(reader.read(card)) << c.what;
        EXPECT_TRUE(card.name.isEmpty()) << c.what;
        EXPECT_EQ(sim.log().count(QStringLiteral("Authenticate")), 4) << c.what;
    }
}

TEST(IdCardLibrary, BadDataIsCutAtTheSlots)
{
    Sim sim;
    // A message with no zero byte anywhere and bytes that are no GBK text.
    sim.set("raw", QString(QStringLiteral("41")).repeated(31) + QStringLiteral("ff").repeated(300));
    ReaderLibrary lib(QStringLiteral(TVSIM_IDCARD_LIB));
    CardReader reader(lib);
    reader.open();
    CardMessage card;
    ASSERT_TRUE(reader.read(card));
    EXPECT_EQ(card.name, QString(31, QLatin1Char('A')));
    // Bytes that are not valid text may decode to fewer characters, but a field never holds more
    // than its slot's length.
    EXPECT_LE(card.idNumber.size(), 19);
    EXPECT_LE(card.address.size(), 71);
}
