/*
 * Translates between pitch numbers and the text or frequencies a user enters, and sets chosen
 * points and notes to an exact pitch. Pitch numbers count semitones, with the fraction holding
 * cents. The pitch parsers answer unusable input with -1.0, readFieldNumber with an empty
 * optional. Only setTargetsToPitch changes the sequence.
 */
#include "tools/expression/SetPitch.h"

#include <cmath>

namespace quirkstave
{

// Example: 220 against a reference of 440 is one octave down, 69 - 12 = 57. A valid frequency more
// than 5.75 octaves below the reference also comes out negative. The negated comparisons catch
// NaN.
double frequencyToPitch (double frequency, double reference) noexcept
{
    if (! (frequency > 0.0) || ! (reference > 0.0) || ! std::isfinite (frequency) || ! std::isfinite (reference))
        return -1.0;
    return 69.0 + 12.0 * std::log2 (frequency / reference);
}

// Rebuilds the input in one fixed spelling, then looks for the grid step with exactly that name.
// Example: " ^c#4 +10" becomes the name "^C#4" and 10 cents. An octave number is required, and
// only a lower-case b after the letter counts as a flat.
double parseEdoPitchName (const PitchNameGrid& grid, const juce::String& input)
{
    if (grid.isTwelveTone () || ! grid.edoNoteName)
        return -1.0;
    const auto text = input.trim ();
    int i = 0;
    juce::String name;
    while (i < text.length () && (text[i] == '^' || text[i] == 'v' || text[i] == 'V'))
        name << (text[i++] == '^' ? "^" : "v");
    if (i >= text.length ())
        return -1.0;
    const auto letter = juce::CharacterFunctions::toUpperCase (text[i]);
    if (letter < 'A' || letter > 'G')
        return -1.0;
    name << juce::String::charToString (letter);
    ++i;
    while (i < text.length () && (text[i] == '#' || text[i] == 'b' || text[i] == 'x'))
        name << juce::String::charToString (text[i++]);
    juce::String octave;
    if (i < text.length () && text[i] == '-')
        octave << "-", ++i;
    const int digitsFrom = i;
    while (i < text.length () && juce::CharacterFunctions::isDigit (text[i]))
        octave << juce::String::charToString (text[i++]);
    if (i == digitsFrom)
        return -1.0;
    name << octave;
    // Letters and units after the number are dropped, so "+10 ct" still reads as 10.
    const auto rest = text.substring (i).trim ().retainCharacters ("+-0123456789.");
    const double cents = rest.isEmpty () ? 0.0 : rest.getDoubleValue ();
    if (! std::isfinite (cents))
        return -1.0;

    // The range covers pitches from about -1 to 128: with a step of 0.5, k runs from -122 to 136.
    // The lowest step whose name matches wins.
    const double g = grid.step ();
    for (int k = (int) std::floor (-61.0 / g); k <= (int) std::ceil (68.0 / g); ++k)
    {
        const double candidate = 60.0 + k * g;
        if (grid.edoNoteName (candidate) == name)
            return juce::jlimit (lowestTargetPitch, highestTargetPitch, candidate + cents / 100.0);
    }
    return -1.0;
}

juce::String pitchEntryText (const PitchNameGrid& grid, double x)
{
    if (grid.isTwelveTone () || ! grid.edoNoteName || ! grid.snapPitchToDivision)
    {
        static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        const int c = (int) std::lround (x);
        // The second modulo keeps the class in 0..11 for negative c: -1 gives 11, and the octave
        // is (-1 - 11) / 12 = -1.
        const int pitchClass = ((c % 12) + 12) % 12;
        juce::String text = juce::String (names[pitchClass]) + juce::String ((c - pitchClass) / 12);
        // Example: 59.7 rounds to 60, so the text is C5 with -30 cents. Negative numbers bring
        // their own sign, so only a plus is added by hand.
        const double cents = (x - c) * 100.0;
        if (std::abs (cents) >= 0.5)
            text << (cents > 0 ? " +" : " ") << juce::String ((int) std::lround (cents))
                 << juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));
        return text;
    }
    auto text = grid.edoNoteName (x);
    const int cents = (int) std::lround ((x - grid.snapPitchToDivision (x)) * 100.0);
    if (cents != 0)
        text << (cents > 0 ? " +" : " ") << juce::String (cents);
    return text;
}

// Reads the number at the start and ignores what follows: "440 Hz" gives 440, "-.5" gives -0.5,
// "." gives nothing. Indexing at the end of a juce::String yields a null character, which stops
// each scan.
std::optional<double> readFieldNumber (const juce::String& input)
{
    const auto text = input.trim ();
    const auto digitAt = [&text] (int i) { return juce::CharacterFunctions::isDigit (text[i]); };
    int end = 0, digits = 0;
    if (text[end] == '+' || text[end] == '-')
        ++end;
    for (; digitAt (end); ++end)
        ++digits;
    if (text[end] == '.')
        for (++end; digitAt (end); ++end)
            ++digits;
    if (digits == 0)
        return std::nullopt;
    // An exponent counts only with its digits: "440e" is 440 followed by a letter.
    if (text[end] == 'e' || text[end] == 'E')
    {
        int at = end + 1;
        if (text[at] == '+' || text[at] == '-')
            ++at;
        if (digitAt (at))
            for (end = at; digitAt (end);)
                ++end;
    }
    const double v = text.substring (0, end).getDoubleValue ();
    if (! std::isfinite (v))
        return std::nullopt;
    return v;
}

void setTargetsToPitch (NoteSequence& sequence, const std::set<std::pair<int, int>>& points, const std::set<int>& notes,
                        double e)
{
    sequence.pushUndoSnapshot ();
    sequence.beginBatch ();
    NoteData note;
    // Point values are offsets from the note's exact pitch: for a note at 60 and a target of
    // 62.25, the point is set to 2.25.
    for (const auto& [id, index] : points)
        if (sequence.getNote (id, note) && index >= 0 && index < (int) note.PP.size ())
            sequence.movePitchPoint (id, index, note.PP[(size_t) index].t, e - note.exactPitch ());
    for (const int id : notes)
    {
        if (! sequence.getNote (id, note))
            continue;
        // Without points the note itself moves. For e = 60.4, nn becomes 60 and mp 0.4; for 60.5,
        // nn becomes 61 and mp -0.5.
        if (note.PP.empty ())
        {
            NoteSequence::ScopedEdit edit (sequence);
            if (auto* live = edit.findNoteForEdit (id))
            {
                live->nn = juce::jlimit (0, 127, (int) std::lround (e));
                live->start = std::max (live->start, 0.0);
                live->mp = juce::jlimit (-0.5, 0.5, e - live->nn);
                edit.publish ();
            }
            continue;
        }
        for (int i = 0; i < (int) note.PP.size (); ++i)
            sequence.movePitchPoint (id, i, note.PP[(size_t) i].t, e - note.exactPitch ());
    }
    sequence.endBatch ();
}

} // namespace quirkstave
