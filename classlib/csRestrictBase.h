#pragma once
// Restriction part: text fitting. PadLeft is reached through GetRestrictBase().
#include <QString>

class TclassRestrictBase {
public:
    // text cut to width, or filled on the left with fill (a blank when fill is
    // empty) until at least width long; a fill of several characters may overshoot.
    QString PadLeft(const QString& text, const QString& fill, int width) const;
};

// The restriction module's own instance, built on first use, never freed.
TclassRestrictBase* GetRestrictBase();
