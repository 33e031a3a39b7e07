/*
 * Holds the arithmetic behind the note design panel: it joins the two end colours and the inner
 * stops into a gradient, routes the picker's colour to the working design or into notes, times the
 * "Saved" label and reads typed pitches. The picker works in hue, saturation and brightness, and
 * its colour becomes ARGB only when it is applied.
 */
#include "gui/roll/NoteDesignState.h"
#include "gui/roll/PitchEntry.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// Zero stands for "never saved", so a real stamp must not be zero.
juce::uint32 savedStamp = 0;

const NoteData* findCached (const std::vector<NoteData>& notes, int id)
{
    for (const auto& n : notes)
        if (n.id == id)
            return &n;
    return nullptr;
}
} // namespace

std::vector<ColourStop> NoteDesignState::gradientStops () const
{
    std::vector<ColourStop> stops;
    stops.reserve (designMiddleStops.size () + 2);
    stops.push_back ({0.0f, designColourA});
    stops.insert (stops.end (), designMiddleStops.begin (), designMiddleStops.end ());
    stops.push_back ({1.0f, designColourB});
    return stops;
}

juce::Colour NoteDesignState::pickerColour () const
{
    return juce::Colour::fromHSV (designHue, designSaturation, designBrightness, 1.0f);
}

void NoteDesignState::setPickerColour (juce::Colour colour)
{
    colour.getHSB (designHue, designSaturation, designBrightness);
}

void NoteDesignState::loadDesignStops (const NoteData& note)
{
    designMiddleStops.clear ();
    // With three or more stops, the range that skips the first and the last holds at least one.
    if (note.hasCustomColours && note.colStops.size () >= 3)
        designMiddleStops.assign (note.colStops.begin () + 1, note.colStops.end () - 1);
}

bool NoteDesignState::applyDesignColour (NoteSequence& pattern, const std::vector<NoteData>& cachedNotes,
                                         const std::set<int>& selectedNoteIds, bool newGesture)
{
    designUseDefault = false;
    const auto colour = pickerColour ().getARGB ();
    if (designTab != 0 || designSelectedExprStop < 0)
    {
        // A selected inner stop takes the colour; with none selected, or an index past the list,
        // it goes to end B or A.
        if (designSelectedStop >= 0 && designSelectedStop < (int) designMiddleStops.size ())
            designMiddleStops[(size_t) designSelectedStop].colour = colour;
        else
            (designEditingEnd ? designColourB : designColourA) = colour;
        return false;
    }

    const auto* target = findCached (cachedNotes, designTargetNoteId);
    if (target == nullptr || designSelectedExprStop >= (int) target->ExprGS.size ())
        return false;
    // The target's whole list, with one stop changed, is written to every selected note and
    // replaces the gradients they had.
    auto stops = target->ExprGS;
    stops[(size_t) designSelectedExprStop].colour = colour;

    // One undo step per pick, taken when the press starts it.
    if (newGesture)
        pattern.pushUndoSnapshot ();
    const NoteSequence::BatchScope batch (pattern);
    pattern.setNoteDesignVector (designTargetNoteId, stops);
    for (int id : selectedNoteIds)
        if (id != designTargetNoteId)
            pattern.setNoteDesignVector (id, stops);
    return true;
}

void markDesignSaved ()
{
    // The counter can itself read 0, which would pass for "never", so it is raised to 1.
    savedStamp = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter ());
}

bool designSavedRecently (juce::uint32 nowMs)
{
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFF00 to 0x100 is 512
    // ms.
    return savedStamp != 0 && nowMs - savedStamp < 1500;
}

// Returns a MIDI note, or -1 for text it cannot use. With A4 at 440, "440hz" gives 69, and "a"
// without an octave also gives 69.
double parsePitchEntry (const juce::String& text, bool hzMode, double a4Hz)
{
    auto s = text.trim ().toLowerCase ().removeCharacters (" ");
    if (s.isEmpty ())
        return -1.0;
    const bool hz = s.endsWith ("hz");
    if (hz)
        s = s.dropLastCharacters (2);
    if (s.isNotEmpty () && s.containsOnly ("0123456789.-+"))
    {
        const double value = s.getDoubleValue ();
        if (! std::isfinite (value))
            return -1.0;
        if (hz || hzMode)
        {
            // Written as negations so that a NaN reference pitch is refused too.
            if (! (value > 0.0) || ! (a4Hz > 0.0))
                return -1.0;
            const double note = 12.0 * std::log2 (value / a4Hz) + 69.0;
            // Frequencies may go past 127: 14080 Hz at A4 = 440 is 69 + 60 = 129.
            return note >= -1.0 && note <= 140.0 ? note : -1.0;
        }
        return value >= 0.0 && value <= 127.0 ? value : -1.0;
    }
    static constexpr int classes[] = {9, 11, 0, 2, 4, 5, 7}; // a..g
    // A bare "hz" has become empty by now; its first character reads as 0 and is refused below.
    const auto letter = s[0];
    if (letter < 'a' || letter > 'g')
        return -1.0;
    int note = classes[letter - 'a'];
    // Starting after the letter keeps a leading b as the note name: "bb3" is 11 - 1 + 36 = 46.
    int i = 1;
    for (; i < s.length (); ++i)
    {
        const auto c = s[i];
        if (c == '#' || c == (juce::juce_wchar) 0x266f)
            ++note;
        else if (c == 'b' || c == (juce::juce_wchar) 0x266d)
            --note;
        else
            break;
    }
    const auto octave = s.substring (i);
    if (! octave.containsOnly ("0123456789-"))
        return -1.0;
    // Long digit runs are refused before they are read: no octave of them is in range.
    if (octave.length () > 4)
        return -1.0;
    note += 12 * (octave.isEmpty () ? 5 : octave.getIntValue ());
    // Checked after accidentals and octave are added, so "cb0" comes to -1 and is refused, while
    // "b#-1" comes to 0 and passes.
    return note >= 0 && note <= 127 ? (double) note : -1.0;
}

} // namespace quirkstave
