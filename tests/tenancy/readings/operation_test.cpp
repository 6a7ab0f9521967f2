/*
 * Checks that CancelEditing on a data set in Edit returns it to Browse with the value as loaded
 * and no pending changes, and switches the buttons tagged with the session's FunctionCode.
 */
#include "tenancy/readings/ctr_Operation.h"

#include "core/DataModule_Checks.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

using tv::data::ClientDataSet;

namespace {

TEST(CancelEditing, DropsTheEditAndSwitchesTheTaggedControlsBack)
{
    ResetSession();
    FunctionCode = 27;
    ClientDataSet cb;
    cb.CreateDataSet({{QStringLiteral("id"), tv::remote::ColumnKind::Integer, 0},
                      {QStringLiteral("ls"), tv::remote::ColumnKind::Real, 0}});
    cb.Append();
    cb.FieldByName(QStringLiteral("id")).setAsInteger(1);
    cb.FieldByName(QStringLiteral("ls")).setAsFloat(100);
    cb.Post();
    // Makes 100 the loaded value, so the cancelled edit falls back to it and ChangeCount reads 0.
    cb.MergeChangeLog(); // as loaded from the server
    cb.Edit();
    cb.FieldByName(QStringLiteral("ls")).setAsFloat(250);

    QWidget form;
    auto* save = new QPushButton(QStringLiteral("保存"), &form);
    auto* other = new QPushButton(QStringLiteral("退出"), &form);
    // Tag 27 equals FunctionCode; both buttons share the TBitBtn class, so only the tag picks out
    // the save button.
    SetTag(save, 27);
    SetVclClass(save, "TBitBtn");
    SetVclClass(other, "TBitBtn");
    save->setEnabled(true);
    other->setEnabled(true);

    CtrOperation()->CancelEditing(&cb, &form, true);
    EXPECT_EQ(cb.State(), tv::data::DataSetState::Browse);
    EXPECT_EQ(cb.FieldByName(QStringLiteral("ls")).AsFloat(), 100);
    EXPECT_EQ(cb.ChangeCount(), 0);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(other->isEnabled()); // not tagged with the function code

    // Nothing pending: the controls still switch back.
    CtrOperation()->CancelEditing(&cb, &form, true);
    EXPECT_TRUE(save->isEnabled());
    ResetSession();
}

} // namespace
