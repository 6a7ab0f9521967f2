#pragma once
// File helpers of the file part (no operations used by this system).
class TclassFileBase_File {
public:
    TclassFileBase_File() = default;
};
