#pragma once
// Database part of the class library (no operations used by this system).
#include "classlib/csDataBase_AddEditDel.h"
#include <memory>

class TclassDataBase {
public:
    TclassDataBase();
    std::unique_ptr<TclassDataBase_AddEditDel> AddEditDelPart;
};
