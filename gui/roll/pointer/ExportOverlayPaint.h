#pragma once

#include "gui/paint/RollQueries.h"
#include "gui/roll/pointer/ExportOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace quirkstave
{

class RollDragOut;
struct RollPointerContext;

/** What the export overlay's painter and its facts read instead of the roll: the roll's context,
    the overlay's state and the MIDI drag-out whose options it shows. Message thread. */
struct ExportOverlayParts
{
    const RollPointerContext& ctx;
    const ExportOverlay& overlay;
    const RollDragOut& dragOut;
};

/** What the MIDI ranges need of the roll now: the press handler and the painter ask the same
    facts, so a range drawn enabled is one a press can choose. Message thread. */
ExportRangeFacts exportRangeFacts (const ExportOverlayParts& parts);

/** Whether an audio render range can be chosen: Loop (1) while the timeline has an end, Selection
    (2) while notes are selected, All always. Message thread. */
bool audioRangeAvailable (const ExportOverlayParts& parts, int kind);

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
int exportOverlayChannelMode (const ExportOverlayParts& parts);

/** The drag card's summary: the note count (none for the song), the format and the range, cut
    down to what fits a width in a font. Message thread. */
juce::String exportDragSummary (const ExportOverlayParts& parts, const juce::Font& font, float width);

/** The overlay's panel for the tab it shows: SKETCH a fixed card, AUDIO and MIDI as wide as the
    interface scale asks (within the roll) and as high as their content; the MIDI panel's top stays
    put when the format changes. Centred in the roll. Message thread. */
juce::Rectangle<float> exportOverlayLayout (const ExportOverlayParts& parts);

/** The panel with every control of the shown tab where the painter draws it; the other tabs'
    controls are empty, so a press can only land on what is drawn. Message thread. */
ExportOverlayLayout exportOverlayTables (const ExportOverlayParts& parts);

/** The MIDI tab's content from a top-left point and width: formats, ranges and, by mode (-1 the
    current one), the bend range, expression and channel rows. With no context it only measures;
    with a table it records where each control lies. Returns the content's height. Message thread. */
float paintMidiExportTab (const ExportOverlayParts& parts, juce::Graphics* g, float x, float top, float width,
                          ExportOverlayLayout* table, int mode, juce::Point<float> pointer);

/** The AUDIO tab's content the same way: the reason nothing renders, the format, depth, rate and
    range choices, the tail and the two switches; nothing while the roll has no render options.
    Message thread. */
float paintAudioExportTab (const ExportOverlayParts& parts, juce::Graphics* g, float x, float top, float width,
                           ExportOverlayLayout* table, juce::Point<float> pointer);

/** The card a MIDI file is dragged out of, with what the drag would carry. Message thread. */
void paintDragToDawCard (const ExportOverlayParts& parts, juce::Graphics& g, juce::Rectangle<float> card,
                         juce::Point<float> pointer);

/** The open export overlay drawn over the whole roll from its state and the layout its presses
    use; nothing while it is closed. The pointer position gives the hover looks. Message thread
    (paint). */
void paintExportOverlay (const ExportOverlayParts& parts, juce::Graphics& g, juce::Point<float> pointer);

/** The pointer moved over the open overlay: repaints it so the hover looks follow and returns the
    cursor (a dragging hand over the drag card, a pointing hand over a control), or none when the
    cursor stays as it was (outside the frame on the MIDI tab). Message thread. */
std::optional<juce::MouseCursor::StandardCursorType> exportOverlayHover (const ExportOverlayParts& parts,
                                                                         juce::Point<float> pointer);

} // namespace quirkstave
