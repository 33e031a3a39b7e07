/*
 * Runs the guided calibration of a voice: level takes, pitch takes and a pass of vowel holds are
 * recorded, judged and turned into settings of the host's profile. A take begins in startStep or
 * startVowels, is fed by tick, and ends in stopStep or acceptVowelTake. Level and pitch results
 * reach the profile through completeGuidedSetup and deriveGatesAndRange, while vowel holds are
 * written as they are accepted by applyVowelTakes. One capture runs at a time, marked by
 * capturingGroup and capturingStep, both -1 when idle. The voice input is switched on for a
 * capture if needed and switched off again only if it was switched on here.
 */
#include "voice/setup/GuidedSetup.h"

#include "settings/Folders.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
// A linear level, not decibels: 0.04 is about -28 dB. Vowel ticks at or below it count as silence.
constexpr float voicedLevel = 0.04f;
// F1 and F2 must each be heard on this many ticks before a vowel hold is accepted.
constexpr int formantTicksNeeded = 6;
// Bounds the pitch trace kept for the log; ticks past it still feed the histogram.
constexpr int maxSequence = 4096;

const GuidedSetup::GroupInfo groupRows[GuidedSetup::numGroups] = {
    {"VOLUME", "Your room, your quietest real note and your loudest. Sets both gates and the Loudness Range.", 3},
    {"PITCH", "Two short recordings: your lowest note, then your highest. Sets the range the tracker trusts.", 2},
    {"VOWELS",
     "One pass through all five vowels, low then high. Sets your own F1/F2 span so the vowel map is yours rather than "
     "a population average.",
     1}};

// Equal temperament from note 69 at 440 Hz; 12 notes down halves it, so 57 gives 220 Hz.
// Fractional notes are allowed.
float noteToHz (double note) noexcept
{
    return (float) (440.0 * std::pow (2.0, (note - 69.0) / 12.0));
}

juce::String oneDecimal (double v)
{
    return juce::String (v, 1);
}

int roundHalfAway (double v) noexcept
{
    return (int) std::round (v);
}
} // namespace

// Gives an empty File when there is no app data folder, which is also the value writePitchCalibLog
// takes as "do not log".
juce::File pitchCalibLogFile ()
{
    const auto folder = currentAppDataFolder ();
    return folder == juce::File () ? juce::File () : folder.getChildFile ("pitch_calib.log");
}

const GuidedSetup::GroupInfo& GuidedSetup::groupInfo (int group) noexcept
{
    // An index out of range gets the nearest group, so callers may pass -1 and read the first one.
    return groupRows[juce::jlimit (0, numGroups - 1, group)];
}

juce::String GuidedSetup::stepTitle (int group, int step)
{
    // Rows are padded with empty strings to three; the clamp below uses the group's own step
    // count, so the padding is not returned.
    static const char* const titles[numGroups][3] = {
        {"Record your room", "Your quietest real note", "Your loudest note"},
        {"Your LOWEST note", "Your HIGHEST note", ""},
        {"Ten short holds - click a circle to start", "", ""}};
    group = juce::jlimit (0, numGroups - 1, group);
    return titles[group][juce::jlimit (0, groupInfo (group).steps - 1, step)];
}

juce::String GuidedSetup::stepDescription (int group, int step)
{
    static const char* const texts[numGroups][3] = {
        {"Silence, a few seconds.",
         "The quietest sound you still want turned into notes - sing, hum or play it. Anything softer gets ignored.",
         "As loud as you'd actually record - no louder. This becomes the top of Loudness Range."},
        {"Five seconds. Sing as low as you can and keep pushing lower - the bar shows how low you are getting and "
         "marks your best. Only the note you HOLD counts.",
         "Five seconds. Sing as high as you can cleanly. Same again: push, and the bar marks your best.", ""},
        {"Hold each vowel ~2 s - it fills and the next arms itself. Breathe between takes. REDO redoes this one; click "
         "a circle to jump.",
         "", ""}};
    group = juce::jlimit (0, numGroups - 1, group);
    return texts[group][juce::jlimit (0, groupInfo (group).steps - 1, step)];
}

juce::String GuidedSetup::noteName (int note)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (note < 0 || note > 127)
        return {};
    // Octaves are counted from 0 at note 0, so note 60 is "C5" and note 69 is "A5".
    return juce::String (names[note % 12]) + juce::String (note / 12);
}

int GuidedSetup::noteFrequency (double note) noexcept
{
    return juce::roundToInt (noteToHz (note));
}

float GuidedSetup::levelDb (float x) noexcept
{
    // The inner limit keeps log10 away from zero and the outer one sets the floor: 0.1 gives -20
    // dB, and silence gives -90 dB rather than the -120 dB of the inner limit.
    return std::max (-90.0f, 20.0f * std::log10 (std::max (x, 0.000001f)));
}

GuidedSetup::GuidedSetup (GuidedSetupHost& h) : host (h) {}

// The slots lie in one flat array, group after group. Both indices are clamped, so a bad index
// lands in a neighbouring slot instead of outside the array.
GuidedSetup::StepSlot& GuidedSetup::slot (int group, int step) noexcept
{
    return slots[(size_t) (juce::jlimit (0, numGroups - 1, group) * slotsPerGroup
                           + juce::jlimit (0, slotsPerGroup - 1, step))];
}

const GuidedSetup::StepSlot& GuidedSetup::slot (int group, int step) const noexcept
{
    // Shares the index arithmetic of the other overload; nothing is written, and the result is
    // const again on return.
    return const_cast<GuidedSetup*> (this)->slot (group, step);
}

// Counts the low and high shapes that the stored profile holds. Both a repeat and a sung pitch are
// required, because applyVowelTakes zeroes the two for a hold that is not accepted.
int GuidedSetup::profileVowelHoldCount () const
{
    int n = 0;
    for (const auto& v : host.profile ().vowels)
        for (const auto& s : v.shapes)
            n += s.reps > 0 && s.f0 > 0.0f ? 1 : 0;
    return n;
}

