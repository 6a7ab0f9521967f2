#pragma once
// Trimming as the program has always done it: every control character and
// blank (code ≤ 32) goes from both ends, not only what Qt counts as space.
#include <QString>

namespace tv::text {

inline QString TrimControls(const QString& s)
{
    int b = 0;
    int e = int(s.size());
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

} // namespace tv::text
