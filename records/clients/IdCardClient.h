#pragma once
// The ID-card windows' work outside their controls: where the reader library
// is, the one library object of the process, and saving a card's holder as a
// new client with the card photo.
#include "platform/idcard/IdCard.h"

#include <QString>

namespace tv::records {

// fields.ini [Ffield] "sfz_lib": the reader library's path; relative paths
// are under the program folder; empty: "libsdtapi.so" in the program folder.
QString IdCardLibraryPath();
// The process's reader library for that path, loaded at its first call.
tv::idcard::ReaderLibrary& IdCardLibrary();
// Forgets the library so the next use reads the setting again (tests).
void ResetIdCardLibrary();

// Where the library leaves the photo of the card it read.
QString CardPhotoFile();

// What the ID-card window saves.
struct CardClient {
    tv::idcard::CardMessage card;
    QString phone;
    QString bankAccount;
    QString name1, id1; // first co-occupant
    QString name2, id2; // second co-occupant
};

// The photo's file name in the image folder: the ID number when it is one
// (digits and letters only), else the client's id; never a path.
QString CardPhotoName(const QString& idNumber, const QString& clientId);

// Saves the holder as a new client in DM->cdsClient (opened empty when it is
// not open) with the log entry "新增"; the card photo, when the library left
// one, is copied to the image folder (created when missing) and stored in the
// row. true with clientId set; false with error set when nothing was saved,
// also when another desk registered the same ID number meanwhile.
bool SaveCardClient(const CardClient& input, QString& clientId, QString& error);

// The holder is already a client (chosen again): what the operator typed
// (phone, bank account, co-occupants) goes into that client's row; a box left
// empty keeps what the row holds. Logged "修改". false with error set when
// the row is gone or the server refused; nothing is changed then.
bool UpdateCardClient(const QString& clientId, const CardClient& input, QString& error);

} // namespace tv::records
