#pragma once

#include "gui/paint/RollQueries.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{
struct RollHostSlot;
struct RollView;

/** The roll's readouts of what sounds: the "Notes:" line of live input, the "Key:" line at the
    playhead and the pitches the header shows at the playhead, with the live input they read.
    Message thread. */
class RollReadouts
{
public:
    /** The readouts read the view the roll keeps and the host in the slot. */
    RollReadouts (RollView& v, const RollHostSlot& host) noexcept : view (v), hostSlot (host) {}

    /** The "Notes:" readout of what sounds from live input: the host's held MIDI keys, the held
        preview notes, the held keys moved by their channel's bend. Empty without a host, in
        trigger playback and while nothing sounds. */
    juce::String soundingChordText ();
    /** The "Key:" readout at the playhead while the transport plays; empty otherwise. */
    juce::String playheadKeyText ();
    /** What sounds at the playhead while playing and the keys held on the host's MIDI input,
        else the selected (or focused) notes; lowest first, at most 8. */
    std::vector<SoundingPitch> soundingPitchesAtPlayhead () const;

    /** Preview notes held on the keys column or the computer keyboard (the key handling writes it). */
    std::vector<int> heldPreviewNotes;

private:
    RollView& view;
    const RollHostSlot& hostSlot;
};

} // namespace quirkstave
