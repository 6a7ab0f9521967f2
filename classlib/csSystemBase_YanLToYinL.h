#pragma once
// Solar/lunar date conversion of the system-base part (no operations used by this system).
class TclassSystemBase_YdateChangeYdate {
public:
    TclassSystemBase_YdateChangeYdate() = default;
};
