/*
 * Teaches pads from the hits the engine reports, and puts its live decisions into words.
 * readTeachHit fetches a hit, teachTriggerHit adds it to a pad, swaps a take or holds it back, and
 * finishTriggerPad words the closing result. TriggerTeachState carries the take to redo and the
 * held hit from one call to the next. readTriggerDecision fetches a decision in the same way as a
 * hit, for the readout and advice texts. Nothing here gives a changed pad to the engine;
 * publishTriggerBank does that.
 */
#include "voice/setup/TriggerTeaching.h"
#include "settings/Folders.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace quirkstave
{
namespace
{
juce::String twoDecimals (double v)
{
    return juce::String (v, 2);
}

// Writes the numbers only: the caller keeps the index below maxTakes and looks after takeCount and
// the audio slot.
void storeTake (TriggerPad& pad, int take, const float* values, float db, float dbE, float br)
{
    std::copy (values, values + TriggerPad::templateSize, pad.templates[(size_t) take].begin ());
    pad.takeDb[(size_t) take] = db;
    pad.takeDbE[(size_t) take] = dbE;
    pad.takeBr[(size_t) take] = br;
}
} // namespace

// Copies the record without a lock. The sequence number is odd while the engine writes and must be
// the same and even on both sides of the copy. The engine keeps one record, so of several hits
// between two calls only the latest is seen.
bool readTeachHit (const VoiceEngine& engine, std::uint32_t& lastSeq, TriggerHit& hit) noexcept
{
    // A bounded number of tries, so the caller never spins. On failure lastSeq is unchanged and
    // the next call can still get the hit.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto before = engine.teachSequence.load (std::memory_order_acquire);
        if (before == lastSeq || (before & 1u) != 0)
            return false;
        const auto record = engine.teachRecord;
        // Keeps the reads of the copy from moving past the second look at the number; without it a
        // half-written record could pass the check.
        std::atomic_thread_fence (std::memory_order_acquire);
        const auto after = engine.teachSequence.load (std::memory_order_relaxed);
        if ((after & 1u) != 0)
            return false;
        if (after != before)
            continue; // written meanwhile: copy again
        // hit is filled only from a copy that passed: the means go to the front and the deltas
        // from slot 16, the layout of a stored template.
        std::copy (record.means.begin (), record.means.end (), hit.values.begin ());
        std::copy (record.deltas.begin (), record.deltas.end (), hit.values.begin () + 16);
        hit.peak = record.onsetPeak;
        hit.peakAtDecision = record.frozenPeak;
        hit.brightness = record.brightness;
        lastSeq = after;
        return true;
    }
    return false;
}

// Plain cosine over the 32 template values, without the weights and the brightness slot of the
// bank, so its scores are not the ones the bar is set from. Scaling a vector changes nothing: a
// and 2a score 1.
double triggerSimilarity (const float* a, const float* b) noexcept
{
    double ab = 0, aa = 0, bb = 0;
    for (int k = 0; k < TriggerPad::templateSize; ++k)
        ab += (double) a[k] * b[k], aa += (double) a[k] * a[k], bb += (double) b[k] * b[k];
    return ab / std::max (std::sqrt (aa) * std::sqrt (bb), 1e-9);
}

std::array<TakeSlotLook, TriggerPad::maxTakes> takeStripLook (const std::vector<TriggerPad>& pads, int selected)
{
    std::array<TakeSlotLook, TriggerPad::maxTakes> look{};
    if (selected < 0 || selected >= (int) pads.size ())
        return look;
    const auto& pad = pads[(size_t) selected];
    const int n = juce::jlimit (0, TriggerPad::maxTakes, pad.takeCount);
    std::array<double, TriggerPad::maxTakes> nearest{};
    double lo = 2.0, hi = -2.0;
    // Each take's best match among its pad's other takes. A lone take has none and keeps 0.
    for (int i = 0; i < n && n > 1; ++i)
    {
        double best = -1.0;
        for (int j = 0; j < n; ++j)
            if (j != i)
                best = std::max (
                    best, triggerSimilarity (pad.templates[(size_t) i].data (), pad.templates[(size_t) j].data ()));
        nearest[(size_t) i] = best;
        lo = std::min (lo, best);
        hi = std::max (hi, best);
    }
    for (int i = 0; i < n; ++i)
    {
        // Stays -1 when no other pad has takes, so nothing is then marked confusable.
        double other = -1.0;
        for (size_t q = 0; q < pads.size (); ++q)
            if ((int) q != selected)
                for (int t = 0; t < std::min (pads[q].takeCount, TriggerPad::maxTakes); ++t)
                    other = std::max (other, triggerSimilarity (pad.templates[(size_t) i].data (),
                                                                pads[q].templates[(size_t) t].data ()));
        auto& slot = look[(size_t) i];
        // Ranks the takes against each other, not on a fixed scale: nearest matches of 0.70, 0.80
        // and 0.90 give 0, 0.5 and 1. Within a spread of 0.02 the differences mean little and all
        // get 1, which also avoids dividing by zero.
        slot.consistency =
            n < 2 || hi - lo <= 0.02 ? 1.0f : (float) juce::jlimit (0.0, 1.0, (nearest[(size_t) i] - lo) / (hi - lo));
        // Another pad must come closer than the pad's own takes by 0.05, and to 0.65 at least.
        // With an own match of 0.70 the mark appears from 0.75; with 0.50, from 0.65.
        slot.confusable = other >= std::max (nearest[(size_t) i] + 0.05, 0.65);
    }
    return look;
}

