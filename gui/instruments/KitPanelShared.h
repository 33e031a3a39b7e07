#pragma once

#include "gui/instruments/InstrumentPanelHelpers.h"
#include "gui/kit/UiFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

// What the kit panel's painters and gestures share. Message thread.
namespace quirkstave::kitpanel
{

inline juce::Font ui (float h)
{
    return scaledUiFont (makeUiFont (h));
}
inline juce::Font app (float h)
{
    return scaledUiFont (appFont (h));
}
inline juce::Font bold (float h)
{
    return scaledUiFont (appBoldFont (h));
}

/** Velocity, pressure, slide, bend; a source outside 0..3 takes the nearest one's colour. */
inline juce::Colour sourceColour (int source)
{
    static const juce::uint32 colours[] = {0xfff5b942, 0xff38d9e8, 0xffa78bfa, 0xfff472b6};
    return juce::Colour (colours[std::clamp (source, 0, 3)]);
}
inline const char* sourceMenuName (int source)
{
    static const char* const names[] = {"Velocity", "Pressure", "Slide", "Bend"};
    return names[std::clamp (source, 0, 3)];
}

inline const char* const knobLabels[] = {"LEVEL", "PAN", "TUNE", "FINE",   "VEL",  "ATK",   "HOLD",
                                         "DEC",   "SUS", "REL",  "CUTOFF", "RESO", "MASTER"};
inline const char* const filterTypeNames[] = {"LP 12", "LP 24", "HP 12", "BP 12",  "Notch",
                                              "HP 24", "BP 24", "Peak",  "Comb +", "Comb -"};

inline juce::Rectangle<int> whole (juce::Rectangle<float> r)
{
    return r.toNearestInt ();
}

/** Fitted text, one line unless told otherwise. */
inline void fitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Justification j,
                    int lines = 1, float minScale = 0.75f)
{
    g.drawFittedText (text, whole (r), j, lines, minScale);
}

/** Single-line text, cut with an ellipsis when too long. */
inline void single (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Justification j)
{
    g.drawText (text, r, j, true);
}

inline bool isKitAudioFile (const juce::String& path)
{
    const int dot = path.lastIndexOfChar ('.');
    if (dot < 0 || dot < path.lastIndexOfChar ('\\'))
        return false;
    const auto ext = path.substring (dot).toLowerCase ();
    return ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".flac" || ext == ".ogg" || ext == ".mp3";
}

inline bool isKitFile (const juce::String& path)
{
    const int dot = path.lastIndexOfChar ('.');
    if (dot < 0 || dot < path.lastIndexOfChar ('\\'))
        return false;
    const auto ext = path.substring (dot).toLowerCase ();
    return ext == ".qvkit" || ext == ".qvkitz";
}

/** The part of a path after its last slash or backslash. */
inline juce::String fileNameOf (const juce::String& path)
{
    const int cut = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    return path.substring (cut + 1);
}

} // namespace quirkstave::kitpanel
