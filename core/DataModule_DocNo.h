#pragma once
// Document numbers: a three-letter prefix per kind of document and seven
// digits, counted per account from the last number stored on the server.
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tv::core {
class UnitOfWork;
}
namespace tv::data {
class ClientDataSet;
class Field;
}

// Raised when the last number of a kind carries the kind's prefix but no
// number after it (typed by hand); the operator has to correct that row.
class DocumentNumberError : public std::runtime_error {
public:
    explicit DocumentNumberError(const QString& text);
    QString text() const { return QString::fromUtf8(what()); }
};

// The prefix of a kind ("Rzd" for 4 ...), "" for a kind that has none.
QString DocumentPrefix(int kind);

// The number that follows last in the series of prefix: prefix + "0000001"
// when last is empty or belongs to another series, else the digits after the
// prefix plus one, at least seven digits.
QString NextNumberAfter(const QString& prefix, const QString& last);

// The account's next number of the kind, in number: after the number of the
// kind's latest row, for receipts ("Sfd", given when a bill is paid, in any
// order of the bills) after the highest receipt number; when the series
// already holds that one (after a number typed by hand), the number after the
// highest the series holds. A kind without a prefix leaves number as it was.
// A failing query raises.
//
// Numbers count per account. `account` is the account of the document the
// number is for; empty: the session's own (ZtName). The head office may save
// a document of another account (a bill it collects, a payment of another
// account's owner): that document is numbered among its own account's.
void NextDocumentNumber(int kind, QString& number, const QString& account = QString());

// Two operators may take one number: a number is provisional until the save's
// unit takes it.
//
// The query of the account's documents of the kind holding number, but for the
// document ownId (0: none), for UnitOfWork::requireFreeNumber; account as for
// NextDocumentNumber.
QString DocumentNumberHoldersSql(int kind, const QString& number, qint64 ownId = 0, const QString& account = QString());
// The guard in the unit: refused with tv::core::DocumentNumberTaken when
// another document of the kind in the account holds number.
void RequireFreeNumber(tv::core::UnitOfWork& uow, int kind, const QString& number, qint64 ownId = 0,
                       const QString& account = QString());

// Saves a new document under its provisional number: save(number) puts the
// number into the document, builds the unit with RequireFreeNumber among its
// steps and commits it. When another operator took the number meanwhile, the
// account's next free number (next(), by default NextDocumentNumber in
// `account`) goes into number, shown(number) puts it on the form, and save
// runs again: the operator is not asked. After a clash the number goes on
// after the highest the series holds, so a clash means another desk's save
// landed meanwhile; only a run of such clashes raises "单据号…已被其他操作员使用". Every other refusal or failure
// raises to the caller.
void SaveWithFreeNumber(int kind, QString& number, const std::function<void(const QString&)>& save,
                        const std::function<void(const QString&)>& shown = {},
                        const std::function<QString()>& next = {}, const QString& account = QString());

// A new document being typed turns out to be about a row of another account
// (the head office picks among every account's rows): it goes to that
// account (RowAccount), its ztname and, for a kind with a prefix, its number
// among that account's documents. true when it is in that account now; false
// for a stored document of another account, left as it was (its number is
// its own account's).
// What a document says when a row of another account is picked for it once
// it is stored (a stored document never changes account).
inline const QString kOtherAccountRow = QStringLiteral("该房号属于其他帐套，不能选用！");
bool MoveNewDocumentTo(tv::data::ClientDataSet* document, int kind, const QString& account);

// A stored row being edited (编辑) that refers to rows of another account
// (stored so before the store held every row to its account): of
// `candidates` (the fields whose values the form's lists do not offer), those
// holding another account's row are cleared, so the operator chooses them
// again from the row's own account's lists and a save without choosing
// meets the form's own check. Returns the fields cleared; a failing read
// raises.
std::vector<tv::data::Field*> DropReferencesToOtherAccounts(tv::data::ClientDataSet* row,
                                                           const std::vector<tv::data::Field*>& candidates);
