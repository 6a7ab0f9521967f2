#include "tenancy/readings/ctr_Operation.h"

#include "core/DataModule_Checks.h"
#include "core/EditCycle.h"
#include "platform/data/ClientDataSet.h"

void Tclass_ctr_Operation::CancelEditing(tv::data::ClientDataSet* dataSet, QWidget* form, bool onlyTagged)
{
    // The row's edit and any change not applied go, a refused one included.
    if (dataSet)
        DropPendingChanges(*dataSet);
    ToggleEditControls(form, onlyTagged);
}

Tclass_ctr_Operation* CtrOperation()
{
    static Tclass_ctr_Operation* controller = new Tclass_ctr_Operation();
    return controller;
}