int GuidedSetup::doneHolds () const noexcept
{
    return (int) std::count_if (holds.begin (), holds.end (), [] (const Hold& h) { return h.done; });
}

// The share of a group that is done, 0..1, from this session's takes or from what the profile
// already holds, whichever shows it finished.
float GuidedSetup::setupProgress (int group) const
{
    const auto& p = host.profile ();
    switch (group)
    {
        case volume:
        {
            if (p.haveLevels)
                return 1.0f;
            int done = 0;
            for (int s = 0; s < 3; ++s)
                done += slot (volume, s).done ? 1 : 0;
            return (float) done / 3.0f;
        }
        case pitch:
        {
            // The profile must span more than one semitone to count as a measured range.
            if (pickedHigh > pickedLow || p.pitchHiNote > p.pitchLoNote + 1.0f)
                return 1.0f;
            // Two picked notes reach only 0.8 here: if they were too close together,
            // evaluatePitchHold leaves no range and the group must not look finished.
            return 0.4f * (float) ((pickedNote[0] >= 0 ? 1 : 0) + (pickedNote[1] >= 0 ? 1 : 0));
        }
        case vowels:
            // The larger count is used, not the sum, since accepted holds are written into the
            // profile as well and would count twice.
            return (float) std::max (doneHolds (), profileVowelHoldCount ()) / (float) numHolds;
        default:
            return 0.0f;
    }
}

int GuidedSetup::completedGroups () const
{
    int k = 0;
    for (int g = 0; g < numGroups; ++g)
        k += isComplete (g) ? 1 : 0;
    return k;
}

int GuidedSetup::firstIncompleteGroup () const
{
    for (int g = 0; g < numGroups; ++g)
        if (! isComplete (g))
            return g;
    return -1;
}

// Entering opens the first group still to do, or the first group when all are complete, so there
// is something to redo.
void GuidedSetup::toggleSetupMode ()
{
    setupMode = ! setupMode;
    if (setupMode)
    {
        const int first = firstIncompleteGroup ();
        setupGroup = first >= 0 ? first : 0;
    }
}

// Clicking another group opens it, even during a capture; clicking the open one folds it away, but
// not while a take is running.
void GuidedSetup::clickGroup (int group)
{
    if (group < 0 || group >= numGroups)
        return;
    if (group != setupGroup)
        setupGroup = group;
    else if (! isCapturing ())
        setupGroup = -1;
}

// True only when the selection really moved. It is locked during a capture, so the marked row
// stays the one being recorded.
bool GuidedSetup::clickStepRow (int step)
{
    if (isCapturing () || setupGroup < 0 || step < 0 || step >= groupInfo (setupGroup).steps
        || step == currentStep[(size_t) setupGroup])
        return false;
    currentStep[(size_t) setupGroup] = step;
    return true;
}

// One button both starts and stops. For vowels the step is ignored, as the whole pass is a single
// step; elsewhere, pressing another row during a take does nothing.
void GuidedSetup::toggleStepCapture (int step)
{
    if (setupGroup < 0)
        return;
    if (setupGroup == vowels)
    {
        if (vowelRunning)
        {
            stopVowels ();
        }
        else
        {
            selectedHold = -1; // a pass begun by RECORD has no circle picked
            startVowels ();
        }
        return;
    }
    if (step < 0 || step >= groupInfo (setupGroup).steps)
        return;
    if (isCapturing (setupGroup, step))
        stopStep ();
    else if (! isCapturing ())
        startStep (step);
}

void GuidedSetup::startStep (int step)
{
    const int g = setupGroup;
    // Read before the slot is cleared below. completeGuidedSetup uses it to tell a retake in a
    // finished group, which should stay open, from the take that finishes the group.
    redoCapture = isComplete (g);
    capturingGroup = g;
    capturingStep = step;
    auto& s = slot (g, step);
    // Kept so that cancelTake can put the earlier take back; it must be copied before count and
    // done are reset.
    slotBeforeTake = s;
    pickedBeforeTake = g == pitch ? pickedNote[(size_t) step] : -1;
    s.count = 0;
    s.done = false;
    currentStep[(size_t) g] = step;
    if (g == pitch)
    {
        refusal.clear ();
        pitchFrames = 0;
        histogram[(size_t) step].fill (0);
        pickedNote[(size_t) step] = -1;
        // Pitch takes end by themselves when this runs out in tick; level takes have no countdown
        // and end on a click.
        countdown = pitchCountdownTicks;
        pitchTicks = 0;
        liveNote = 0.0f;
        pitchSequence.clear ();
        float low = 0.0f, high = 0.0f;
        // The answer is thrown away, so extremes from before the take do not enter the histogram.
        host.takePitchExtremes (low, high);
    }
    if (! host.isVoiceInputActive ())
    {
        host.setVoiceInputActive (true);
        // Remembered so that releaseInput leaves an input alone that was already on before the
        // take.
        inputSwitchedOn = true;
    }
}

void GuidedSetup::releaseInput ()
{
    if (inputSwitchedOn)
    {
        inputSwitchedOn = false;
        host.setVoiceInputActive (false);
    }
}

