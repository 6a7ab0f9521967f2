#pragma once
// Date differences of the form-base part (no operations used by this system).
class TclassFormBase_DatetimeDiff {
public:
    TclassFormBase_DatetimeDiff() = default;
};
