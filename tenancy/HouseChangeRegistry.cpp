#include "tenancy/HouseChangeRegistry.h"

#include "tenancy/uFwsx.h"
#include "tenancy/u_mx_tp.h"
#include "tenancy/uHdh.h"
#include "tenancy/uYskbg.h"
#include "tenancy/ufw_mz.h"
#include "tenancy/ufw_tsbz.h"
#include "tenancy/uzj_dz.h"
#include "tenancy/uzjdz_edit.h"

void RegisterHouseChangeForms()
{
    RegisterIncreaseStepsForm();    // Tfrmzj_dz: the house editor's 递增
    RegisterIncreaseListForm();     // Tfrmzjdz_edit: the house list's 租金递增设置
    RegisterRentFreeMonthsForm();   // Tfrm_fw_mz: the control panel
    RegisterForcedChangeForm();     // TfrmYskbg: the house list's 信息强行变更, the control panel
    RegisterSpecialMarkForm();      // Tfrmfw_tsbz: the house list's 房屋特殊标志
    RegisterDisplayOrderForm();     // TfrmFwsx: the control panel
    RegisterTenantCorrectionForm(); // TfrmHdh: the house list's 修改租户资料
    RegisterDocumentPhotoForms();   // Tfrm_mx_tp, Tfrm_dj_tp: the journal's audit
}
