#include "tenancy/houses/HouseChangeRegistry.h"

#include "tenancy/houses/uFwsx.h"
#include "tenancy/houses/uHdh.h"
#include "tenancy/houses/uYskbg.h"
#include "tenancy/houses/u_mx_tp.h"
#include "tenancy/houses/ufw_mz.h"
#include "tenancy/houses/ufw_tsbz.h"
#include "tenancy/houses/uzj_dz.h"
#include "tenancy/houses/uzjdz_edit.h"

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
