#pragma once
// Steps an operator takes the same way in several forms.
//   forms.expect([](QDialog* d) { tvtest::AddClientInPicker(d, QStringLiteral("赵六"), "13900000006"); });
//   tvtest::ExpectDocumentLookup(f.edt_dh, f.BitBtn7, rooms, "Rzd0000002", {"Rzd0000002"}, "Rzd0000099");
// Header only: the tests that use it link the tenancy library.
#include "tenancy/shared/uSel_client.h"

#include "platform/widgets/DataControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tvtest {

// In the client picker (TfrmSel_client) a form opens: 新增, the name and
// phone typed, 保存并选择.
inline void AddClientInPicker(QDialog* picker, const QString& name, const char* phone)
{
    auto* f = qobject_cast<TfrmSel_client*>(picker);
    ASSERT_TRUE(f);
    QApplication::setActiveWindow(f);
    f->btnAdd->click();
    f->edt_name->setFocus();
    f->edt_name->insert(name);
    f->edt_phone->setFocus();
    QTest::keyClicks(f->edt_phone, phone);
    f->btnSaveSelect->click();
}

// The journal's look-up of one document (DocLookupMode set by the caller):
// `number` lists `found`, a number that is not there lists nothing.
template <class Listed>
void ExpectDocumentLookup(QLineEdit* docNo, QAbstractButton* search, Listed listed, const QString& number,
                          const QStringList& found, const QString& missing)
{
    docNo->setText(number);
    search->click();
    EXPECT_EQ(listed(), found) << number.toStdString();
    docNo->setText(missing);
    search->click();
    EXPECT_EQ(listed(), QStringList()) << missing.toStdString();
}

} // namespace tvtest
