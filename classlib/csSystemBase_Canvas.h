#pragma once
// Drawing helpers of the system part (no operations used by this system).
class TclassSystem_Canvas {
public:
    TclassSystem_Canvas() = default;
};
