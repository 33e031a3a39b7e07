/*
 * Plays a key of the keys column while the left button is held, and lets the column's right edge
 * be dragged to a new width. A press picks one of the two modes: glissKey holds the sounding key,
 * keysResizeActive marks the resize. The drag serves the resize first and otherwise glides from
 * key to key through sound (). The release ends both, so it has to follow each press that started
 * one.
 */
#include "gui/roll/pointer/KeysColumnClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/pointer/RollGestures.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <utility>

namespace quirkstave
{

namespace
{
constexpr int auditionChannel = 16;
} // namespace

void KeysColumnClicks::sound (int note)
{
    RollSoundHost* host = ctx.host ();
    if (host == nullptr)
        return;
    // The old key's note-off goes out before the new key's note-on, so a glide from 60 to 62 never
    // leaves 60 hanging.
    if (glissKey >= 0 && glissKey != note)
        host->pushGuiMidiMessage (juce::MidiMessage::noteOff (auditionChannel, glissKey, (juce::uint8) 0));
    // Kept even when the preview setting is off, so that drag and release go on tracking the key.
    glissKey = note;
    // The bend comes before the note-on, so the note starts at its tuned pitch instead of sliding
    // into it.
    host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (auditionChannel, ctx.calls.tuningBendForKey (note)));
    if (AppSettings::instance ().previewOnPianoKeys)
        host->pushGuiMidiMessage (juce::MidiMessage::noteOn (auditionChannel, note, (juce::uint8) 100));
    ctx.surface.repaint ();
}

bool KeysColumnClicks::press (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount)
{
    auto& g = ctx.view.geometry;
    if (p.x >= (float) g.keysWidth || p.y < (float) g.headerHeight)
        return false;
    if (mods.isRightButtonDown ())
    {
        const int note = g.yToNoteNumber (p.y);
        if (note >= 0 && note <= 127)
            ctx.calls.openRowSettings (note, p.y);
        // A right press outside keys 0 to 127 opens no card but is still taken.
        return true;
    }
    if (! mods.isLeftButtonDown ())
        return false;
    if (g.isKeysEdgeAt (p.x, p.y))
    {
        if (clickCount >= 2)
        {
            // Back to the automatic width.
            AppSettings::instance ().setPianoKeyUserWidth (0);
            ctx.calls.updateKeysWidth ();
        }
        else
        {
            keysResizeActive = true;
            ctx.edits.setActiveGesture ((int) GestureKind::panelResize);
        }
        ctx.surface.repaint ();
        return true;
    }
    const int note = g.yToNoteNumber (p.y);
    if (note >= 0 && note <= 127)
        sound (note);
    return true;
}

bool KeysColumnClicks::drag (juce::Point<float> p)
{
    if (keysResizeActive)
    {
        // The width follows the pointer; the release keeps it.
        auto& g = ctx.view.geometry;
        const int width = juce::jlimit (28, 240, (int) std::lround (p.x));
        if (width != g.keysWidth)
        {
            // Sets the field directly at each step; the setter is called once, by the release.
            AppSettings::instance ().pianoKeyUserWidth = width;
            g.keysWidth = width;
            ctx.surface.repaint ();
        }
        return true;
    }
    if (glissKey < 0)
        return false;
    // Only over the keys: out in the grid the last key goes on sounding until the release.
    const auto& g = ctx.view.geometry;
    const int note = g.yToNoteNumber (p.y);
    if (p.x < (float) g.keysWidth && note >= 0 && note <= 127 && note != glissKey)
        sound (note);
    return true;
}

void KeysColumnClicks::release ()
{
    if (glissKey >= 0)
        if (RollSoundHost* host = ctx.host ())
            host->pushGuiMidiMessage (juce::MidiMessage::noteOff (auditionChannel, glissKey, (juce::uint8) 0));
    glissKey = -1;
    // A drag of the edge set a width of its own; a click leaves the width as it was.
    if (auto& settings = AppSettings::instance ();
        std::exchange (keysResizeActive, false) && settings.pianoKeyUserWidth > 0)
        settings.setPianoKeyUserWidth (settings.pianoKeyUserWidth);
}

} // namespace quirkstave