// Ends a level or pitch take and judges it. Vowel passes end in stopVowels instead, so they are
// turned away here.
void GuidedSetup::stopStep ()
{
    const int g = capturingGroup, step = capturingStep;
    if (g < 0 || g == vowels)
        return;
    // The indices are copied first and the capture is marked as over before the host is called, so
    // the rest works on the locals.
    capturingGroup = capturingStep = -1;
    auto& s = slot (g, step);
    s.done = s.count > 0;
    if (g == pitch)
    {
        // Must run before levelStepText, which reads the refusal and the picked note that are set
        // here.
        evaluatePitchHold (step);
        if (refusal.isNotEmpty ())
            host.showNotice ("Take not usable - " + refusal,
                             "Nothing was changed. Hold your lowest note for about a second, glide up, then hold your "
                             "highest - the order does not matter, only that both are held.");
    }
    s.result = levelStepText (g, step);
    // deriveGatesAndRange reads this stored level, not the window, so it has to be set before
    // completeGuidedSetup.
    s.levelDb = stepLevelDb (g, step);
    // Moves the selection to the next step and stays on the last one: with three steps it goes 0,
    // 1, 2, 2.
    currentStep[(size_t) g] = std::min (step + 1, groupInfo (g).steps - 1);
    countdown = 0;
    releaseInput ();
    completeGuidedSetup (g);
}

// Drops the running take and restores the slot and picked note saved at its start. The derived
// range needs no restoring, as it changes only when a take is evaluated.
void GuidedSetup::cancelTake ()
{
    if (! isCapturing ())
        return;
    if (capturingGroup == vowels)
        return stopVowels (); // holds already taken stay, each was accepted on its own
    const int g = capturingGroup, step = capturingStep;
    capturingGroup = capturingStep = -1;
    slot (g, step) = slotBeforeTake;
    if (g == pitch)
        pickedNote[(size_t) step] = pickedBeforeTake;
    countdown = 0;
    releaseInput ();
}

void GuidedSetup::startVowels ()
{
    vowelRunning = true;
    vowelsCompleteAtStart = isComplete (vowels);
    // Counted at the start because the holds fill up during the pass. acceptVowelTake needs it at
    // the end to tell a single replaced hold from a full pass.
    holdsLeftAtStart = numHolds - doneHolds ();
    armDelay = 0;
    resetVowelAccumulators ();
    capturingGroup = vowels;
    capturingStep = 0;
    // Empties the level window shared by the whole vowel pass, which records into slot 0.
    slot (vowels, 0).count = 0;
    if (! host.isVoiceInputActive ())
    {
        host.setVoiceInputActive (true);
        inputSwitchedOn = true;
    }
}

// Ends the pass but keeps its holds. The group check leaves a capture of another group untouched.
void GuidedSetup::stopVowels ()
{
    vowelRunning = false;
    if (capturingGroup == vowels)
        capturingGroup = capturingStep = -1;
    releaseInput ();
}

// Advances the running capture by one step of the caller's timer. True means that a hold was taken
// or cleared, the vowel pass ended, or a pitch take ran out; plain level updates return false.
bool GuidedSetup::tick (const GuidedSetupTickInput& input)
{
    if (! isCapturing ())
        return false;
    pushStepLevel (input.level);
    if (capturingGroup == vowels)
    {
        const int before = doneHolds ();
        const bool running = vowelRunning;
        captureVowelTick (input);
        return doneHolds () != before || running != vowelRunning;
    }
    // Level takes need only the window filled above.
    if (capturingGroup != pitch)
        return false;
    float low = 0.0f, high = 0.0f;
    host.takePitchExtremes (low, high);
    ++pitchTicks;
    if (low > 0.0f && high > 0.0f)
    {
        const int from = juce::jlimit (0, 127, juce::roundToInt (std::min (low, high)));
        const int to = juce::jlimit (0, 127, juce::roundToInt (std::max (low, high)));
        auto& h = histogram[(size_t) capturingStep];
        // Fills the whole span between the two extremes, so a fast glide leaves no gaps: 50.2 and
        // 52.6 add one to each of the notes 50, 51, 52 and 53.
        for (int n = from; n <= to; ++n)
            ++h[(size_t) n];
        // Follows the direction of the step: the lowest note for the first, the highest for the
        // second. Without a pitch it keeps its last value, which is then repeated in the trace.
        liveNote = capturingStep == 1 ? std::max (low, high) : std::min (low, high);
    }
    if ((int) pitchSequence.size () < maxSequence)
        pitchSequence.push_back (liveNote);
    if (countdown > 0 && --countdown == 0)
    {
        stopStep ();
        return true;
    }
    return false;
}

// Applies and saves a finished group, then opens the next one. A retake is applied and saved too,
// but returns false and leaves the open group as it is.
bool GuidedSetup::completeGuidedSetup (int group)
{
    if (group < 0 || group >= numGroups || ! isComplete (group))
        return false;
    deriveGatesAndRange (group);
    host.saveCurrentProfile ();
    // Vowels have their own flag, taken when the pass began, since they do not go through
    // startStep.
    if (group == vowels ? vowelsCompleteAtStart : redoCapture)
        return false;
    setupGroup = -1;
    // Looks onward from this group and wraps round: after group 1 come 2, then 0, then 1 itself.
    // If none is left, setupGroup stays -1.
    for (int k = 1; k <= numGroups; ++k)
        if (const int g = (group + k) % numGroups; ! isComplete (g))
        {
            setupGroup = g;
            break;
        }
    capturingGroup = capturingStep = -1;
    if (vowelRunning)
        stopVowels ();
    if (setupGroup < 0 && setupMode)
    {
        setupMode = false;
        host.showNotice ("Setup complete", "Everything is applied. SAVE at the bottom keeps it as a profile.");
    }
    return true;
}

