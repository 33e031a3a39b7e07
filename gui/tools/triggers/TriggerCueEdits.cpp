/*
 * Turns menu ids and typed numbers into changes on a list of trigger cues. Each apply function
 * checks its id, row or value first and returns false with the cue untouched when it is refused.
 * Rows are plain indices into the cue vector, so a deletion has to renumber the learn, selected
 * and learned rows along with the erase. The functions that compute an end or loop back value
 * stand apart from those that store it, so a value can be had without editing the cue. A value of
 * -1 stands for an end, loop length or loop back that is not set.
 */
#include "gui/tools/triggers/TriggerCueEdits.h"

#include <array>
#include <cmath>

namespace quirkstave::triggersetup
{

namespace
{
constexpr std::array<juce::uint32, 8> palette{0xff22d3ee, 0xfff59e0b, 0xffa78bfa, 0xff34d399,
                                              0xfff472b6, 0xff60a5fa, 0xfffbbf24, 0xfffb923c};
// Both text tables share one index, and the clamp to 0..7 in the functions that read them relies
// on exactly eight entries in the same order.
const char* const chipTexts[] = {"Off", "2 beat", "1 bar", "2 bar", "4 bar", "8 bar", "16 bar", "32 bar"};
const char* const menuTexts[] = {"Off", "2 beats", "1 bar", "2 bars", "4 bars", "8 bars", "16 bars", "32 bars"};

bool validRow (const SetupState& s, int row) noexcept
{
    return row >= 0 && row < (int) s.cues.size ();
}

// A row reference after row `removed` went: the same row is gone, later ones move up.
int shiftedRow (int ref, int removed) noexcept
{
    // With row 2 removed, a reference to 2 becomes -1, 3 becomes 2, and 1 stays. A reference that
    // is already -1 also stays -1.
    if (ref == removed)
        return -1;
    return ref > removed ? ref - 1 : ref;
}
} // namespace

Meter Meter::fromSignature (int numerator, int denominator) noexcept
{
    if (numerator < 1 || numerator > 32 || denominator < 1 || denominator > 32)
        return {};
    // 6/8 gives a bar of 6 * 4 / 8 = 3 quarter notes and a beat of 0.5.
    return {numerator * 4.0 / denominator, 4.0 / denominator};
}

juce::uint32 triggerCueColour (int colourIndex) noexcept
{
    // The remainder keeps the sign of a negative operand in C++, hence the second step: -1 % 8 is
    // -1, plus 8 is 7, so index -1 takes the last colour.
    const int i = ((colourIndex % 8) + 8) % 8;
    return palette[(size_t) i];
}

juce::String syncChipText (int sync)
{
    return chipTexts[juce::jlimit (0, 7, sync)];
}

juce::String syncMenuText (int sync)
{
    return menuTexts[juce::jlimit (0, 7, sync)];
}

juce::String formatBarBeat (double beat, double barOffsetBeats, const Meter& meter)
{
    // A zero or negative unit falls back to the 4/4 value, which keeps the divisions below
    // defined.
    const double b = meter.beatsPerBar > 0.0 ? meter.beatsPerBar : 4.0;
    const double q = meter.beatLength > 0.0 ? meter.beatLength : 1.0;
    const double x = beat + barOffsetBeats;
    // floor rather than truncation keeps positions before bar 1 in order: in 4/4, beat -1 gives
    // bars = -1 and inBar = (-1 + 4) / 1 + 1, shown as "0:4.0".
    const double bars = std::floor (x / b);
    const double inBar = (x - b * bars) / q + 1.0;
    return juce::String ((juce::int64) bars + 1) + ":" + juce::String (inBar, 1);
}

double leadingNumber (const juce::String& text)
{
    // The longest prefix that reads as a decimal number; nothing reads 0.
    const auto t = text.trimStart ();
    int end = 0;
    if (end < t.length () && (t[end] == '-' || t[end] == '+'))
        ++end;
    bool digits = false, point = false;
    while (end < t.length ())
    {
        const auto c = t[end];
        if (juce::CharacterFunctions::isDigit (c))
            digits = true;
        else if (c == '.' && ! point)
            point = true;
        else
            break;
        ++end;
    }
    // A lone sign or point has no digit and reads 0, while "-.5x" stops at the x and reads -0.5.
    if (! digits)
        return 0.0;
    const double v = t.substring (0, end).getDoubleValue ();
    // A very long run of digits can overflow to infinity, which is turned into 0 here.
    return std::isfinite (v) ? v : 0.0;
}

juce::String rowName (const TriggerCueRecord& cue, int row)
{
    return cue.name.isNotEmpty () ? cue.name : "Trigger " + juce::String (row + 1);
}

TriggerCueRecord firstCue ()
{
    TriggerCueRecord cue;
    cue.name = "Trigger 1";
    cue.note = 60;
    cue.allOctaves = cue.anyKey = true;
    return cue;
}

bool addTrigger (SetupState& state, std::pair<double, double> range)
{
    // The count before the append serves as the new row's index, colour and note offset: with two
    // cues present, the third gets note 50, colour 2 and the name "Trigger 3".
    const int n = (int) state.cues.size ();
    if (n >= maxCues)
        return false;
    TriggerCueRecord cue;
    cue.note = 48 + n;
    cue.colorIndex = n % 8;
    cue.name = "Trigger " + juce::String (n + 1);
    // A NaN on either side fails these comparisons. A refused range still adds the cue, which then
    // keeps the record's default times.
    if (range.first >= 0.0 && range.first < range.second && std::isfinite (range.second))
    {
        cue.beat = range.first;
        cue.endBeat = range.second;
        cue.loopDur = range.second - range.first;
    }
    state.cues.push_back (cue);
    state.selectedRow = n;
    return true;
}

bool deleteTrigger (SetupState& state, int row, bool& learnStopped)
{
    // Cleared before the row check, so the caller gets a defined flag even when the result is
    // false.
    learnStopped = false;
    if (! validRow (state, row))
        return false;
    state.cues.erase (state.cues.begin () + row);
    // Must be read before the next line, which turns a learn slot equal to the deleted row into
    // -1.
    learnStopped = state.learnSlot == row;
    state.learnSlot = shiftedRow (state.learnSlot, row);
    state.selectedRow = shiftedRow (state.selectedRow, row);
    state.learnedRow = shiftedRow (state.learnedRow, row);
    return true;
}

bool applyKeyChoice (SetupState& state, int row, int id, int& newLearnSlot)
{
    // Reports the current slot up front, so a refused row or id leaves the caller with the
    // unchanged value.
    newLearnSlot = state.learnSlot;
    if (! validRow (state, row))
        return false;
    auto& cue = state.cues[(size_t) row];
    // Choosing learn on the listening row stops it; on another row it moves the learning there,
    // since one slot serves the whole list.
    if (id == 300)
        newLearnSlot = state.learnSlot == row ? -1 : row;
    else if (id == 200)
    {
        cue.anyKey = cue.allOctaves = true;
        newLearnSlot = -1;
    }
    else if (id >= 1 && id <= 128)
    {
        // Ids are one above the note number because 0 is JUCE's result for a dismissed menu: id 61
        // stores note 60. A picked key also ends the learning, whichever row was listening.
        cue.anyKey = false;
        cue.note = id - 1;
        newLearnSlot = -1;
    }
    else
        return false;
    state.learnSlot = newLearnSlot;
    return true;
}

double endChoiceValue (const TriggerCueRecord& cue, int id, const Meter& meter)
{
    static constexpr double bars[] = {1.0, 2.0, 4.0, 8.0, 16.0};
    if (id < 1 || id > 5)
        return -1.0;
    // In 4/4 with the start at beat 4, id 3 gives 4 + 4 * 4 = 20.
    return cue.beat + bars[id - 1] * meter.beatsPerBar;
}

bool applyEndChoice (TriggerCueRecord& cue, int id, const Meter& meter)
{
    if (id == 100)
    {
        cue.endBeat = cue.loopDur = -1.0;
        return true;
    }
    const double value = endChoiceValue (cue, id, meter);
    // -1 marks an unknown id. With a start of 0 or more, a real end cannot be negative, so the two
    // do not mix.
    if (value < 0.0)
        return false;
    cue.endBeat = value;
    cue.loopDur = value - cue.beat;
    return true;
}

bool applyEndValue (TriggerCueRecord& cue, double value)
{
    // The finite test is needed besides the comparison, because NaN <= beat is false and would
    // pass.
    if (! std::isfinite (value) || value <= cue.beat)
        return false;
    cue.endBeat = value;
    cue.loopDur = value - cue.beat;
    return true;
}

bool applyStartValue (TriggerCueRecord& cue, double value)
{
    if (! std::isfinite (value) || value < 0.0)
        return false;
    cue.beat = value;
    return true;
}

bool applyLoopBackValue (TriggerCueRecord& cue, double value)
{
    if (! std::isfinite (value) || value <= cue.beat)
        return false;
    cue.loopBack = value;
    return true;
}

double effectiveLoopEnd (const TriggerCueRecord& cue, const Meter& meter, const std::vector<NoteData>* notes)
{
    const double s = cue.beat, b = meter.beatsPerBar;
    if (cue.endBeat > s)
        return cue.endBeat;
    if (notes == nullptr)
        return s + b;
    // Starting one bar after the cue sets the shortest result; notes can only push the end later.
    double n = s + b;
    for (const auto& note : *notes)
    {
        const double end = note.start + note.len;
        if (std::isfinite (end) && end > s && end > n)
            n = end;
    }
    // Bars are counted from the cue's own start. In 4/4 with start 2 and a last note ending at 11,
    // (11 - 2) / 4 = 2.25 rounds up to 3 bars, so the end is 14.
    return s + std::ceil ((n - s) / b) * b;
}

double loopBackChoiceValue (const TriggerCueRecord& cue, int id, const Meter& meter, double effectiveEnd)
{
    const double s = cue.beat, b = meter.beatsPerBar, q = meter.beatLength;
    switch (id)
    {
        case 50:
            return effectiveEnd - q;
        case 51:
            return effectiveEnd - b;
        case 52:
            return effectiveEnd - 2.0 * b;
        case 1:
            return s + b;
        case 2:
            return s + 2.0 * b;
        case 3:
            return s + 4.0 * b;
        case 4:
            return s + 8.0 * b;
        default:
            return -1.0;
    }
}

bool applyLoopBackChoice (TriggerCueRecord& cue, int id, const Meter& meter, double effectiveEnd)
{
    if (id == 100)
    {
        cue.loopBack = -1.0;
        return true;
    }
    const double value = loopBackChoiceValue (cue, id, meter, effectiveEnd);
    // Values counted back from the end can land on or before the start: with start 0 and end 4 in
    // 4/4, id 51 gives 0 and id 52 gives -4, and both are refused. The other ids lie after the
    // start, so there a negative value means an unknown id.
    if (id >= 50 && id <= 52)
    {
        if (! (cue.beat < value))
            return false;
    }
    else if (value < 0.0)
        return false;
    cue.loopBack = value;
    return true;
}

int nextSync (int sync) noexcept
{
    // Clamping comes first, so a stray 12 counts as 7 and goes to 0, and -3 counts as 0 and goes
    // to 1.
    return (juce::jlimit (0, 7, sync) + 1) % 8;
}

int windowHeight (int cueCount, int routeCount, bool matrixOpen) noexcept
{
    // The route area stops growing at 130, which the fourth route reaches (4 * 34 = 136). Three
    // cues with the matrix closed give 186 + 74 + 32 + 24 + 36 + 12 = 364; with two routes open
    // the sum is 450 and is cut to 440.
    const int matrix = matrixOpen ? juce::jmin (130, routeCount * 34) + 24 + 30 : 36;
    return juce::jmin (440, juce::jmax (cueCount, 1) * 62 + 74 + 32 + 24 + matrix + 12);
}

} // namespace quirkstave::triggersetup
