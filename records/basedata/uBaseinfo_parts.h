#pragma once
// What the files of the base-data editor share: the includes and names they
// use, small readers of a row, and the builders of its pages' controls. Only
// the uBaseinfo*.cpp files include it.
#include "records/basedata/uBaseinfo.h"

#include "classlib/csAllClass.h"
#include "core/AccountContext.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_DocNo.h"
#include "core/DataModule_Layout.h"
#include "core/DataModule_Password.h"
#include "core/DataModule_Records.h"
#include "core/FormDataSet.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/ascidnum.h"
#include "core/ctr_baseinfo.h"
#include "platform/report/FrReport.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"
#include "records/basedata/BaseinfoKinds.h"
#include "records/basedata/ClientEvents.h"
#include "records/basedata/OwnerContracts.h"
#include "records/shared/FormParts.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/ListFormSupport.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace tv::records;
using tv::data::DataSetState;
using tv::widgets::DataSource;
using tv::widgets::GridColumn;
using tv::widgets::SummaryKind;

namespace baseinfo_parts {

inline const char* kNoFunction = "没有该功能，请于供应商联系！";
// Shown in the password edit for a stored password; never the password itself.
inline const QString kPasswordMask = QStringLiteral("********");

inline QDate today()
{
    return tv::system::Clock::now().date();
}

inline QString text(const tv::data::ClientDataSet* ds, const char* column)
{
    auto* d = const_cast<tv::data::ClientDataSet*>(ds);
    tv::data::Field* f = d->FindField(QString::fromLatin1(column));
    return f ? f->AsString() : QString();
}

inline void setText(tv::data::ClientDataSet* ds, const char* column, const QString& value)
{
    if (tv::data::Field* f = ds->FindField(QString::fromLatin1(column)))
        f->setAsString(value);
}

// The name of the row of list whose id is key ("" when there is none).
inline QString nameOf(tv::data::ClientDataSet* list, qint64 key)
{
    if (!list || !list->Active() || key == 0)
        return QString();
    for (int r = 0; r < list->RecordCount(); ++r) {
        const int idCol = list->FieldIndex(QStringLiteral("id"));
        const int codeCol = list->FieldIndex(QStringLiteral("code"));
        if (idCol < 0 || codeCol < 0)
            return QString();
        if (list->cellText(r, idCol) == QString::number(key))
            return list->cellText(r, codeCol);
    }
    return QString();
}

inline QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Opens a form of another part of the system by its class name; prepare sets
// its inputs before it is shown. false when the form is not part of this build.
inline bool openNamed(const char* className, const std::function<void(QWidget*)>& prepare = {})
{
    const tv::core::FormFactory factory = tv::core::NamedForm(QString::fromLatin1(className));
    if (!factory) {
        tv::core::Info(QString::fromUtf8(kNoFunction));
        return false;
    }
    GetAllClass()->FormBasePart->ShowFormModal(
        [&]() -> QWidget* {
            QWidget* w = factory();
            if (w && prepare)
                prepare(w);
            return w;
        },
        QString());
    return true;
}

inline int addColumn(tv::widgets::GridView* g, const char* caption, const char* field, const char* format = "",
              bool visible = true)
{
    GridColumn c;
    c.caption = QString::fromUtf8(caption);
    c.fieldName = QString::fromLatin1(field);
    c.displayFormat = QString::fromLatin1(format);
    c.visible = visible;
    c.width = 100;
    return g->addColumn(c);
}

inline int addLookup(tv::widgets::GridView* g, const char* caption, const char* field, tv::data::ClientDataSet* list)
{
    GridColumn c;
    c.caption = QString::fromUtf8(caption);
    c.fieldName = QString::fromLatin1(field);
    c.width = 100;
    c.lookup = std::make_shared<tv::widgets::LookupSource>();
    c.lookup->dataSet = list;
    c.lookup->keyField = QStringLiteral("id");
    c.lookup->listField = QStringLiteral("code");
    return g->addColumn(c);
}

inline int addCheck(tv::widgets::GridView* g, const char* caption, const char* field)
{
    GridColumn c;
    c.caption = QString::fromUtf8(caption);
    c.fieldName = QString::fromLatin1(field);
    c.editor = tv::widgets::ColumnEditor::CheckBox;
    c.width = 60;
    return g->addColumn(c);
}

inline void countUnder(tv::widgets::GridView* g, int column)
{
    g->addSummary({column, SummaryKind::Count, QStringLiteral("记录数：")});
}

using tv::widgets::bound;

// A date of a page's filter row: "yyyy-MM-dd" with a calendar.
inline QDateEdit* filterDate(QWidget* page, const char* name)
{
    auto* d = new QDateEdit(page);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

// A filter row: each control behind its caption, then the query button.
inline void addFilters(QHBoxLayout* row, QWidget* page, std::initializer_list<std::pair<const char*, QWidget*>> controls,
                QPushButton* query)
{
    for (const auto& [caption, w] : controls) {
        row->addWidget(new QLabel(QString::fromUtf8(caption), page));
        row->addWidget(w);
    }
    row->addWidget(query);
    row->addStretch(1);
}

// The first of this month to today.
inline void thisMonthSoFar(QDateEdit* from, QDateEdit* to)
{
    from->setDate(QDate(today().year(), today().month(), 1));
    to->setDate(today());
}

// The building numbers of the account worked in as the choices of combo
// (the head office's list holds every account's: only those offered for a
// row of that account, as the look-up lists offer them).
inline void fillBuildings(QComboBox* combo)
{
    combo->clear();
    if (!DM || !DM->cdsAdd->Active())
        return;
    for (int r = 0; r < DM->cdsAdd->RecordCount(); ++r)
        if (tv::core::Offered(*DM->cdsAdd, r))
            combo->addItem(DM->cdsAdd->cellText(r, DM->cdsAdd->FieldIndex(QStringLiteral("expand4"))));
}

// A list bound to field, choosing among the code column of list by its id.
inline tv::widgets::DBLookupComboBox* boundList(QWidget* box, const char* name, DataSource* src, const char* field,
                                         tv::data::ClientDataSet* list)
{
    auto* c = bound<tv::widgets::DBLookupComboBox>(box, name, src, field);
    if (list)
        c->setListSource(list, QStringLiteral("id"), QStringLiteral("code"));
    return c;
}

// The input box's memo, bound to 详细说明 (expand20).
inline tv::widgets::DBMemo* memoOf(QWidget* box, const char* name, DataSource* src)
{
    auto* memo = bound<tv::widgets::DBMemo>(box, name, src, "expand20");
    memo->setMaximumHeight(60);
    return memo;
}

// The memo under the rest of the input box, over the columns after its caption.
inline void placeMemo(QGridLayout* form, QWidget* box, int r, int span, QWidget* memo)
{
    form->addWidget(new QLabel(QStringLiteral("详细说明："), box), r, 0);
    form->addWidget(memo, r, 1, 1, span);
}

// Opens the house picker; true when it handed a house over.
inline bool pickHouse()
{
    PickedHouseId.clear();
    PickedCode.clear();
    PickedInfo.clear();
    if (!openNamed("TfrmSel_fw"))
        return false;
    return !PickedHouseId.isEmpty();
}

// The current tenant of the house of that code in account (the house's;
// empty: the session's).
inline QString tenantOf(const QString& roomCode, const QString& account = QString())
{
    OpenSql(CurrentTenantSql(roomCode, RowAccountClause(account)), DM->cdsPublic);
    return DM->cdsPublic->RecordCount() > 0 ? DM->cdsPublic->FieldByName(QStringLiteral("zkhname")).AsString()
                                             : QString();
}

// The current tenant of the house of that id.
inline QString tenantOfHouse(const QString& houseId)
{
    OpenSql(CurrentTenantOfHouseSql(houseId), DM->cdsPublic);
    return DM->cdsPublic->RecordCount() > 0 ? DM->cdsPublic->FieldByName(QStringLiteral("zkhname")).AsString()
                                             : QString();
}

} // namespace baseinfo_parts
