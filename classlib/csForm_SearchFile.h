#pragma once
// File search of the form part (no operations used by this system).
class TclassForm_FileSearch {
public:
    TclassForm_FileSearch() = default;
};
