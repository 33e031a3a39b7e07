/*
 * Runs the export dialog: press sends a click to the frame, the tabs or the handler of the tab on
 * show, and the handlers change options or start an export. Whether it is open is a flag in the
 * shared panels, while MIDI choices are kept in AppSettings and audio choices in this object's
 * audioOptions. Rectangles, range facts and the channel mode are asked of the roll at press time,
 * so availability is judged afresh on each click. The exports themselves are run by window
 * callbacks, called after the overlay has closed.
 */
#include "gui/roll/pointer/ExportOverlay.h"
#include "base/BendRange.h"

#include "gui/paint/RollQueries.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/pointer/ExportOverlayPaint.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

bool ExportOverlay::isOpen () const noexcept
{
    return ctx.panels.exportModalOpen;
}

void ExportOverlay::open (int tabToShow)
{
    ctx.panels.exportModalOpen = true;
    // An out-of-range tab is clamped to the nearest end: -1 shows the MIDI tab, 9 the sketch tab.
    tab = juce::jlimit ((int) midi, (int) sketch, tabToShow);
    audioStatus = {}; // the refused MIDI range's hint stays until an available range is chosen
    ctx.surface.repaint ();
}

void ExportOverlay::close ()
{
    ctx.panels.exportModalOpen = false;
    ctx.surface.repaint ();
}

ExportOverlayLayout ExportOverlay::layout () const
{
    return ctx.calls.exportOverlayTables ();
}

juce::String ExportOverlay::refusalText (int range)
{
    // Range 0 falls to the default and has no refusal text.
    switch (range)
    {
        case 1:
            return "Set a loop first: drag on the ruler.";
        case 2:
            return "Select notes in the roll to export just those.";
        case 3:
            return "Turn on the Playlist to export the whole song.";
        default:
            return {};
    }
}

bool ExportOverlay::midiRangeExists (int range) const
{
    return hasExportRange (range, ctx.calls.exportRangeFacts ());
}

bool ExportOverlay::press (juce::Point<float> p)
{
    if (! isOpen ())
        return false;
    // One layout serves the whole press, so every test below sees the same rectangles.
    const auto l = layout ();
    // A press outside the frame closes the overlay and is consumed, so it doesn't also act on what
    // lies beneath.
    if (! l.frame.contains (p) || l.closeBox.contains (p))
    {
        close ();
        return true;
    }
    for (int i = 0; i < (int) l.tabs.size (); ++i)
        if (l.tabs[(size_t) i].contains (p))
        {
            tab = i;
            ctx.surface.repaint ();
            return true;
        }
    if (tab == midi)
        pressMidi (l, p);
    else if (tab == audio)
        pressAudio (l, p);
    else
        pressSketch (l, p);
    ctx.surface.repaint ();
    return true;
}

void ExportOverlay::pressMidi (const ExportOverlayLayout& l, juce::Point<float> p)
{
    auto& settings = AppSettings::instance ();
    for (int i = 0; i < (int) l.formats.size (); ++i)
        if (l.formats[(size_t) i].contains (p))
            return settings.set (&AppSettings::exportMidiFormat, i);
    for (int i = 0; i < (int) l.ranges.size (); ++i)
        if (l.ranges[(size_t) i].contains (p))
        {
            // A refused range is only remembered for its hint; the stored range stays as it was.
            // Choosing an available one clears the hint.
            if (midiRangeExists (i))
            {
                settings.set (&AppSettings::exportMidiRange, i);
                refusedMidiRange = -1;
            }
            else
            {
                refusedMidiRange = i;
            }
            return;
        }
    // Rows the current format hides take no presses.
    const int mode = ctx.calls.exportOverlayChannelMode ();
    if (exportShowsBendRange (mode) && (l.bendMinus.contains (p) || l.bendPlus.contains (p)))
    {
        // Plus adds 1 and minus takes 1 away, with the clamp applied before storing, so a press at
        // either limit changes nothing.
        const int step = l.bendPlus.contains (p) ? 1 : -1;
        return settings.set (&AppSettings::exportBendRange, clampBendRange (settings.exportBendRange + step));
    }
    // Entry i belongs to the rectangle l.switches[i]. The order must match the layout's, and the
    // table needs an entry for each of its switches.
    bool AppSettings::*const switches[] = {&AppSettings::exportIncludePressure, &AppSettings::exportIncludeSlide,
                                           &AppSettings::exportIncludePan, &AppSettings::exportOneTrackPerChannel};
    for (size_t i = 0; i < l.switches.size () && exportShowsExpression (mode); ++i)
        if (l.switches[i].contains (p))
            return settings.set (switches[i], ! (settings.*switches[i]));
    if (l.midiCancel.contains (p))
        return close ();
    if (l.dragOut.contains (p))
        return; // the drag handler starts the drag-out from here
    if (l.exportToFile.contains (p))
    {
        // Closed first, so whatever the callback opens doesn't appear under a modal that is still
        // up. With no callback set, the button just closes the overlay.
        close ();
        if (ctx.calls.windowCallbacks ().onExportMidi)
            ctx.calls.windowCallbacks ().onExportMidi ();
    }
}

