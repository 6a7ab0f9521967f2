#pragma once
// Image thumbnails of the form part (no operations used by this system).
class TclassForm_ImageMiniature {
public:
    TclassForm_ImageMiniature() = default;
};
