#pragma once
// Image magnifier of the form part (no operations used by this system).
class TclassForm_ImageMagnifier {
public:
    TclassForm_ImageMagnifier() = default;
};
