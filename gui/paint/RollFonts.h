#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace quirkstave
{

/** The faces the roll paints text in, at the interface scale. The editor installs its embedded
    faces at start-up; until then (and in headless tests) the default sans face is used, scaled by
    the interface scale the same way. */
struct RollFonts
{
    enum Face
    {
        app,
        appBold,
        display,
        ui, // the condensed face of the chips and labels, 1.14 times the others' size
        numFaces
    };
    using Provider = juce::Font (*) (float height);

    std::array<Provider, numFaces> providers{};
    float uiScale = 1.0f; // of the default face; an installed face scales itself

    /** The face at a height. Any thread. */
    juce::Font get (Face face, float height) const;

    /** Installs a face for every roll. Message thread, at start-up. */
    static void install (Face face, Provider provider) noexcept;
    /** The installed faces, with the default one at the interface scale. Message thread. */
    static RollFonts installed (float uiScale) noexcept;
};

} // namespace quirkstave
