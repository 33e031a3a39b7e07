#pragma once

#include "instruments/BuiltInKit.h"

namespace quirkstave
{

/** The per-user Kits folder, created when asked for. Message thread. */
juce::File getKitsFolder ();

/** Names the kit after the file and writes it as a ".qvkit" (sounds relative to the file's
    folder) through a temporary sibling; false leaves the old file as it was. Message thread. */
bool saveKitFile (BuiltInKit& kit, const juce::File& target);

/** Loads a ".qvkit" file, or unpacks a ".qvkitz" package into a new folder of the Kits folder and
    loads the kit inside. Returns an empty text on success, else the message to show; the kit
    is unchanged then. Message thread. */
juce::String loadKitOrPackage (BuiltInKit& kit, const juce::String& path);

/** Writes the kit and its loaded sounds as a ".qvkitz" package (the extension is given to the
    file) and returns the hint to show. A failed export leaves an existing package untouched.
    Message thread. */
juce::String exportKitWithSounds (BuiltInKit& kit, const juce::File& chosen);

/** One of the pad editor's twelve knobs (0 level .. 11 resonance) set from a 0..1 position, then
    the region rule and a publication. Message thread. */
void setPadParameter (BuiltInKit& kit, int pad, int parameter, float value);

/** The kit name made a legal file name (for the package's kit file). */
juce::String kitFileStem (const juce::String& kitName);

} // namespace quirkstave
