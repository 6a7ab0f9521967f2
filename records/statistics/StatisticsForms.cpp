/*
 * Puts each statistics window into the core registry. Five are registered by class name through a
 * factory that makes a window delete itself when closed. The device query window is registered as
 * the dispatcher's function 201 without that attribute.
 */
#include "records/statistics/StatisticsForms.h"

#include "core/FormRegistry.h"
#include "records/statistics/uCxzs.h"
#include "records/statistics/uFw_xz.h"
#include "records/statistics/uQry_fwsb.h"
#include "records/statistics/uStat_mx3_21.h"
#include "records/statistics/uStat_mx_tj.h"
#include "records/statistics/uStat_mx_tj1.h"

namespace tv::records {

namespace {
// Opened outside the dispatcher: each window releases itself when closed.
template <class Form>
QWidget* owned()
{
    // A bare new window with no parent: ownership passes to the caller, and closing the window
    // frees it.
    auto* f = new Form;
    f->setAttribute(Qt::WA_DeleteOnClose);
    return f;
}
} // namespace

void RegisterStatisticsForms()
{
    // The names are the keys callers look windows up by, so renaming a class's key breaks its
    // button or menu item.
    tv::core::RegisterNamedForm(QStringLiteral("TfrmCxzs"), &owned<TfrmCxzs>);
    tv::core::RegisterNamedForm(QStringLiteral("TfrmStat_mx3_21"), &owned<TfrmStat_mx3_21>);
    tv::core::RegisterNamedForm(QStringLiteral("TfrmStat_mx_tj"), &owned<TfrmStat_mx_tj>);
    tv::core::RegisterNamedForm(QStringLiteral("TfrmStat_mx_tj1"), &owned<TfrmStat_mx_tj1>);
    tv::core::RegisterNamedForm(QStringLiteral("TfrmFw_xz"), &owned<TfrmFw_xz>);
    // The dispatcher opens and releases it.
    tv::core::RegisterFunctionForm(201, [] { return static_cast<QWidget*>(new TfrmQry_fwsb); });
}

} // namespace tv::records
