/*
 * Drives the edit cycle of baseinfo rows held in a ClientDataSet. AppendRecord or EditRecord put
 * the set into insert or edit state and switch the form's edit controls. SaveRecord or
 * SaveNumberedRecord check and write the row, CancelRecord drops it, and DeleteRecord removes it.
 * Every save and delete goes through SaveWithLog or DeleteWithLog with a callback that adds guards
 * to the unit of work, so a check made beforehand is repeated at write time. OldCode keeps the
 * code as it stood when editing began.
 */
#include "core/ctr_baseinfo.h"

#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_DocNo.h"
#include "core/DataModule_Records.h"
#include "core/EditCycle.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"

#include <QWidget>

using tv::data::DataSetState;

namespace {

// Plain message box with the info caption and only an OK button; every refusal in this file is
// shown through it.
void note(const QString& text)
{
    tv::ui::Dialogs::show(text, tv::ui::Dialogs::infoCaption(), tv::ui::MessageKind::Plain, tv::ui::Button::Ok);
}

void focus(QWidget* edit)
{
    if (edit)
        edit->setFocus();
}

} // namespace

Tclass_ctr_Baseinfo* CtrBaseinfo()
{
    static Tclass_ctr_Baseinfo* instance = new Tclass_ctr_Baseinfo;
    return instance;
}

void Tclass_ctr_Baseinfo::AppendRecord(DataSet* dataSet, QWidget* firstEdit, int flag, QWidget* form, bool onlyTagged,
                                       QString& idText)
{
    // The id is fetched before Insert so the new row carries it from the start; idText mirrors it
    // for the caller.
    const int id = GetMaxId(QStringLiteral("baseinfo"));
    dataSet->Insert();
    dataSet->FieldByName(QStringLiteral("id")).setAsInteger(id);
    dataSet->FieldByName(QStringLiteral("ztname")).setAsString(ZtName);
    idText = QString::number(id);
    dataSet->FieldByName(QStringLiteral("flag")).setAsInteger(flag);
    ToggleEditControls(form, onlyTagged);
    focus(firstEdit);
}

void Tclass_ctr_Baseinfo::EditRecord(DataSet* dataSet, QWidget* firstEdit, QWidget* form, bool onlyTagged)
{
    // Only an empty set in browse state is skipped; an empty set already being inserted still goes
    // on to Edit.
    if (dataSet->IsEmpty() && dataSet->State() == DataSetState::Browse)
        return;
    dataSet->Edit();
    OldCode = dataSet->FieldByName(QStringLiteral("code")).AsString();
    ToggleEditControls(form, onlyTagged);
    focus(firstEdit);
}

bool Tclass_ctr_Baseinfo::SaveRecord(int flag, DataSet* dataSet, const QString& code, const QString& oldCode,
                                     const QString& kindText, const QString& houseCode, const QString& clientName,
                                     QWidget* form, bool onlyTagged)
{
    // With kindText "房屋类型" this reads "此房屋类型已经存在，请输入其他房屋类型！". The same text is the unit's forbid
    // message, which is how the catch below tells a code refusal apart from other errors.
    const QString taken = QStringLiteral("此") + kindText + QStringLiteral("已经存在，请输入其他") + kindText
                          + QStringLiteral("！");
    const bool inserting = dataSet->State() == DataSetState::Insert;
    // In browse state nothing is checked or written; the controls are toggled and true is
    // returned.
    if (inserting || dataSet->State() == DataSetState::Edit) {
        // Codes repeat from one account to the next: the row's own account's
        // count (a head-office desk edits every account's rows).
        const tv::data::Field* zt = dataSet->FindField(QStringLiteral("ztname"));
        const QString account = zt ? zt->AsString().trimmed() : QString();
        if (!IsCodeUnique(flag, code, oldCode, inserting, account)) {
            note(taken);
            return false;
        }
        // Checked again in the save's unit: another desk may take the code meanwhile.
        const bool checkCode = inserting || code != oldCode;
        const qint64 id = dataSet->FieldByName(QStringLiteral("id")).AsInteger();
        try {
            SaveWithLog(dataSet, houseCode, clientName, [&](tv::core::UnitOfWork& unit) {
                if (checkCode)
                    unit.forbid(CodeHoldersSql(flag, code, id, account), taken);
            });
        } catch (const tv::data::DataSetError& e) {
            // Any other DataSetError propagates to the caller untouched.
            if (QString::fromUtf8(e.what()) != taken)
                throw;
            // The row goes back to editing, as typed.
            if (dataSet->State() == DataSetState::Browse && !dataSet->IsEmpty())
                dataSet->Edit();
            note(taken);
            return false;
        }
    }
    // Reached both after a successful write and when the set was in neither insert nor edit state.
    ToggleEditControls(form, onlyTagged);
    return true;
}

