#pragma once

#include "gui/tools/harmony/StampPalette.h"

namespace quirkstave
{

/** What the palette's files share. Message thread. */
namespace stamppalette
{
inline const juce::Colour offFill (0xFF0F0F14), offLine (0xFF252530), offText (0xFF94A3B8);

inline int firstHit (const std::vector<juce::Rectangle<float>>& rects, juce::Point<float> at)
{
    for (size_t i = 0; i < rects.size (); ++i)
        if (rects[i].contains (at))
            return (int) i;
    return -1;
}

/** Where the user's pattern saved in the file sits now, -1 when it is gone. */
inline int indexOfUserStamp (const StampLibrary& library, const juce::File& file)
{
    if (file == juce::File ())
        return -1;
    for (size_t i = 0; i < library.stamps.size (); ++i)
        if (library.stamps[i].file == file && ! library.stamps[i].isFactory)
            return (int) i;
    return -1;
}
} // namespace stamppalette

} // namespace quirkstave
