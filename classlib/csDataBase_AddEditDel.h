#pragma once
// Record editing helpers of the database part (no operations used by this system).
class TclassDataBase_AddEditDel {
public:
    TclassDataBase_AddEditDel() = default;
};
