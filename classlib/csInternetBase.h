#pragma once
// Internet part of the class library (no operations used by this system).
class TclassInternetBase {
public:
    TclassInternetBase() = default;
};