TriggerTeachResult finishTriggerPad (TriggerPad& pad)
{
    TriggerTeachResult r;
    r.kind = TriggerTeachResult::finished;
    r.disarm = true;
    // A local copy: the guess is not stored, so an Auto pad stays Auto and is guessed anew as its
    // takes change.
    int type = pad.type;
    if (type == 0)
    {
        type = autoTriggerType (pad);
        // Only a guard still at the default follows the guess, 45 for a kick for example; any
        // other value was set and is kept.
        if (pad.guardMs == 30.0f)
            pad.guardMs = defaultGuardMs (type);
    }
    const int n = std::min (pad.takeCount, TriggerPad::maxTakes);
    float hi = -120.0f, lo = 0.0f;
    for (int t = 0; t < n; ++t)
        hi = std::max (hi, pad.takeDb[(size_t) t]), lo = std::min (lo, pad.takeDb[(size_t) t]);
    if (type == 5)
    {
        r.title = "Noises taught";
        r.detail = juce::String (pad.takeCount) + " noises learned - when one is heard live, the system stays SILENT.";
    }
    else
    {
        r.title = "Taught - triggers are LIVE";
        r.detail =
            juce::String (pad.takeCount) + " takes learned. Sounds like a " + triggerTypeName (type) + ". Play it!";
        // Takes from -12 to -7 dB span 5 dB and bring the warning; -20 to -6 dB span 14 and do
        // not.
        if (hi - lo < 8.0f)
            r.detail << " Heads-up: every take was about the same loudness - soft and loud hits may miss. Re-teach "
                        "with a soft/normal/hard sweep if they do.";
    }
    return r;
}

