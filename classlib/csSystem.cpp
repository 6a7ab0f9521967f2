/*
 * Gives the system part its canvas helper when built.
 */
#include "classlib/csSystem.h"

TclassSystem::TclassSystem()
{
    if (!CanvasPart)
        CanvasPart = std::make_unique<TclassSystem_Canvas>();
}
