#pragma once
// String helpers of the system-base part (no operations used by this system).
class TclassSystemBase_String {
public:
    TclassSystemBase_String() = default;
};
