/*
 * Registers by class name the windows of payments out that are opened by name: the owner and
 * fixed-expense payments with their correction lists, the two launch panels, the owner-house
 * expense slips and the bank transfer list.
 */
#include "records/payments/PaymentOutForms.h"

#include "records/payments/uBfy_yz1.h"
#include "records/payments/uGdzc_fk.h"
#include "records/payments/uGdzc_fk1.h"
#include "records/payments/uYh_hz1.h"
#include "records/payments/uYz_fk.h"
#include "records/payments/uYz_fk1.h"
#include "records/payments/ukzt1.h"
#include "records/payments/ukzt2.h"

#include "core/FormRegistry.h"

// Each factory creates a new window on every call. The registered name is the string a caller
// passes to open it.
void tv::records::RegisterPaymentOutForms()
{
    tv::core::RegisterNamedForm(QStringLiteral("TfrmYz_fk"), [] { return new TfrmYz_fk; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmGdzc_fk"), [] { return new TfrmGdzc_fk; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmYz_fk1"), [] { return new TfrmYz_fk1; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmGdzc_fk1"), [] { return new TfrmGdzc_fk1; });
    tv::core::RegisterNamedForm(QStringLiteral("Tfrmkzt1"), [] { return new Tfrmkzt1; });
    tv::core::RegisterNamedForm(QStringLiteral("Tfrmkzt2"), [] { return new Tfrmkzt2; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmBfy_yz"), [] { return new TfrmBfy_yz; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmBfy_yz1"), [] { return new TfrmBfy_yz1; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmYh_hz1"), [] { return new TfrmYh_hz1; });
}
