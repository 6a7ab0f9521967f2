#pragma once
// Controller of meter-reading entry: leaving edit mode without saving.
class QWidget;

namespace tv::data {
class ClientDataSet;
}

class Tclass_ctr_Operation {
public:
    // Drops the dataset's pending insert or edit and every change of it not
    // applied (errors ignored) and switches the form's edit controls back.
    void CancelEditing(tv::data::ClientDataSet* dataSet, QWidget* form, bool onlyTagged);
};

// The process-wide controller, created on first use.
Tclass_ctr_Operation* CtrOperation();
