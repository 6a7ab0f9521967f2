#pragma once
// The edit cycle of the base-data rows (table baseinfo) shared by the house
// list and the editors of clients and base data: append or edit, save after a
// code check, cancel, delete after an in-use check. One instance per process.
#include <QString>
#include <functional>

class QWidget;

// Column of an owner's row that keeps the end of the last paid period; owner
// payments move it and the owners' page shows it. The birth date (expand15)
// stays the owner's birth date.
inline const char* kOwnerLastPaidEnd = "www_date";

namespace tv::data {
class ClientDataSet;
}
namespace tv::core {
class UnitOfWork;
}

class Tclass_ctr_Baseinfo {
public:
    using DataSet = tv::data::ClientDataSet;

    // New row with a server id, the account and the flag; idText gets the id.
    void AppendRecord(DataSet* dataSet, QWidget* firstEdit, int flag, QWidget* form, bool onlyTagged, QString& idText);
    // The current row into edit state; OldCode := its code. An empty set is
    // left alone (editing it would start a row without id, account or flag).
    void EditRecord(DataSet* dataSet, QWidget* firstEdit, QWidget* form, bool onlyTagged);
    // false (row still being edited) when the code is taken by another row;
    // a save the server refuses raises and leaves the row in edit as typed.
    bool SaveRecord(int flag, DataSet* dataSet, const QString& code, const QString& oldCode, const QString& kindText,
                    const QString& houseCode, const QString& clientName, QWidget* form, bool onlyTagged);
    // Saves a numbered row (other income "Srd" kind 2, other expenses "Zcd"
    // kind 3) with its log row. A new row's number, taken when it started, is
    // provisional: when another desk saved a row under it meanwhile, the next
    // free number goes into the row (its edit shows it) and the row is saved
    // again, unasked. Refusals raise as SaveWithLog's.
    void SaveNumberedRecord(int docKind, DataSet* dataSet);
    // The row's edit and every change of the set not applied go.
    void CancelRecord(DataSet* dataSet, QWidget* form, bool onlyTagged);
    // checkUse: a category still used is refused, before the question and
    // again inside the delete's unit; guards: the caller's own, in the unit.
    void DeleteRecord(int kind, DataSet* dataSet, const QString& kindText, const QString& houseCode, bool checkUse,
                      const std::function<void(tv::core::UnitOfWork&)>& guards = {});
    bool CanDelete(int kind, qint64 id);
    // Inside account, the account of the row the code is for (empty: the session's).
    bool IsCodeUnique(int flag, const QString& code, const QString& oldCode, bool isNew,
                      const QString& account = QString());
};

Tclass_ctr_Baseinfo* CtrBaseinfo();
