#pragma once
// List-view helpers of the form part (no operations used by this system).
class TclassForm_ListView {
public:
    TclassForm_ListView() = default;
};
