#pragma once
// File copying helpers of the file part (no operations used by this system).
class TclassFileBase_Copy {
public:
    TclassFileBase_Copy() = default;
};
