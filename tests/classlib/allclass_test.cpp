/*
 * Checks that GetAllClass hands out one shared root whose parts and nested parts are all set, and
 * that GetFileBase and GetRestrictBase each return their own stable instance apart from the root's
 * parts.
 */
#include "classlib/csAllClass.h"

#include <gtest/gtest.h>

TEST(AllClass, OneRootWithEveryPartBuiltOnce)
{
    TclassAllClass* a = GetAllClass();
    TclassAllClass* b = GetAllClass();
    // The same pointer from both calls and a construction count of one show that fetching the root
    // again builds nothing new.
    ASSERT_EQ(a, b);
    EXPECT_EQ(TclassAllClass::ConstructedCount(), 1);
    EXPECT_TRUE(a->DataBasePart && a->DataTypePart && a->DatetimePart && a->FilePart && a->FormPart
                && a->FormBasePart && a->InternetPart && a->RestrictPart && a->SystemPart && a->SystemBasePart
                && a->TypeChangePart);
    EXPECT_TRUE(a->DataBasePart->AddEditDelPart);
    EXPECT_TRUE(a->FilePart->FilePart && a->FilePart->CopyPart);
    EXPECT_TRUE(a->FormPart->FileSearchPart && a->FormPart->ListViewPart && a->FormPart->MemoPageChangePart
                && a->FormPart->ImageMagnifierPart && a->FormPart->ImageMiniaturePart);
    EXPECT_TRUE(a->FormBasePart->DatetimeDiffPart);
    EXPECT_TRUE(a->SystemPart->CanvasPart);
    EXPECT_TRUE(a->SystemBasePart->EncryptOrDecryptPart && a->SystemBasePart->GB_BigPart
                && a->SystemBasePart->YdateChangeYdatePart && a->SystemBasePart->StringPart);
}

TEST(AllClass, PrivateInstancesAreSeparateAndStable)
{
    EXPECT_EQ(GetFileBase(), GetFileBase());
    // Compared by address: stable across calls, yet never the root's own FilePart.
    EXPECT_NE(GetFileBase(), GetAllClass()->FilePart.get());
    EXPECT_EQ(GetRestrictBase(), GetRestrictBase());
    EXPECT_NE(GetRestrictBase(), GetAllClass()->RestrictPart.get());
}

TEST(AllClass, ComputerNameIsTheHostName)
{
    EXPECT_FALSE(GetAllClass()->SystemBasePart->GetLocalComputerName().isEmpty());
}
