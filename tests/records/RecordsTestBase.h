#pragma once
// A logged-in client for the client, ID-card and blacklist forms: a fixed
// date, the region table loaded, and typing helpers for data-aware edits.
#include "core/Session.h"
#include "core/ascidnum.h"
#include "platform/widgets/GridView.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

class RecordsTest : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        LoadRegionCodes(ProgramDir + QStringLiteral("regioncode.dat"));
    }

    // As the operator types: the text, then leaving the edit.
    static void type(QLineEdit* e, const QString& text)
    {
        e->setText(text);
        emit e->textEdited(text);
        emit e->editingFinished();
    }
    static void click(QWidget* form, const char* name)
    {
        tvtest::child<QPushButton>(form, QString::fromLatin1(name))->click();
    }
    QString value(const QString& sql) const { return server.value(sql); }
    // A client row of this account.
    void addClient(int id, const QString& name, const QString& idNo, const QString& zdb = QString(), int istrue = 1,
                   const QString& account = QString())
    {
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand2,zdb,istrue,ztname) "
                                  "values(%1,2,'%1','%2','%3','%4',%5,'%6')")
                       .arg(id)
                       .arg(name, idNo, zdb)
                       .arg(istrue)
                       .arg(account.isEmpty() ? ZtName : account));
    }

    tvtest::FixedClock clock{QDate(2024, 3, 15)};
};
