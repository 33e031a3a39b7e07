#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{

class PianoRollEditor;
class StampPalette;

/** The Stamp tool's palette over the roll: shown while the Stamp tool is active (its choices kept
    while another tool is), its chord handed to the Stamp's chord building and sound, its picked
    pattern to the pattern placement. Message thread. */
class RollStampPalette
{
public:
    explicit RollStampPalette (PianoRollEditor& r) noexcept;
    ~RollStampPalette ();

    /** Shows or hides the palette for the current tool and places it; the roll's tick calls it. */
    void sync ();
    StampPalette* get () const noexcept { return palette.get (); }

private:
    void takeChord ();
    void takePattern ();

    PianoRollEditor& roll;
    std::unique_ptr<StampPalette> palette;

    JUCE_DECLARE_NON_COPYABLE (RollStampPalette)
};

} // namespace quirkstave
