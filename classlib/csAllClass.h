#pragma once
// The class library's root object: one part object per area, built together
// on the first GetAllClass() and kept until the process ends.
//   GetAllClass()->DatetimePart->ShiftDateStr("20240131", 1, 1)
//   GetAllClass()->FormBasePart->MoneyToChinese("12.5")
//   GetAllClass()->FilePart->ReadIniString(dir + "login.ini", "login1", "dk")
#include "classlib/csDataBase.h"
#include "classlib/csDataType.h"
#include "classlib/csDatetimeBase.h"
#include "classlib/csFileBase.h"
#include "classlib/csForm.h"
#include "classlib/csFormBase.h"
#include "classlib/csInternetBase.h"
#include "classlib/csRestrictBase.h"
#include "classlib/csSystem.h"
#include "classlib/csSystemBase.h"
#include "classlib/csTypeChangeBase.h"

#include <memory>

class TclassAllClass {
public:
    TclassAllClass();

    std::unique_ptr<TclassDataBase> DataBasePart;
    std::unique_ptr<TclassDataType> DataTypePart;
    std::unique_ptr<TclassDatetimeBase> DatetimePart;
    std::unique_ptr<TclassFileBase> FilePart;
    std::unique_ptr<TclassForm> FormPart;
    std::unique_ptr<TclassFormBase> FormBasePart;
    std::unique_ptr<TclassInternetBase> InternetPart;
    std::unique_ptr<TclassRestrictBase> RestrictPart;
    std::unique_ptr<TclassSystem> SystemPart;
    std::unique_ptr<TclassSystemBase> SystemBasePart;
    std::unique_ptr<TclassTypeChangeBase> TypeChangePart;

    // How many roots were built in this process (1 after the first GetAllClass).
    static int ConstructedCount();
};

TclassAllClass* GetAllClass();