// Closes a hold, averages what was heard into it and arms the next one. It is marked done in
// either case, but only a hold with both formants is accepted and reaches the profile.
void GuidedSetup::acceptVowelTake (int hold)
{
    hold = juce::jlimit (0, numHolds - 1, hold);
    auto& h = holds[(size_t) hold];
    h.done = true;
    lastAcceptedHold = hold;
    if (sums.positionCount > 0 && sums.f1Count > 0 && sums.f2Count > 0)
    {
        h.f1Position = (float) (sums.positionSum1 / sums.positionCount);
        h.f2Position = (float) (sums.positionSum2 / sums.positionCount);
        h.f1 = (float) (sums.f1Sum / sums.f1Count);
        h.f2 = (float) (sums.f2Sum / sums.f2Count);
        h.f1Range = (float) (sums.f1Max - sums.f1Min);
        h.f2Range = (float) (sums.f2Max - sums.f2Min);
        // Brightness, resonance and pitch are summed only on ticks that heard F1, so they are
        // divided by the F1 count and not by the voiced ticks.
        h.brightness = (float) (sums.brightnessSum / sums.f1Count);
        h.resonance = (float) (sums.resonanceSum / sums.f1Count);
        h.f0 = (float) (sums.f0Sum / sums.f1Count);
        if (sums.shapeReads > 0)
            for (size_t k = 0; k < h.shape.size (); ++k)
                h.shape[k] = (float) (sums.shapeSum[k] / sums.shapeReads);
        h.accepted = true;
        slot (vowels, 0).result = vowelResultText (hold);
        // Comes after accepted is set, because only accepted holds are written; it also renews the
        // score used in the notice below.
        applyVowelTakes ();
    }
    int next = -1;
    // The next open hold after this one, wrapping round, so jumping to a circle in the middle
    // still returns to the ones skipped.
    for (int k = 1; k <= numHolds; ++k)
        if (const int j = (hold + k) % numHolds; ! holds[(size_t) j].done)
        {
            next = j;
            break;
        }
    if (next >= 0)
    {
        currentHold = next;
        // Nine quiet ticks must pass before the next hold listens, so the tail of this vowel is
        // not taken for the next.
        armDelay = 9;
    }
    else
    {
        stopVowels ();
        // Zero or one open hold at the start means that a single hold was sung again in an
        // otherwise full set, so only its result is shown. Redoing one of ten, for example, starts
        // with one open.
        if (holdsLeftAtStart < 2)
            host.showNotice ("Take replaced",
                             vowelResultText (hold) + (score >= 0 ? "   score " + juce::String (score) + "/100" : ""));
        else if (completeGuidedSetup (vowels))
        {
            resetVowelAccumulators ();
            return;
        }
    }
    resetVowelAccumulators ();
}

// Picks the hold to sing and starts the pass if none is running. Clearing the delay lets it listen
// at once.
void GuidedSetup::clickHold (int hold)
{
    if (hold < 0 || hold >= numHolds)
        return;
    currentHold = selectedHold = hold;
    armDelay = 0;
    slot (vowels, 0).result = holds[(size_t) hold].accepted ? vowelResultText (hold) : juce::String ();
    if (! vowelRunning)
        startVowels ();
}

// Chooses which hold REDO means. One being sung for more than three ticks wins, then the picked
// circle, then the last accepted hold, then the armed one; -1 means there is nothing to redo.
int GuidedSetup::vowelRedoHold () const noexcept
{
    if (vowelRunning && sums.voicedTicks > 3)
        return currentHold;
    if (selectedHold >= 0)
        return selectedHold;
    // Without a circle picked, the hold to throw away is the one just sung.
    if (lastAcceptedHold >= 0)
        return lastAcceptedHold;
    return vowelRunning ? currentHold : -1;
}

void GuidedSetup::redoStep (int step)
{
    if (setupGroup < 0)
        return;
    if (setupGroup != vowels)
    {
        if (isCapturing () || step < 0 || step >= groupInfo (setupGroup).steps)
            return;
        auto& s = slot (setupGroup, step);
        // Saved by hand, since startStep would take its own copy only after count and done are
        // cleared here.
        const auto before = s;
        const int picked = setupGroup == pitch ? pickedNote[(size_t) step] : -1;
        s.count = 0;
        s.done = false;
        startStep (step);
        slotBeforeTake = before; // a cancelled redo gives the old take back
        pickedBeforeTake = picked;
        return;
    }
    const int hold = vowelRedoHold ();
    if (hold < 0)
        return;
    holds[(size_t) hold].done = false;
    holds[(size_t) hold].accepted = false;
    // Takes the hold's share out of the profile right away, so the vowel rests on its other take
    // until the new one is accepted.
    applyVowelTakes ();
    currentHold = hold;
    sums.voicedTicks = 0;
    armDelay = 0;
    if (! vowelRunning)
        startVowels ();
}

void GuidedSetup::resetVowelTakes ()
{
    for (auto& h : holds)
        h.done = h.accepted = false;
    // With no hold accepted this empties each vowel record in the profile and clears the score.
    applyVowelTakes ();
    lastAcceptedHold = selectedHold = -1;
    currentHold = 0;
    sums.voicedTicks = 0;
    armDelay = 0;
    slot (vowels, 0).result.clear ();
    if (vowelRunning)
        stopVowels ();
}

// Rebuilds the shown state from the profile, so takes stored earlier count as done without being
// sung again.
void GuidedSetup::syncSetupFromProfile ()
{
    const auto& p = host.profile ();
    // A quiet peak below -1 dB is read as a sign that levels were measured.
    const bool levels = p.quietPeakDb < -1.0f;
    const float values[3] = {p.noiseFloorDb, p.quietPeakDb, p.loudPeakDb};
    for (int s = 0; s < 3; ++s)
    {
        auto& v = slot (volume, s);
        v.done = levels;
        if (levels)
        {
            v.levelDb = values[s];
            v.result = juce::String (juce::roundToInt (values[s])) + " dB";
        }
    }
    if (p.pitchHiNote > p.pitchLoNote + 1.0f)
    {
        pickedLow = p.pitchLoNote;
        pickedHigh = p.pitchHiNote;
        // Notes are whole numbers here, so a fractional bound is cut: 42.7 becomes 42.
        pickedNote = {(int) p.pitchLoNote, (int) p.pitchHiNote};
        slot (pitch, 0).result = noteName (pickedNote[0]);
        slot (pitch, 1).result = noteName (pickedNote[1]);
    }
    else
    {
        pickedLow = pickedHigh = 0.0f;
        pickedNote = {-1, -1};
    }
    const bool allVowels =
        std::all_of (p.vowels.begin (), p.vowels.end (),
                     [] (const VoiceProfile::Vowel& v) { return v.reps > 0 && v.f1 > 0.0f && v.f2 > 0.0f; });
    // All holds are marked together or not at all. Only done is set, since a hold's own formants
    // are not read back from the profile.
    for (auto& h : holds)
        h.done = allVowels;
    setupGroup = firstIncompleteGroup ();
    if (setupGroup < 0 && setupMode)
        setupMode = false;
}

