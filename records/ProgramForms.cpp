#include "records/payments/PaymentOutForms.h"
#include "records/ProgramForms.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/SettingsForms.h"
#include "core/U_Preview.h"
#include "core/ascidnum.h"
#include "core/uMain.h"
#include "core/uMain_tp.h"
#include "records/basedata/uBaseinfo.h"
#include "records/clients/ClientForms.h"
#include "records/housekeeping/uKzt.h"
#include "records/journal/uStat_mx.h"
#include "records/payments/uYz_fk.h"
#include "records/sms/uDx.h"
#include "records/sms/u_dx_pt.h"
#include "records/statistics/StatisticsForms.h"
#include "tenancy/billing/uBfy.h"
#include "tenancy/billing/uSf.h"
#include "tenancy/billing/uSf1.h"
#include "tenancy/checkin/uRz.h"
#include "tenancy/checkin/uRz1.h"
#include "tenancy/checkout/uSfTf.h"
#include "tenancy/checkout/uSfTf1.h"
#include "tenancy/houses/HouseChangeRegistry.h"
#include "tenancy/houses/uFw.h"
#include "tenancy/meters/uFw_db.h"
#include "tenancy/readings/uOperation.h"
#include "tenancy/readings/uOperation2.h"
#include "tenancy/shared/uSel_client.h"

void RegisterProgramForms()
{
    RegisterHomePage();
    tv::core::RegisterSettingsForms(); // 5 basic settings, 40 password change
    tv::records::RegisterBaseinfoForms(); // base data: 4 16 17 18 35 66 81 83 84 200 203 305 567 678
    RegisterHouseListForm(); // 14 house list
    tv::core::SetRegionCodeLoader([](const QString& path) { LoadRegionCodes(path); });
    RegisterMeterSwitchingForm(); // 电表控制 on the home page
    tv::core::RegisterFunctionForm(300, [] { return new TfrmDx; }); // 短信群发收费通知
    RegisterCheckInForm(); // 入住登记 of the house list
    RegisterPickerForms(); // the client and house pickers
    RegisterCheckInCorrectionForm(); // 26 check-in correction and history
    RegisterCheckOutForms(); // 退房处理 of the house list
    RegisterCheckOutListForm(); // 87 check-out list and correction
    tv::records::RegisterClientForms(); // 13 clients, 1 comprehensive query, ID cards, blacklist
    tv::records::RegisterPaymentOutForms(); // payments to owners and fixed expenses
    RegisterJournalForm(); // 2 财务流水帐, also by class name for the house list and the bank journal
    RegisterPaymentForms(); // 28 payment, the house list's settlement, batch prints
    tv::records::RegisterStatisticsForms(); // integrity index, receivable table, rent and profit statistics
    RegisterPaidBillCorrectionForm(); // 112 paid-bill correction, the journal's receipts
    RegisterFeeSlipForms(); // 中途补交费用: the house list's new slip, the home page's list
    RegisterControlPanelForms(); // 109 control panel with the tidy-up, 111 correction panel, the home page's error check
    RegisterHouseChangeForms(); // increase steps, rent-free months, house-data changes, document photos
    RegisterMeterReadingForms(); // 27 meter-reading entry
    RegisterBatchSettlementForm(); // 21 batch settlement
}
