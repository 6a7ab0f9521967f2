#include "ctr_Operation.h"

#include "core/DataModule_Checks.h"
#include "platform/data/ClientDataSet.h"

void Tclass_ctr_Operation::CancelEditing(tv::data::ClientDataSet* dataSet, QWidget* form, bool onlyTagged)
{
    try {
        if (dataSet)
            dataSet->Cancel();
    } catch (...) {
        // Nothing to cancel or already gone: the controls switch back anyway.
    }
    ToggleEditControls(form, onlyTagged);
}

Tclass_ctr_Operation* CtrOperation()
{
    static Tclass_ctr_Operation* controller = new Tclass_ctr_Operation();
    return controller;
}
