#pragma once
// System part of the class library (no operations used by this system).
#include "classlib/csSystemBase_Canvas.h"
#include <memory>

class TclassSystem {
public:
    TclassSystem();
    std::unique_ptr<TclassSystem_Canvas> CanvasPart;
};
