/*
 * Registers two function forms with the dispatcher, each as a factory that creates the form
 * without a parent.
 */
#include "core/SettingsForms.h"

#include "core/FormRegistry.h"
#include "core/uSmallForm.h"
#include "core/uSystem2.h"

namespace tv::core {

void RegisterSettingsForms()
{
    RegisterFunctionForm(5, [] { return static_cast<QWidget*>(new TfrmSystem2(nullptr)); });
    RegisterFunctionForm(40, [] { return static_cast<QWidget*>(new TfrmSmallForm(nullptr)); });
}

} // namespace tv::core