// Returns the setup and the host's profile to an unmeasured state. The capture is ended first, so
// no take is left pointing at a cleared slot.
void GuidedSetup::resetCalibration ()
{
    if (vowelRunning)
        stopVowels ();
    capturingGroup = capturingStep = -1;
    releaseInput ();
    countdown = 0;
    currentStep.fill (0);
    for (auto& s : slots)
        s = StepSlot{};
    for (auto& h : holds)
        h = Hold{};
    pickedNote = {-1, -1};
    pickedLow = pickedHigh = 0.0f;
    pitchFrames = 0;
    refusal.clear ();
    for (auto& h : histogram)
        h.fill (0);
    lastAcceptedHold = selectedHold = -1;
    currentHold = 0;
    score = -1;
    verdict.clear ();
    resetVowelAccumulators ();
    VoiceProfile fresh;
    fresh.noiseFloorDb = -100.0f;
    // The same 999 is stored by deriveGatesAndRange when gain control is off, so it stands for "no
    // gain set" and not for a gain.
    fresh.inputGainDb = 999.0f;
    host.profile () = fresh;
    host.applyProfile ();
    host.saveCurrentProfile ();
    setupMode = false;
    setupGroup = -1;
}

// Keeps the latest windowSize levels in time order. Once full, the oldest drops out and count
// stays put, so a long take is judged by its end.
void GuidedSetup::pushStepLevel (float value)
{
    if (! isCapturing ())
        return;
    auto& s = slot (capturingGroup, capturingStep);
    if (s.count < windowSize)
        s.window[(size_t) s.count++] = value;
    else
    {
        std::move (s.window.begin () + 1, s.window.end (), s.window.begin ());
        s.window.back () = value;
    }
}

// The level of a take in dB. An empty take gives -100, below the -90 floor of levelDb, so it
// cannot be mistaken for silence that was recorded.
float GuidedSetup::stepLevelDb (int group, int step) const
{
    const auto& s = slot (group, step);
    if (s.count <= 0)
        return -100.0f;
    const auto begin = s.window.begin (), end = begin + s.count;
    // The room uses the average, so one click does not raise it; the sung takes use their peak.
    // Levels 0.001 and 0.003 give about -54 dB as a room and -50.5 dB as a note.
    if (group == volume && step == 0)
    {
        double sum = 0.0;
        std::for_each (begin, end, [&] (float v) { sum += v; });
        return levelDb ((float) (sum / s.count));
    }
    return levelDb (*std::max_element (begin, end));
}

// Finds the held note of a pitch take from its histogram, or sets a refusal that says why there is
// none. The range is set only when both steps have a note.
void GuidedSetup::evaluatePitchHold (int step)
{
    step = juce::jlimit (0, 1, step);
    const auto& h = histogram[(size_t) step];
    int frames = 0, peak = 0, mode = 0;
    for (int n = 0; n < 128; ++n)
    {
        // A sum of note counts and not of ticks: a tick that spans four notes adds four.
        frames += h[(size_t) n];
        if (h[(size_t) n] > peak)
            peak = h[(size_t) n], mode = n;
    }
    pitchFrames = frames;
    pickedNote[(size_t) step] = -1;
    refusal.clear ();
    const auto count = [&h] (int n) { return n >= 0 && n < 128 ? h[(size_t) n] : 0; };
    // The held note may waver by a semitone, so its two neighbours count towards the 15 needed.
    if (frames < 8)
        refusal = "no pitch heard - sing during the countdown";
    else if (count (mode - 1) + count (mode) + count (mode + 1) < 15)
        refusal = step == 0 ? "hold the low note steadier" : "hold the high note steadier";
    else
    {
        // From the most sung note the search walks outward, down for the low step and up for the
        // high one, taking each note held long enough. With a peak of 40 at note 48, need is 6;
        // counts of 10, 7 and 2 at 47, 46 and 45 give 46.
        const int need = std::max (3, peak / 6), direction = step == 0 ? -1 : 1;
        int picked = mode, empty = 0;
        for (int n = mode + direction; n >= 0 && n < 128; n += direction)
        {
            const int c = count (n);
            if (c == 0)
            {
                // Up to three unsung notes are stepped over; a fourth in a row ends the walk, so a
                // stray octave error far away is not picked.
                if (++empty >= 4)
                    break;
                continue;
            }
            empty = 0;
            if (c >= need)
                picked = n;
        }
        pickedNote[(size_t) step] = picked;
        if (pickedNote[0] >= 0 && pickedNote[1] >= 0)
        {
            // The two notes must lie at least three semitones apart. Their order is free, as the
            // lower one becomes the low end whichever step it came from.
            if (std::abs (pickedNote[0] - pickedNote[1]) >= 3)
            {
                pickedLow = (float) std::min (pickedNote[0], pickedNote[1]);
                pickedHigh = (float) std::max (pickedNote[0], pickedNote[1]);
            }
            else
            {
                refusal = "both notes were the same - redo the high one";
                // Equal ends mean "no range", so deriveGatesAndRange and the summary skip it.
                pickedLow = pickedHigh = 0.0f;
            }
        }
    }
    // Written for refused takes as well, with the reason in the record.
    writePitchCalibLog (juce::Time::getCurrentTime ());
}

