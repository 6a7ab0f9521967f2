#pragma once
// The resident ID-card reader. The vendor's reader library is a shared library
// loaded at first use (dlopen) from a configured path, so the client starts and
// works without it; a missing library or entry point reads as a reader that
// answers every call with 0.
//
//   tv::idcard::ReaderLibrary lib(path);        // nothing loaded yet
//   tv::idcard::CardReader reader(lib);
//   reader.open();                              // status = InitComm(1001)
//   tv::idcard::CardMessage card;
//   if (reader.read(card)) ... card.name, card.idNumber ...
//   reader.close();                             // CloseComm
//
// Entry points (C linkage, each returning 1 on success):
//   int InitComm(int port);
//   int Authenticate(void);
//   int ReadBaseMsg(unsigned char* message, int* length);   // also writes the card photo "photo.bmp"
//   int ReadBaseMsgW(unsigned char* message, int* length);
//   int ReadBaseInfos(char* name, char* sex, char* nation, char* birth, char* number,
//                     char* address, char* issuer, char* validFrom, char* validTo);
//   int GetSAMIDToStr(char* samId);
//   int CloseComm(void);
#include <QByteArray>
#include <QString>

namespace tv::idcard {

inline constexpr int kReaderPort = 1001;
// Size of every buffer handed to the library (the card message uses 174 bytes).
inline constexpr int kBufferSize = 1024;

// One card's message, decoded from the GBK slots the library fills.
struct CardMessage {
    QString name;
    QString sex;
    QString nation;
    QString birthYear;
    QString birthMonth;
    QString birthDay;
    QString address;
    QString idNumber;
    QString issuer;

    // year "-" month "-" day; "" when no part was read.
    QString birthText() const;
    // The address before its first "省" ("" without one).
    QString nativePlace() const { return NativePlaceOf(address); }
    static QString NativePlaceOf(const QString& address);
};

// Each slot up to its first zero byte, never past the slot; GBK decoded.
CardMessage DecodeBaseMsg(const QByteArray& buffer);

class ReaderLibrary {
public:
    explicit ReaderLibrary(const QString& path);
    ~ReaderLibrary();
    ReaderLibrary(const ReaderLibrary&) = delete;
    ReaderLibrary& operator=(const ReaderLibrary&) = delete;

    QString path() const { return path_; }
    // Loads the library once; false (and errorText) when it or an entry point is missing.
    bool load();
    bool loaded() const { return handle_ != nullptr; }
    QString errorText() const { return error_; }

    int InitComm(int port);
    int Authenticate();
    // message is resized to kBufferSize and zero-filled before the call.
    int ReadBaseMsg(QByteArray& message);
    int ReadBaseMsgW(QByteArray& message);
    int ReadBaseInfos();
    int GetSAMIDToStr();
    int CloseComm();

private:
    QString path_;
    void* handle_ = nullptr;
    bool tried_ = false;
    QString error_;
    int (*initComm_)(int) = nullptr;
    int (*authenticate_)() = nullptr;
    int (*readBaseMsg_)(unsigned char*, int*) = nullptr;
    int (*readBaseMsgW_)(unsigned char*, int*) = nullptr;
    int (*readBaseInfos_)(char*, char*, char*, char*, char*, char*, char*, char*, char*) = nullptr;
    int (*getSamId_)(char*) = nullptr;
    int (*closeComm_)() = nullptr;
};

// The reading procedure of the card windows over one library.
class CardReader {
public:
    explicit CardReader(ReaderLibrary& library) : lib_(library) {}

    // The result of the last library call.
    int status() const { return status_; }
    // The last InitComm succeeded and no CloseComm came after it.
    bool portOpen() const { return portOpen_; }
    // status = InitComm(1001).
    void open();
    // One attempt: Authenticate; on 0 CloseComm and InitComm again; when the
    // status is then 1 the message is read. true with card filled when the
    // message was read and holds a name.
    bool readOnce(CardMessage& card);
    // Up to `attempts` attempts while no name was read. card is cleared first.
    bool read(CardMessage& card, int attempts = 4);
    // CloseComm; its result.
    int close();

private:
    void init();
    void closePort();
    ReaderLibrary& lib_;
    int status_ = 0;
    bool portOpen_ = false;
};

} // namespace tv::idcard
