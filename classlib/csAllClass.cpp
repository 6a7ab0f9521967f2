/*
 * Builds the class library's root object. The constructor creates each area's part object and
 * counts every construction in a file-local counter. GetAllClass hands out one root, made on its
 * first call, and ConstructedCount reads that counter.
 */
#include "classlib/csAllClass.h"

namespace {
// Incremented by every TclassAllClass constructor and read only through ConstructedCount.
int g_constructed = 0;
}

TclassAllClass::TclassAllClass()
{
    ++g_constructed;
    // In this order; each only while still empty.
    if (!DataBasePart) DataBasePart = std::make_unique<TclassDataBase>();
    if (!DataTypePart) DataTypePart = std::make_unique<TclassDataType>();
    if (!DatetimePart) DatetimePart = std::make_unique<TclassDatetimeBase>();
    if (!FilePart) FilePart = std::make_unique<TclassFileBase>();
    if (!FormPart) FormPart = std::make_unique<TclassForm>();
    if (!FormBasePart) FormBasePart = std::make_unique<TclassFormBase>();
    if (!InternetPart) InternetPart = std::make_unique<TclassInternetBase>();
    if (!RestrictPart) RestrictPart = std::make_unique<TclassRestrictBase>();
    if (!SystemPart) SystemPart = std::make_unique<TclassSystem>();
    if (!SystemBasePart) SystemBasePart = std::make_unique<TclassSystemBase>();
    if (!TypeChangePart) TypeChangePart = std::make_unique<TclassTypeChangeBase>();
}

int TclassAllClass::ConstructedCount() { return g_constructed; }

TclassAllClass* GetAllClass()
{
    // Never freed: parts stay valid until the process ends.
    static TclassAllClass* root = new TclassAllClass;
    return root;
}
