/*
 * Builds the built-in note gradients afresh on each call, as names with their colour stops.
 */
#include "appearance/GradientPresets.h"

namespace quirkstave
{

std::vector<GradientPreset> buildGradientPresets ()
{
    // The arrow in two of the names is spelled as UTF-8 bytes. A plain const char* given to
    // juce::String is taken as ASCII, so those names must go through CharPointer_UTF8.
    auto utf8 = [] (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); };
    // In every list the positions rise from 0 to 1, and the colours are 0xAARRGGBB with full
    // alpha.
    return {
        {utf8 ("Cool \xe2\x86\x92 Hot"),
         {{0.0f, 0xff0066ffu}, {0.25f, 0xff00ccffu}, {0.5f, 0xff22c55eu}, {0.75f, 0xfffbbf24u}, {1.0f, 0xffef4444u}}},
        {utf8 ("Ice \xe2\x86\x92 Fire"),
         {{0.0f, 0xff0066ffu}, {0.35f, 0xff00ccffu}, {0.5f, 0xffffffffu}, {0.65f, 0xffffcc00u}, {1.0f, 0xffff3300u}}},
        {"Neon Pulse", {{0.0f, 0xff00ff88u}, {0.5f, 0xffff00ffu}, {1.0f, 0xff00ff88u}}},
        {"Sunset", {{0.0f, 0xff4c1d95u}, {0.33f, 0xffec4899u}, {0.66f, 0xfff97316u}, {1.0f, 0xfffbbf24u}}},
        {"Ocean", {{0.0f, 0xff0c4a6eu}, {0.5f, 0xff0891b2u}, {1.0f, 0xff6ee7b7u}}},
        {"Mono Fade", {{0.0f, 0xff1a1a2eu}, {1.0f, 0xff22c55eu}}},
        {"Rainbow",
         {{0.0f, 0xffff0000u},
          {0.167f, 0xffff8800u},
          {0.333f, 0xffffff00u},
          {0.5f, 0xff00ff00u},
          {0.667f, 0xff0088ffu},
          {0.833f, 0xff8800ffu},
          {1.0f, 0xffff0088u}}},
        {"Thermal", {{0.0f, 0xff000000u}, {0.33f, 0xffcc0000u}, {0.66f, 0xffffcc00u}, {1.0f, 0xffffffffu}}},
    };
}

} // namespace quirkstave