// Builds one log entry as text; the time is passed in, so the result depends only on the arguments
// and the state of the takes.
juce::String GuidedSetup::pitchCalibLogRecord (const juce::Time& when) const
{
    const juce::String crlf ("\r\n");
    const auto two = [] (int v) { return juce::String (v).paddedLeft ('0', 2); };
    juce::String r = crlf + "--- glide " + juce::String (when.getDayOfMonth ()) + " " + when.getMonthName (true) + " "
                     + juce::String (when.getYear ()) + " " + juce::String (when.getHoursInAmPmFormat ()) + ":"
                     + two (when.getMinutes ()) + ":" + two (when.getSeconds ()) + (when.isAfternoon () ? "pm" : "am")
                     + "   ticks=" + juce::String (pitchTicks) + "   frames=" + juce::String (pitchFrames)
                     + "   picked=" + oneDecimal (pickedLow) + ".." + oneDecimal (pickedHigh) + crlf;
    if (refusal.isNotEmpty ())
        r << "  REFUSED: " << refusal << crlf;
    r << "  seq:";
    // Thins the trace to a readable line: 400 ticks print every tenth value, and fewer than 80
    // print them all.
    const int k = std::max (1, pitchTicks / 40);
    for (size_t i = 0; i < pitchSequence.size (); i += (size_t) k)
        r << " " << juce::roundToInt (pitchSequence[i]);
    r << crlf;
    for (int s = 0; s < 2; ++s)
    {
        const auto& h = histogram[(size_t) s];
        if (std::all_of (h.begin (), h.end (), [] (int c) { return c == 0; }))
            continue;
        r << (s == 0 ? "  [LOW]" : "  [HIGH]") << crlf;
        for (int n = 0; n < 128; ++n)
            if (h[(size_t) n] > 0)
                r << "    " << noteName (n) << " (" << noteFrequency (n) << " Hz)  " << h[(size_t) n] << crlf;
    }
    return r;
}

void GuidedSetup::writePitchCalibLog (const juce::Time& when) const
{
    if (pitchLogFile == juce::File ())
        return;
    pitchLogFile.getParentDirectory ().createDirectory ();
    // JUCE opens an existing file at its end, so each take is appended to the log.
    juce::FileOutputStream out (pitchLogFile, 16384);
    if (! out.openedOk ())
        return;
    // With no line ending given, the text's own CRLF pairs are written unchanged.
    out.writeText (pitchCalibLogRecord (when), false, false, nullptr);
}

// Gathers one tick of the current vowel hold and accepts the hold once both formants were heard
// often enough.
void GuidedSetup::captureVowelTick (const GuidedSetupTickInput& in)
{
    const int h = juce::jlimit (0, numHolds - 1, currentHold);
    if (armDelay >= 1)
    {
        // Only quiet ticks count the delay down, so a vowel held on does not run into the next
        // hold.
        if (in.level <= voicedLevel)
            --armDelay;
        sums.voicedTicks = 0;
        return;
    }
    if (in.level <= voicedLevel)
    {
        // A hold has to be sung without a break.
        if (sums.voicedTicks > 0)
            resetVowelAccumulators ();
        return;
    }
    ++sums.voicedTicks;
    sums.positionSum1 += in.f1Position;
    sums.positionSum2 += in.f2Position;
    ++sums.positionCount;
    const float f1 = std::max (0.0f, in.f1), f2 = std::max (0.0f, in.f2);

    const auto hz = [] (float v) { return v > 0.0f ? juce::String ((int) v) : juce::String ("--"); };
    // Built before this tick is counted, so the progress shown is that of the ticks before. The
    // rarer formant is shown, as it decides when the hold is accepted.
    auto live = "F1 " + hz (f1) + "   F2 " + hz (f2) + "   " + juce::String (std::min (sums.f1Count, sums.f2Count))
                + "/" + juce::String (formantTicksNeeded);
    // After 45 voiced ticks with too few that heard both formants, a hint is added; whether F2 is
    // present now decides which one.
    if (sums.voicedTicks > 45 && sums.bothTicks < formantTicksNeeded)
        live << (f2 > 0.0f ? "   hold steadier" : "   no F2 - try a more open vowel or closer mic");
    slot (vowels, 0).result = live;

    if (f1 > 0.0f)
    {
        sums.f1Sum += f1;
        sums.f1Min = std::min (sums.f1Min, (double) f1);
        sums.f1Max = std::max (sums.f1Max, (double) f1);
        ++sums.f1Count;
        sums.brightnessSum += in.brightness;
        sums.resonanceSum += in.resonance;
        // A negative note means that none is sounding and adds nothing to the sum.
        sums.f0Sum += in.soundingNote >= 0.0f ? noteToHz (in.soundingNote) : 0.0f;
    }
    if (f2 > 0.0f)
    {
        sums.f2Sum += f2;
        sums.f2Min = std::min (sums.f2Min, (double) f2);
        sums.f2Max = std::max (sums.f2Max, (double) f2);
        ++sums.f2Count;
    }
    if (f1 > 0.0f && f2 > 0.0f)
    {
        ++sums.bothTicks;
        std::array<float, 16> shape{};
        // Has its own count because the read can fail, and acceptVowelTake must divide by the
        // successful reads only.
        if (host.readShapeTemplate (shape))
        {
            for (size_t k = 0; k < shape.size (); ++k)
                sums.shapeSum[k] += shape[k];
            ++sums.shapeReads;
        }
    }
    // The counts may be reached on a tick that heard only one formant.
    if (sums.f1Count >= formantTicksNeeded && sums.f2Count >= formantTicksNeeded && sums.voicedTicks >= 1)
        acceptVowelTake (h);
}