// The order of the steps matters: a full pad is refused first, a redo goes ahead of the check for
// odd takes, and that check returns before the pad is touched.
TriggerTeachResult teachTriggerHit (TriggerPad& pad, TriggerTeachState& state, const TriggerHit& hit)
{
    const int n = juce::jlimit (0, TriggerPad::maxTakes, pad.takeCount);
    const float db = takeLevelDb (hit.peak), dbE = takeLevelDb (hit.peakAtDecision);
    if (n >= TriggerPad::maxTakes && state.replaceTake < 0)
    {
        // The hit is dropped. The finished result is reused for its texts, with only the kind
        // changed.
        auto r = finishTriggerPad (pad);
        r.kind = TriggerTeachResult::full;
        return r;
    }
    // An empty pad has nothing to differ from, so its first hit counts as a full match.
    double best = n == 0 ? 1.0 : -1.0;
    for (int t = 0; t < n; ++t)
        best = std::max (best, triggerSimilarity (hit.values.data (), pad.templates[(size_t) t].data ()));

    TriggerTeachResult r;
    r.best = best;
    if (state.replaceTake >= 0 && state.replaceTake < n)
    {
        // Read and cleared in one step, so the next hit is not taken as a redo as well. The number
        // of takes stays the same.
        const int p = std::exchange (state.replaceTake, -1);
        storeTake (pad, p, hit.values.data (), db, dbE, hit.brightness);
        r.kind = TriggerTeachResult::replaced;
        r.take = p;
        r.capturesAudio = true;
        r.disarm = true;
        r.title = "Take " + juce::String (p + 1) + " redone";
        r.detail = "Replaced just that take. The bank re-learned.";
        return r;
    }

    int count = n;
    // Runs from 0 at brightness 0.35 to 1 at 0.65, and eases both limits below for bright sounds.
    const double b = juce::jlimit (0.0, 1.0, (hit.brightness - 0.35) / 0.3);
    // Reject pads are left out, so their noises may differ freely. The first two takes are
    // accepted as they come, since they are what later ones are measured by.
    if (effectiveTriggerType (pad) != 5 && pad.type != 5 && n >= 2)
    {
        // From 0.35 for dull hits down to 0.18 for bright ones; brightness 0.5 needs 0.265.
        const double need = 0.35 - 0.17 * b;
        r.need = need;
        if (best < need)
        {
            const double heldSim =
                state.held.valid ? triggerSimilarity (hit.values.data (), state.held.values.data ()) : -1.0;
            // Held back when it does not resemble the hit held before, or when two more takes
            // would not fit: with 11 taken, 13 exceeds 12. It then becomes the held hit itself, in
            // place of the older one.
            if (heldSim < 0.5 - 0.15 * b || n + 2 > TriggerPad::maxTakes)
            {
                state.held.values = hit.values;
                state.held.db = db, state.held.dbE = dbE, state.held.br = hit.brightness;
                state.held.valid = true;
                r.kind = TriggerTeachResult::heldBack;
                r.title = "Take held back";
                r.detail = "Matched the earlier takes at " + twoDecimals (best) + ", needed " + twoDecimals (need)
                           + ". If it IS a variant, do it again now - two in a row teaches it.";
                return r;
            }
            // The held hit goes in first and the present one after it: with 4 takes they land at
            // indexes 4 and 5, and takeCount becomes 6.
            storeTake (pad, count, state.held.values.data (), state.held.db, state.held.dbE, state.held.br);
            // No audio was kept with the held hit, so anything left in the slot is cleared.
            pad.takeHasAudio[(size_t) count] = false;
            pad.takeAudio[(size_t) count].setSize (0, 0);
            ++count;
            state.held.valid = false;
            r.variant = true;
            r.title = "New variant learned";
            r.detail = "Two matching takes taught this pad a second sound.";
        }
    }
    storeTake (pad, count, hit.values.data (), db, dbE, hit.brightness);
    // Together with capturesAudio this tells the caller which slot the hit's audio belongs to.
    r.take = count;
    r.capturesAudio = true;
    pad.takeCount = count + 1;
    // A take accepted with a match under 0.35, such as a new variant, does not pull simLo down.
    if (pad.takeCount > 1 && best >= 0.35)
        pad.simLo = std::min (pad.simLo, (float) best);
    // A kit may carry any count: a negative one has no takes in its mean yet.
    const int m = juce::jlimit (0, std::numeric_limits<int>::max () - 1, pad.tmplN) + 1;
    // A running mean that needs no stored sum: at 0.4 after three hits, a fourth of 0.8 adds 0.4 /
    // 4 and gives 0.5. With m at 1 the hit replaces whatever was there.
    for (int k = 0; k < 16; ++k)
        pad.tmpl[(size_t) k] += (hit.values[(size_t) k] - pad.tmpl[(size_t) k]) / (float) m;
    // Above 0 from here on, which is what arms the pad in buildTriggerBank.
    pad.tmplN = m;
    r.kind = TriggerTeachResult::accepted;
    // The last slot ends the teaching by itself. The details of this hit are carried over to the
    // closing result, or the caller would not know where its audio goes.
    if (pad.takeCount >= TriggerPad::maxTakes)
    {
        auto done = finishTriggerPad (pad);
        done.take = r.take;
        done.capturesAudio = true;
        done.variant = r.variant;
        done.best = r.best;
        return done;
    }
    return r;
}

// The values come from the nearest valid slot when take is out of range, while the printed number
// is take + 1 as given. The level loses its decimals toward zero: -17.8 prints as -17. The line
// brings its own line end.
juce::String triggerTeachLogLine (const TriggerPad& pad, int take, const juce::Time& when)
{
    const auto& t = pad.templates[(size_t) juce::jlimit (0, TriggerPad::maxTakes - 1, take)];
    return when.formatted ("%H:%M:%S  ") + pad.name + " take " + juce::String (take + 1) + "  "
           + juce::String ((int) pad.takeDb[(size_t) juce::jlimit (0, TriggerPad::maxTakes - 1, take)]) + " dB  br "
           + juce::String (pad.takeBr[(size_t) juce::jlimit (0, TriggerPad::maxTakes - 1, take)], 2) + "  bal "
           + juce::String (templateBalance (t.data ()), 2) + "\r\n";
}

// Works like readTeachHit, with one more condition: a second counter must agree with the first,
// otherwise the copy is made again. out and lastSeq change only on success.
bool readTriggerDecision (const VoiceEngine& engine, std::uint32_t& lastSeq,
                          VoiceEngine::TriggerDiagnosis& out) noexcept
{
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto before = engine.diagnosisSequence.load (std::memory_order_acquire);
        if (before == lastSeq || (before & 1u) != 0)
            return false;
        const auto copy = engine.diagnosis;
        std::atomic_thread_fence (std::memory_order_acquire);
        const auto after = engine.diagnosisSequence.load (std::memory_order_relaxed);
        const auto end = engine.diagnosisSequenceEnd.load (std::memory_order_relaxed);
        if ((after & 1u) != 0)
            return false;
        if (after != before || end != after)
            continue;
        out = copy;
        lastSeq = after;
        return true;
    }
    return false;
}

