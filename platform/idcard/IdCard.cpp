/*
 * Reads identity cards through a reader library loaded at run time. ReaderLibrary opens the
 * library once, resolves its seven entry points all or nothing, and answers 0 from every call when
 * that fails. CardReader opens the port and authenticates, reopening the port when authentication
 * returns 0. It then runs the read calls in a fixed order and accepts a card only when the base
 * message read succeeded and yields a name. DecodeBaseMsg cuts that message into fixed byte
 * ranges, one per CardMessage field, and decodes each from GBK.
 */
#include "platform/idcard/IdCard.h"

#include "platform/text/Gbk.h"

#include <QFile>
#include <dlfcn.h>
#include <vector>

namespace tv::idcard {

namespace {

// A field's byte range within the base message, and the CardMessage member that it fills.
struct Slot {
    int offset;
    int length;
    QString CardMessage::*field;
};

// DecodeBaseMsg applies these entries in this order; a range past the end of a short buffer yields
// an empty field.
const Slot kSlots[] = {
    {0, 31, &CardMessage::name},       {31, 3, &CardMessage::sex},        {34, 10, &CardMessage::nation},
    {44, 4, &CardMessage::birthYear},  {48, 2, &CardMessage::birthMonth}, {50, 2, &CardMessage::birthDay},
    {53, 71, &CardMessage::address},   {124, 19, &CardMessage::idNumber}, {143, 31, &CardMessage::issuer},
};

QString slotText(const QByteArray& buffer, int offset, int length)
{
    // A field that starts past the buffer's end is empty, and mid clamps a range that runs over
    // the end.
    if (offset >= buffer.size())
        return {};
    QByteArray bytes = buffer.mid(offset, length);
    // Text ends at the first NUL, so the zero fill that ReadBaseMsg puts in the buffer is not
    // decoded.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return tv::text::fromGbk(bytes);
}

} // namespace

QString CardMessage::birthText() const
{
    // The result is empty only when all three parts are; otherwise the parts are joined as given,
    // so 1990, 01, 02 gives "1990-01-02" and a missing month gives "1990--02".
    if (birthYear.isEmpty() && birthMonth.isEmpty() && birthDay.isEmpty())
        return {};
    return birthYear + QLatin1Char('-') + birthMonth + QLatin1Char('-') + birthDay;
}

QString CardMessage::NativePlaceOf(const QString& address)
{
    // The result is the text before the first occurrence of the marker character; an address
    // without that character gives an empty text.
    const qsizetype at = address.indexOf(QStringLiteral("省"));
    return at < 0 ? QString() : address.left(at);
}

CardMessage DecodeBaseMsg(const QByteArray& buffer)
{
    CardMessage card;
    for (const Slot& s : kSlots)
        card.*(s.field) = slotText(buffer, s.offset, s.length);
    return card;
}

// --- the library ---------------------------------------------------------------

ReaderLibrary::ReaderLibrary(const QString& path)
    : path_(path)
{
}

ReaderLibrary::~ReaderLibrary()
{
    if (handle_)
        dlclose(handle_);
}

bool ReaderLibrary::load()
{
    // The first attempt's outcome is kept: a failed load is not retried, and error_ keeps its
    // message.
    if (tried_)
        return handle_ != nullptr;
    tried_ = true;
    if (path_.isEmpty() || !QFile::exists(path_)) {
        error_ = QStringLiteral("没有找到身份证读卡器的接口库：") + path_;
        return false;
    }
    // RTLD_NOW resolves the library's own references at once, and RTLD_LOCAL keeps its symbols
    // from serving libraries loaded later.
    void* h = dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        error_ = QString::fromLocal8Bit(e ? e : "dlopen");
        return false;
    }
    bool complete = true;
    // Every entry point is looked up even after one is missing, so error_ ends up naming the last
    // missing one.
    auto resolve = [&](auto& fn, const char* name) {
        void* sym = dlsym(h, name);
        if (!sym) {
            complete = false;
            error_ = QStringLiteral("身份证读卡器的接口库缺少 ") + QString::fromLatin1(name);
        }
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
    };
    resolve(initComm_, "InitComm");
    resolve(authenticate_, "Authenticate");
    resolve(readBaseMsg_, "ReadBaseMsg");
    resolve(readBaseMsgW_, "ReadBaseMsgW");
    resolve(readBaseInfos_, "ReadBaseInfos");
    resolve(getSamId_, "GetSAMIDToStr");
    resolve(closeComm_, "CloseComm");
    if (!complete) {
        // A library without every entry point is not the reader's: use none of it.
        initComm_ = nullptr;
        authenticate_ = nullptr;
        readBaseMsg_ = readBaseMsgW_ = nullptr;
        readBaseInfos_ = nullptr;
        getSamId_ = nullptr;
        closeComm_ = nullptr;
        dlclose(h);
        return false;
    }
    handle_ = h;
    return true;
}