// Rewrites the profile's vowels from the accepted holds. Holds lie in pairs, 2 * v low and 2 * v +
// 1 high, so vowel 3 uses holds 6 and 7.
void GuidedSetup::applyVowelTakes ()
{
    auto& p = host.profile ();
    for (int v = 0; v < VoiceProfile::numVowels; ++v)
    {
        auto& record = p.vowels[(size_t) v];
        const Hold* taken[2] = {nullptr, nullptr};
        int a = 0;
        for (int r = 0; r < 2; ++r)
        {
            const auto& hold = holds[(size_t) (2 * v + r)];
            auto& shape = record.shapes[(size_t) r];
            if (hold.accepted)
            {
                shape.v = hold.shape;
                shape.f0 = hold.f0;
                shape.reps = 1;
                taken[a++] = &hold;
            }
            else
            {
                shape.f0 = 0.0f;
                shape.reps = 0;
            }
        }
        if (a == 0)
        {
            // With neither take left the whole record is reset, so no old formants remain.
            record = VoiceProfile::Vowel{};
            continue;
        }
        record.f1 = record.f2 = record.brightness = record.reso = record.f0 = 0.0f;
        record.f1Spread = record.f2Spread = 0.0f;
        for (int i = 0; i < a; ++i)
        {
            // The averages cover one or two takes, while the spread keeps the worse one: F1 of 500
            // and 540 gives 520, and ranges of 20 and 30 give a spread of 30.
            record.f1 += taken[i]->f1 / (float) a;
            record.f2 += taken[i]->f2 / (float) a;
            record.brightness += taken[i]->brightness / (float) a;
            record.reso += taken[i]->resonance / (float) a;
            record.f0 += taken[i]->f0 / (float) a;
            record.f1Spread = std::max (record.f1Spread, taken[i]->f1Range);
            record.f2Spread = std::max (record.f2Spread, taken[i]->f2Range);
        }
        record.reps = a;
    }
    host.applyProfile ();
    score = -1;
    verdict.clear ();
    // A score compares all the vowels, so it waits until each hold is accepted and is otherwise
    // cleared to -1.
    if (std::all_of (holds.begin (), holds.end (), [] (const Hold& h) { return h.accepted; }))
        scoreVowelTakes ();
}

// Scores the set from 100 down, with up to 40 points off for wandering holds, 40 for the closest
// pair of vowels and 20 for high takes that are not higher. The verdict names the main cause.
void GuidedSetup::scoreVowelTakes ()
{
    const auto& vs = host.profile ().vowels;
    double wander = 0.0;
    for (const auto& v : vs)
        wander += (v.f2Spread / std::max (v.f2, 1.0f) + v.f1Spread / std::max (v.f1, 1.0f)) / 2.0;
    wander /= (double) vs.size ();
    // A mean relative spread of 4 % costs nothing; 10 % costs 15 points.
    const double w = juce::jlimit (0.0, 40.0, (wander - 0.04) * 250.0);

    double closest = 1.0e9;
    int pairA = 0, pairB = 1;
    for (int a = 0; a < VoiceProfile::numVowels; ++a)
        for (int b = a + 1; b < VoiceProfile::numVowels; ++b)
        {
            const auto& x = vs[(size_t) a];
            const auto& y = vs[(size_t) b];
            // Logarithms make this a distance of ratios, so a step in F1 weighs the same as an
            // equal relative step in F2. The lower limit keeps the division away from zero.
            const double d1 = std::log (x.f1 / std::max (y.f1, 1.0f)), d2 = std::log (x.f2 / std::max (y.f2, 1.0f));
            const double d = std::sqrt (d1 * d1 + d2 * d2);
            if (d < closest)
                closest = d, pairA = a, pairB = b;
        }
    // Pairs at 0.22 or more cost nothing; half that distance costs 20 points.
    const double c = juce::jlimit (0.0, 40.0, (0.22 - closest) / 0.22 * 40.0);

    int lifted = 0;
    // The high take must lie more than 15 % above the low one, about 2.4 semitones.
    for (const auto& v : vs)
        lifted += v.shapes[0].reps > 0 && v.shapes[1].reps > 0 && v.shapes[1].f0 > 1.15f * v.shapes[0].f0 ? 1 : 0;
    const double r = (5 - lifted) * 4.0;

    score = juce::jlimit (0, 100, roundHalfAway (100.0 - w - c - r));
    // The larger of the first two losses is named, and only when above 8 points. With w 15, c 20
    // and r 8 the score is 57 and the verdict names the close pair.
    if (w <= c && c > 8.0)
        verdict =
            juce::String (vowelName (pairA)) + " and " + vowelName (pairB) + " sit close - exaggerate one and redo it";
    else if (w > 8.0)
        verdict = "holds wandered - keep the mouth shape frozen";
    else if (r > 8.0)
        verdict = "sing the HIGH takes clearly higher than the low";
    else
        verdict = "clean separation, steady holds";
}

