#pragma once
// Memo paging of the form part (no operations used by this system).
class TclassForm_MemoPageChange {
public:
    TclassForm_MemoPageChange() = default;
};
