#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** The faces the roll paints text in. The editor installs its embedded faces at start-up; until
    then (and in headless tests) the default sans face is used, scaled by the UI scale the same
    way. Message thread. */
struct RollFonts
{
    enum Face
    {
        app,
        appBold,
        display,
        numFaces
    };
    using Provider = juce::Font (*) (float height);

    static juce::Font get (Face face, float height);
    static void install (Face face, Provider provider) noexcept;
};

} // namespace quirkstave
