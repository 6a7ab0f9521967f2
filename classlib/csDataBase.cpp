/*
 * Builds the database part, creating its record-editing helper when it is constructed.
 */
#include "classlib/csDataBase.h"

TclassDataBase::TclassDataBase()
{
    if (!AddEditDelPart)
        AddEditDelPart = std::make_unique<TclassDataBase_AddEditDel>();
}
