#pragma once
// GB/Big5 conversion of the system-base part (no operations used by this system).
class TclassSystemBase_GB_Big {
public:
    TclassSystemBase_GB_Big() = default;
};