void ExportOverlay::pressAudio (const ExportOverlayLayout& l, juce::Point<float> p)
{
    if (l.render.contains (p))
    {
        // An unset canRender counts as yes; a false answer leaves the overlay open.
        if (canRender && ! canRender ())
            return; // the painter says what to load first
        close ();
        if (ctx.calls.windowCallbacks ().onExportAudio)
            ctx.calls.windowCallbacks ().onExportAudio ();
        return;
    }
    // With no audio target the options below take no presses. Render was handled above and has its
    // own check.
    if (hasAudioTarget && ! hasAudioTarget ())
        return;

    auto& o = audioOptions;
    // Gives the column pressed in a row, 0 to 2, or -1 when the press missed the row.
    const auto option = [&l, p] (size_t row) -> int
    {
        for (size_t col = 0; col < 3; ++col)
            if (l.audioOptions[row][col].contains (p))
                return (int) col;
        return -1;
    };
    if (const int c = option (0); c == 0 || c == 1)
    {
        o.format = c;
        // Keeps the pair valid: 32 bits at format 0 becomes 24 on switching to format 1, and stays
        // 24 on switching back.
        if (c == 1 && o.bitDepth == 32)
            o.bitDepth = 24; // FLAC holds no float samples
        return;
    }
    if (const int c = option (1); c >= 0)
    {
        const int depths[] = {16, 24, 32};
        // The other half of that rule: 32 bits is ignored while format 1 is chosen.
        if (! (depths[c] == 32 && o.format == 1))
            o.bitDepth = depths[c];
        return;
    }
    if (const int c = option (2); c >= 0)
    {
        const int rates[] = {44100, 48000, 96000};
        o.sampleRate = rates[c];
        return;
    }
    if (const int c = option (3); c >= 0)
    {
        // Column 0 is accepted without a check. A refused range sets the status text and keeps the
        // previous choice; an accepted one clears the text.
        if (c == 1 && ! ctx.calls.audioRangeAvailable (1))
            audioStatus = "Set a loop first (drag on the ruler)";
        else if (c == 2 && ! ctx.calls.audioRangeAvailable (2))
            audioStatus = "Select some notes first";
        else
            o.range = c, audioStatus = {};
        return;
    }
    // The tail moves in half seconds between 0 and 10, so 0.5 goes down to 0.0 and stays there.
    if (l.tailMinus.contains (p))
        o.tailSeconds = juce::jmax (0.0, o.tailSeconds - 0.5);
    else if (l.tailPlus.contains (p))
        o.tailSeconds = juce::jmin (10.0, o.tailSeconds + 0.5);
    else if (l.normalize.contains (p))
        o.normalize = ! o.normalize;
    else if (l.includeEffects.contains (p))
        o.includeEffects = ! o.includeEffects;
}

void ExportOverlay::pressSketch (const ExportOverlayLayout& l, juce::Point<float> p)
{
    if (l.sketchCancel.contains (p))
        return close ();
    if (l.saveSketch.contains (p))
    {
        close ();
        // A sketch is saved through the window's ordinary save callback, with no options passed.
        if (ctx.calls.windowCallbacks ().onSave)
            ctx.calls.windowCallbacks ().onSave ();
    }
}

} // namespace quirkstave
