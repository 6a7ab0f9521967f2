#include "tenancy/HouseChangeRegistry.h"

#include "tenancy/ufw_mz.h"
#include "tenancy/uzj_dz.h"
#include "tenancy/uzjdz_edit.h"

void RegisterHouseChangeForms()
{
    RegisterIncreaseStepsForm();    // Tfrmzj_dz: the house editor's 递增
    RegisterIncreaseListForm();     // Tfrmzjdz_edit: the house list's 租金递增设置
    RegisterRentFreeMonthsForm();   // Tfrm_fw_mz: the control panel
}