const char* triggerVerdictName (int verdict) noexcept
{
    // The position is the verdict number, and the cases in triggerDecisionAdvice go by the same
    // numbers.
    static constexpr const char* names[11] = {"no template",   "FIRED",         "shape too far", "ambiguous",
                                              "too quiet",     "voiced",        "wrong tone",    "guarded",
                                              "wrong balance", "died too fast", "background"};
    // A number outside the table takes the nearest end: -1 reads as "no template", 42 as
    // "background".
    return names[juce::jlimit (0, 10, verdict)];
}

juce::String triggerDecisionReadout (const VoiceEngine::TriggerDiagnosis& d, const juce::String& padName)
{
    return juce::String (triggerVerdictName (d.verdict)) + "   score " + juce::String (d.bestSimilarity, 2) + " / bar "
           + juce::String (d.threshold, 2) + "   " + juce::String ((int) d.levelDb) + " dB (floor "
           + juce::String ((int) (d.padLevelDb - 20.0f)) + ")   clar " + juce::String (d.maxClarity, 2) + "   br "
           + juce::String (d.brightness, 2) + " bal " + juce::String (d.tilt, 2) + "   " + padName;
}

juce::String triggerDecisionAdvice (const VoiceEngine::TriggerDiagnosis& d, const juce::String& pad)
{
    const auto two = [] (float v) { return juce::String (v, 2); };
    // Verdicts 0 and 1 have no advice and end in the empty default.
    switch (juce::jlimit (0, 10, d.verdict))
    {
        case 2:
            // Within 0.1 of the bar counts as close: at a bar of 0.73, a score of 0.66 does and
            // 0.60 does not.
            return d.bestSimilarity > d.threshold - 0.1f
                       ? "Close to " + pad + " but under its bar. If that WAS it, click a chip to reteach one take."
                       : juce::String ("Not close to anything taught.");
        case 3:
            return "Two pads both matched. Set TYPE on both, or re-teach them with more contrast.";
        case 4:
            return "Too quiet for " + pad + ": hit harder, or CLEAR and teach softer takes.";
        case 5:
            return "Read as SINGING (too pitched). Shorter, breathier hit - or TYPE Kick loosens the veto.";
        case 6:
            // Only the lower end is tested; whatever is not below it is described as too bright.
            // The tilt case does the same.
            return d.brightness < d.brightLo
                       ? "Came DARKER than " + pad + "'s takes (tone " + two (d.brightness) + " vs " + two (d.brightLo)
                             + "-" + two (d.brightHi) + "). Brighten it - or add dark takes."
                       : "Came BRIGHTER than " + pad + "'s takes (tone " + two (d.brightness) + " vs "
                             + two (d.brightLo) + "-" + two (d.brightHi) + "). Darken it - or add bright takes.";
        case 7:
            return "Inside " + pad
                   + "'s GUARD window. Real roll? Right-click GUARD and set it from your two fastest hits.";
        case 8:
            return d.tilt < d.tiltLo
                       ? "Thinner (less low-end body) than " + pad + "'s takes. If it was real, add it as a take."
                       : "Boomier (more low-end body) than " + pad + "'s takes. If it was real, add it as a take.";
        case 9:
            return "Over before the decision - a click, not frication. If it WAS your hat, hold the tss a touch "
                   "longer.";
        case 10:
            return "Matched your Reject pad - silent on purpose.";
        default:
            return {};
    }
}

void appendTriggerDiagLog (const juce::String& line)
{
    const auto folder = currentAppDataFolder ();
    // Without a usable folder the line is dropped silently, so logging never gets in the way of
    // the panel.
    if (folder == juce::File () || ! folder.createDirectory ().wasOk ())
        return;
    const auto file = folder.getChildFile ("trig_diag.log");
    // Once the file has reached 2 MiB nothing more is added and the old lines stay. The size is
    // checked before writing, so the last line may go past it.
    if (file.getSize () >= 2097152)
        return;
    juce::FileOutputStream out (file, 16384);
    // The last argument converts line ends already in the text and adds none, so the caller's line
    // has to end with one.
    if (out.openedOk ())
        out.writeText (line, false, false, "\r\n");
}

void appendTriggerTeachLog (const juce::String& line)
{
    const auto folder = currentAppDataFolder ();
    if (folder == juce::File () || ! folder.createDirectory ().wasOk ())
        return;
    juce::FileOutputStream out (folder.getChildFile ("trig_teach.log"), 16384);
    // No conversion here: triggerTeachLogLine already ends its line with a carriage return and
    // line feed. The stream opens at the end of an existing file, so earlier lines are kept.
    if (out.openedOk ())
        out.writeText (line, false, false, nullptr);
}

} // namespace quirkstave