// Turns the finished takes of a group into profile settings and applies them. Vowels have no
// branch, as applyVowelTakes has already written them.
void GuidedSetup::deriveGatesAndRange (int group)
{
    auto& p = host.profile ();
    if (group == volume)
    {
        float room = slot (volume, 0).levelDb, quiet = slot (volume, 1).levelDb, loud = slot (volume, 2).levelDb;
        const bool gainEnabled = host.gainControlEnabled ();
        if (gainEnabled)
        {
            const float current = host.gainDb ();
            // Aims the loudest take at -6 dB: measured at -20 dB with a gain of 10, it asks for
            // 24. A change of half a dB or less is not made.
            const float target = juce::jlimit (-12.0f, 48.0f, -6.0f - loud + current);
            if (std::abs (target - current) > 0.5f)
            {
                host.setGainDb (target);
                const float shift = target - current;
                // The takes were measured at the old gain, so the three levels move along with it
                // before the gates are worked out.
                room += shift, quiet += shift, loud += shift;
                if (slot (volume, 2).count > 0)
                    slot (volume, 2).result = levelStepText (volume, 2);
            }
        }
        // The gate opens 8 dB under the quietest note if that is still 10 dB above the room,
        // otherwise halfway between. Quiet -30 and room -60 give -38; quiet -40 and room -50 give
        // -45.
        const float gateOn = quiet - 8.0f >= room + 10.0f ? quiet - 8.0f : (quiet + room) / 2.0f;
        const auto& roomSlot = slot (volume, 0);
        const float roomPeak = levelDb (
            roomSlot.count > 0 ? *std::max_element (roomSlot.window.begin (), roomSlot.window.begin () + roomSlot.count)
                               : 0.0f);
        float gateOff = gateOn;
        if (! host.gateSame ())
        {
            // The closing gate clears the room's peak and average, then is held between 6 and 2 dB
            // below the opening one. The upper limit comes last so that it wins. Room -60, its
            // peak -50 and gateOn -38 give -47, raised to -44.
            gateOff = std::max (roomPeak + 3.0f, room + 4.0f);
            gateOff = std::max (gateOff, gateOn - 6.0f);
            gateOff = std::min (gateOff, gateOn - 2.0f);
        }
        const float floor = host.anchorQuiet () ? gateOn : quiet - 3.0f;
        p.noiseFloorDb = room;
        p.quietPeakDb = quiet;
        p.loudPeakDb = loud;
        p.haveLevels = true;
        p.gateOnDb = gateOn;
        p.gateOffDb = gateOff;
        p.loudFloorDb = floor;
        p.inputGainDb = gainEnabled ? host.gainDb () : 999.0f;
        p.haveChain = true;
        host.applyProfile ();
        host.showLevelControls (gateOn, gateOff, floor);
        host.showNotice ("Gates set from your voice", "Note starts at " + juce::String (juce::roundToInt (gateOn))
                                                          + " dB, stops at " + juce::String (juce::roundToInt (gateOff))
                                                          + " dB. Expression spans "
                                                          + juce::String (juce::roundToInt (floor)) + " to 0 dB.");
    }
    else if (group == pitch && pickedLow < pickedHigh)
    {
        // Leaves room beyond the sung notes, three semitones below and five above: 45 to 69
        // becomes 42 to 74.
        p.pitchLoNote = pickedLow - 3.0f;
        p.pitchHiNote = pickedHigh + 5.0f;
        host.applyProfile ();
        host.showNotice ("Range set from your voice", "Notes outside " + noteName ((int) p.pitchLoNote) + " to "
                                                          + noteName ((int) p.pitchHiNote)
                                                          + " are now treated as octave errors rather than notes.");
    }
}

// One line on what a group has measured. This session's takes come first and the profile fills in
// when there are none.
juce::String GuidedSetup::groupSummaryText (int group) const
{
    const auto& p = host.profile ();
    if (group == volume)
    {
        int done = 0;
        for (int s = 0; s < 3; ++s)
            done += slot (volume, s).done ? 1 : 0;
        const auto line = [] (float room, float quiet, float loud) {
            return "room " + oneDecimal (room) + "   quiet " + oneDecimal (quiet) + "   loud " + oneDecimal (loud)
                   + " dB";
        };
        if (done == 0)
            return p.haveLevels ? line (p.noiseFloorDb, p.quietPeakDb, p.loudPeakDb) : juce::String ("Not measured");
        if (done == 3)
            return line (slot (volume, 0).levelDb, slot (volume, 1).levelDb, slot (volume, 2).levelDb);
        return juce::String (done) + " of 3 takes";
    }
    if (group == pitch)
    {
        float lo = pickedLow, hi = pickedHigh;
        // The profile's range already includes the margins added by deriveGatesAndRange, so it
        // reads wider than the notes that were sung.
        if (! (lo < hi) && p.pitchHiNote > p.pitchLoNote + 1.0f)
            lo = p.pitchLoNote, hi = p.pitchHiNote;
        if (! (lo < hi))
            return "Not measured";
        const int l = juce::roundToInt (lo), h = juce::roundToInt (hi);
        return juce::String (noteFrequency (l)) + "-" + juce::String (noteFrequency (h)) + " Hz   " + noteName (l) + "-"
               + noteName (h) + "   " + juce::String (h - l) + " st";
    }
    int n = doneHolds ();
    if (n == 0)
        n = profileVowelHoldCount ();
    return n > 0 ? juce::String (n) + " of " + juce::String (numHolds) + " holds" : juce::String ("Not measured");
}

// The result text of one level or pitch take. For pitch a refusal takes precedence over the note,
// so the row shows why the take was turned down.
juce::String GuidedSetup::levelStepText (int group, int step) const
{
    if (slot (group, step).count <= 0)
        return "no signal";
    if (group == pitch)
    {
        if (refusal.isNotEmpty ())
            return refusal;
        const int note = pickedNote[(size_t) juce::jlimit (0, 1, step)];
        if (note < 0)
            return "not captured";
        return noteName (note) + "   " + juce::String (noteFrequency (note)) + " Hz";
    }
    const float db = stepLevelDb (group, step);
    const char* label = step == 0 ? "room " : step == 1 ? "quiet " : "loud ";
    return label + oneDecimal (db) + " dB";
}

juce::String GuidedSetup::vowelResultText (int hold) const
{
    hold = juce::jlimit (0, numHolds - 1, hold);
    const auto& h = holds[(size_t) hold];
    // The hold number gives both vowel and register: 5 is vowel 2, high. Positions are fractions
    // shown as percent, so 0.42 reads "42%".
    return juce::String (vowelName (hold / 2)) + (hold % 2 == 0 ? " low" : " high") + "   F1 "
           + juce::String (roundHalfAway (h.f1Position * 100.0)) + "%   F2 "
           + juce::String (roundHalfAway (h.f2Position * 100.0)) + "%";
}

} // namespace quirkstave