void Tclass_ctr_Baseinfo::SaveNumberedRecord(int docKind, DataSet* dataSet)
{
    const auto field = [dataSet](const char* name) -> tv::data::Field& {
        return dataSet->FieldByName(QString::fromLatin1(name));
    };
    QString number = field("dj_h").AsString();
    // A number typed by hand, or an edit of a saved row, keeps its number.
    if (dataSet->State() != DataSetState::Insert || !number.startsWith(DocumentPrefix(docKind))) {
        SaveWithLog(dataSet, QString(), QString());
        return;
    }
    // Read once, before the retries, so every attempt's guard names the same row and account even
    // while dj_h is rewritten.
    const qint64 id = field("id").AsInteger();
    const QString account = field("ztname").AsString();
    // SaveWithFreeNumber calls the lambda with a number to try. Each attempt puts that number into
    // dj_h when it differs and saves with RequireFreeNumber as the guard inside the unit.
    SaveWithFreeNumber(
        docKind, number,
        [&](const QString& n) {
            // A refused save left the row new and in edit, as typed.
            if (field("dj_h").AsString() != n)
                field("dj_h").setAsString(n);
            SaveWithLog(dataSet, QString(), QString(),
                        [&](tv::core::UnitOfWork& unit) { RequireFreeNumber(unit, docKind, n, id, account); });
        },
        {}, {}, account);
}

void Tclass_ctr_Baseinfo::CancelRecord(DataSet* dataSet, QWidget* form, bool onlyTagged)
{
    DropPendingChanges(*dataSet);
    ToggleEditControls(form, onlyTagged);
}

void Tclass_ctr_Baseinfo::DeleteRecord(int kind, DataSet* dataSet, const QString& kindText, const QString& houseCode,
                                       bool checkUse, const std::function<void(tv::core::UnitOfWork&)>& guards)
{
    // An empty set has no current row, so no id to delete.
    if (dataSet->IsEmpty())
        return;
    const qint64 id = dataSet->FieldByName(QStringLiteral("id")).AsInteger();
    const QString inUse = QStringLiteral("此") + kindText + QStringLiteral("已经使用，不能进行删除！");
    // Checked before any write, so a category still in use is refused without a delete being
    // attempted.
    if (checkUse && !CanDelete(kind, id)) {
        note(inUse);
        return;
    }
    // Checked again as the delete runs: another desk may be saving a row of
    // it meanwhile.
    const QString users = checkUse ? CategoryUsersSql(kind, id) : QString();
    DeleteWithLog(dataSet, kindText, houseCode, [&](tv::core::UnitOfWork& unit) {
        if (!users.isEmpty())
            unit.forbid(users, inUse);
        if (guards)
            guards(unit);
    });
}

bool Tclass_ctr_Baseinfo::CanDelete(int kind, qint64 id)
{
    return CanDeleteCategory(kind, id);
}

bool Tclass_ctr_Baseinfo::IsCodeUnique(int flag, const QString& code, const QString& oldCode, bool isNew,
                                       const QString& account)
{
    // A new row only needs the code to be free in the account; an edited row may keep oldCode, so
    // that case goes to the variant that excepts it.
    return isNew ? IsCodeFree(flag, code, account) : IsCodeUniqueExcept(flag, code, oldCode, account);
}
