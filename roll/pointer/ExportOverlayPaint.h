#pragma once

#include "roll/paint/RollQueries.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class PianoRollEditor;

/** What the MIDI ranges need of the roll now: the press handler and the painter ask the same
    facts, so a range drawn enabled is one a press can choose. Message thread. */
ExportRangeFacts exportRangeFacts (const PianoRollEditor& roll);

/** Whether an audio render range can be chosen: Loop (1) while the timeline has an end, Selection
    (2) while notes are selected, All always. Message thread. */
bool audioRangeAvailable (const PianoRollEditor& roll, int kind);

/** Whether the MIDI tab shows (and takes presses on) the bend range row and the expression
    switches for a channel mode: bends from the bend lane on, expression from MPE on. Any thread. */
constexpr bool exportShowsBendRange (int channelMode) noexcept
{
    return channelMode > 1;
}
constexpr bool exportShowsExpression (int channelMode) noexcept
{
    return channelMode > 2;
}

/** The channel mode the MIDI tab shows and exports. Message thread. */
int exportOverlayChannelMode (const PianoRollEditor& roll);

/** The drag card's summary: the note count (none for the song), the format and the range, cut
    down to what fits a width in a font. Message thread. */
juce::String exportDragSummary (const PianoRollEditor& roll, const juce::Font& font, float width);

/** The open export overlay drawn over the whole roll from its state and the layout its presses
    use; nothing while it is closed. The pointer position gives the hover looks. Message thread
    (paint). */
void paintExportOverlay (const PianoRollEditor& roll, juce::Graphics& g, juce::Point<float> pointer);

/** The pointer moved over the open overlay: repaints it so the hover looks follow and returns the
    cursor (a dragging hand over the drag card, a pointing hand over a control). Message thread. */
juce::MouseCursor::StandardCursorType exportOverlayHover (PianoRollEditor& roll, juce::Point<float> pointer);

} // namespace quirkstave
