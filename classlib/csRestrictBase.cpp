/*
 * Fits text to a width and hands out the restriction part's single instance, built on first use.
 */
#include "classlib/csRestrictBase.h"

QString TclassRestrictBase::PadLeft(const QString& text, const QString& fill, int width) const
{
    QString r = text;
    const QString f = fill.isEmpty() ? QStringLiteral(" ") : fill;
    // A negative width cuts the text to empty, and the loop below then adds nothing.
    if (r.size() > width)
        r = r.left(std::max(0, width));
    while (r.size() < width)
        r.prepend(f);
    return r;
}

TclassRestrictBase* GetRestrictBase()
{
    static TclassRestrictBase* instance = new TclassRestrictBase;
    return instance;
}