int ReaderLibrary::InitComm(int port)
{
    return load() ? initComm_(port) : 0;
}

int ReaderLibrary::Authenticate()
{
    return load() ? authenticate_() : 0;
}

int ReaderLibrary::ReadBaseMsg(QByteArray& message)
{
    // The buffer is zero-filled to kBufferSize before anything else, so even a failed load hands
    // back a zeroed buffer of full size.
    message.fill('\0', kBufferSize);
    if (!load())
        return 0;
    // length tells the library how large the buffer is.
    int length = kBufferSize;
    return readBaseMsg_(reinterpret_cast<unsigned char*>(message.data()), &length);
}

int ReaderLibrary::ReadBaseMsgW(QByteArray& message)
{
    message.fill('\0', kBufferSize);
    if (!load())
        return 0;
    int length = kBufferSize;
    return readBaseMsgW_(reinterpret_cast<unsigned char*>(message.data()), &length);
}

int ReaderLibrary::ReadBaseInfos()
{
    if (!load())
        return 0;
    // Nine zeroed buffers of kBufferSize bytes, one per argument; only the call's status is
    // returned.
    std::vector<std::vector<char>> b(9, std::vector<char>(kBufferSize, '\0'));
    return readBaseInfos_(b[0].data(), b[1].data(), b[2].data(), b[3].data(), b[4].data(), b[5].data(), b[6].data(),
                          b[7].data(), b[8].data());
}

int ReaderLibrary::GetSAMIDToStr()
{
    if (!load())
        return 0;
    std::vector<char> b(kBufferSize, '\0');
    return getSamId_(b.data());
}

int ReaderLibrary::CloseComm()
{
    return load() ? closeComm_() : 0;
}

// --- reading ---------------------------------------------------------------------

void CardReader::init()
{
    status_ = lib_.InitComm(kReaderPort);
    // The library reports success as 1; any other value leaves the port marked closed.
    portOpen_ = status_ == 1;
}

void CardReader::closePort()
{
    status_ = lib_.CloseComm();
    portOpen_ = false;
}

void CardReader::open()
{
    init();
}

bool CardReader::readOnce(CardMessage& card)
{
    // On 0 the port is closed and opened again, and status_ becomes InitComm's result: 1 lets the
    // read go on, and anything else ends this attempt.
    status_ = lib_.Authenticate();
    if (status_ == 0) {
        closePort();
        init();
    }
    if (status_ != 1)
        return false;
    QByteArray message;
    status_ = lib_.ReadBaseMsg(message);
    // The result is taken now because the three calls after it overwrite status_.
    const bool messageRead = status_ == 1;
    QByteArray wide;
    status_ = lib_.ReadBaseMsgW(wide);
    status_ = lib_.ReadBaseInfos();
    status_ = lib_.GetSAMIDToStr();
    // A message the library did not report as read is not taken, so nothing
    // of an earlier card can show up as this one.
    if (!messageRead)
        return false;
    CardMessage read = DecodeBaseMsg(message);
    // A decoded message with an empty name counts as no card.
    if (read.name.isEmpty())
        return false;
    card = read;
    return true;
}

bool CardReader::read(CardMessage& card, int attempts)
{
    // The card is cleared first, so a failed read leaves it empty; attempts of 0 or less return
    // false at once.
    card = CardMessage();
    for (int i = 0; i < attempts; ++i)
        if (readOnce(card))
            return true;
    return false;
}

int CardReader::close()
{
    closePort();
    // The result is the status that CloseComm returned, or 0 when the library could not be loaded.
    return status_;
}

} // namespace tv::idcard
