#pragma once
// Type conversions part of the class library (no operations used by this system).
class TclassTypeChangeBase {
public:
    TclassTypeChangeBase() = default;
};
