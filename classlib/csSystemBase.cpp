/*
 * Builds the system-base part's helper objects and answers the computer's name through the
 * platform's system layer.
 */
#include "classlib/csSystemBase.h"
#include "platform/system/PathMap.h"

TclassSystemBase::TclassSystemBase()
{
    if (!EncryptOrDecryptPart)
        EncryptOrDecryptPart = std::make_unique<TclassSystemBase_EncryptOrDecrypt>();
    if (!GB_BigPart)
        GB_BigPart = std::make_unique<TclassSystemBase_GB_Big>();
    if (!YdateChangeYdatePart)
        YdateChangeYdatePart = std::make_unique<TclassSystemBase_YdateChangeYdate>();
    if (!StringPart)
        StringPart = std::make_unique<TclassSystemBase_String>();
}

// Passed on unchanged from tv::system::computerName.
QString TclassSystemBase::GetLocalComputerName() const { return tv::system::computerName(); }
