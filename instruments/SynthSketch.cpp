/*
 * Turns the built-in synth's settings into XML attributes and child elements and reads them back.
 * writeParamsXml loads the settings and copies routes, effect chains and LFO records out, while
 * readParamsXml passes what it finds through the synth's setters in a fixed order. Curves and user
 * wavetables travel as text, made and parsed by the helpers at the top. The reading side treats
 * its input as possibly damaged: numbers must be finite, several ranges are clamped, and oversized
 * curves or malformed tables are skipped without failing the load. Names and fallbacks must stay
 * in step between the two methods.
 */
#include "instruments/SynthSketch.h"

#include "instruments/BuiltInSynth.h"

#include <cmath>
#include <limits>

namespace quirkstave
{

namespace
{
// Two bytes per 16-bit sample: 256 frames of 2048 samples give 1,048,576 bytes.
// decodeWavetableData refuses any larger count before it allocates.
constexpr int maxWavetableBytes = Wavetable::maxFrames * Wavetable::frameSize * 2;

// The member pointer names the field that holds the point's value, so one body serves both point
// types, whose remaining fields share their names. The order of fields written here is the order
// pointsFromText indexes, so the two must change together.
template <typename Point>
juce::String pointsToText (const std::vector<Point>& points, double Point::*value)
{
    juce::StringArray parts;
    for (const auto& p : points)
        parts.add (juce::String (p.t, 5) + "," + juce::String (p.*value, 5) + "," + juce::String (p.hix, 5) + ","
                   + juce::String (p.hiy, 5) + "," + juce::String (p.hox, 5) + "," + juce::String (p.hoy, 5) + ","
                   + (p.broken ? "1" : "0"));
    return parts.joinIntoString (";");
}

// Text without a number reads as 0, and infinities and NaN become 0 too, so no parsed curve point
// can carry a non-finite coordinate.
double finiteNumber (const juce::String& s)
{
    const double v = s.trim ().getDoubleValue ();
    return std::isfinite (v) ? v : 0.0;
}

// Points are returned in text order, neither sorted nor limited in number. Callers that care about
// size must ask curveTextParts first, as readParamsXml does.
template <typename Point>
std::vector<Point> pointsFromText (const juce::String& text, double Point::*value)
{
    std::vector<Point> points;
    for (const auto& part : juce::StringArray::fromTokens (text, ";", ""))
    {
        const auto fields = juce::StringArray::fromTokens (part, ",", "");
        // A time and a value are the least that makes a point. Shorter parts, such as the empty
        // one in "0,1;;1,0", are dropped, so that text gives two points.
        if (fields.size () < 2)
            continue;
        Point p;
        p.t = finiteNumber (fields[0]);
        p.*value = finiteNumber (fields[1]);
        // The handles and the broken flag are taken all together or not at all. A part with two to
        // six fields keeps the defaults of a newly made Point for them.
        if (fields.size () >= 7)
        {
            p.hix = finiteNumber (fields[2]);
            p.hiy = finiteNumber (fields[3]);
            p.hox = finiteNumber (fields[4]);
            p.hoy = finiteNumber (fields[5]);
            p.broken = fields[6].trim () == "1";
        }
        points.push_back (p);
    }
    return points;
}
} // namespace

juce::String curveToText (const std::vector<PitchPoint>& points)
{
    return pointsToText (points, &PitchPoint::p);
}
juce::String curveToText (const std::vector<AutomationPoint>& points)
{
    return pointsToText (points, &AutomationPoint::v);
}
std::vector<PitchPoint> pitchCurveFromText (const juce::String& text)
{
    return pointsFromText (text, &PitchPoint::p);
}
std::vector<AutomationPoint> automationCurveFromText (const juce::String& text)
{
    return pointsFromText (text, &AutomationPoint::v);
}

// Counts separators plus one, so "0,0;1,1" gives 2. Parts that pointsFromText would drop are
// counted as well, which makes the result an upper bound on the points, never too low. Empty text
// gives 0.
int curveTextParts (const juce::String& text) noexcept
{
    if (text.isEmpty ())
        return 0;
    int parts = 1;
    for (auto p = text.getCharPointer (); ! p.isEmpty (); ++p)
        if (*p == ';' && ++parts < 0)
            return std::numeric_limits<int>::max ();
    return parts;
}

// Each sample is scaled by 32767 and rounded, low byte first. A sample of 0.5 becomes 16384,
// stored as the bytes 0x00 0x40, and -1.0 becomes -32767, stored as 0x01 0x80. The bytes are built
// by shifting, so the text doesn't depend on the machine's byte order.
juce::String encodeWavetableData (const std::vector<float>& samples)
{
    juce::MemoryBlock bytes (samples.size () * 2);
    auto* out = static_cast<juce::uint8*> (bytes.getData ());
    for (size_t i = 0; i < samples.size (); ++i)
    {
        // NaN and infinity are stored as silence, because rounding them to an integer has no
        // defined result.
        const float s = std::isfinite (samples[i]) ? samples[i] : 0.0f;
        // The limits are symmetric, so -32768 is never written and full scale in either direction
        // decodes to exactly 1.0 or -1.0. Samples beyond full scale are clipped.
        const auto v = (juce::int16) juce::jlimit (-32767L, 32767L, std::lround (s * 32767.0));
        out[2 * i] = (juce::uint8) ((juce::uint16) v & 0xff);
        out[2 * i + 1] = (juce::uint8) (((juce::uint16) v >> 8) & 0xff);
    }
    return bytes.toBase64Encoding ();
}

bool decodeWavetableData (const juce::String& text, std::vector<float>& samples)
{
    // Cleared before the first check, so each early return leaves the caller with an empty vector
    // rather than the samples of an earlier call.
    samples.clear ();
    const int dot = text.indexOfChar ('.');
    // At least one and at most eight digits may stand before the dot. The largest accepted count
    // has seven, and eight digits can't overflow the 64-bit value read below.
    if (dot <= 0 || dot > 8)
        return false;
    const auto digits = text.substring (0, dot);
    // Excludes signs, spaces and letters, so the count read here comes from the whole text before
    // the dot and not just from a numeric start.
    if (! digits.containsOnly ("0123456789"))
        return false;
    const auto count = digits.getLargeIntValue ();
    const auto characters = (juce::int64) text.length () - dot - 1;
    // Each character carries six bits: a count beyond what the text can hold is damage, and JUCE's
    // decoder would allocate it before looking.
    if (count <= 0 || count > maxWavetableBytes || count > characters * 3 / 4 + 1)
        return false;
    // The decoded size is compared with the count checked above, so the loop below can rely on two
    // bytes being there for each sample.
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (text) || (juce::int64) bytes.getSize () != count)
        return false;
    const auto* in = static_cast<const juce::uint8*> (bytes.getData ());
    samples.resize ((size_t) count / 2);
    for (size_t i = 0; i < samples.size (); ++i)
    {
        // The two bytes are joined as unsigned and only then taken as signed: 0x01 0x80 gives
        // 0x8001, which is -32767 and decodes to -1.0. Dividing by the encoder's own factor keeps
        // the round trip within rounding, with 0.5 coming back as 16384 / 32767, about 0.50002.
        const auto v = (juce::int16) (juce::uint16) (in[2 * i] | (in[2 * i + 1] << 8));
        samples[i] = (float) v / 32767.0f;
    }
    return true;
}

//==============================================================================
namespace
{
// Any index above 0 gives oscillator B's prefix. It covers the attributes both oscillators name
// alike; others, such as "bisWave" and "bisBWave", are spelled out in the two methods.
const char* oscPrefix (int o)
{
    return o > 0 ? "bisB" : "bisA";
}

// The first LFO has a name without a number and the rest count from 2, so indices 0 to 3 give
// "bisLfo", "bisL2", "bisL3" and "bisL4". Changing this would orphan the attributes of stored
// sketches.
juce::String lfoPrefix (int lfo)
{
    return lfo == 0 ? juce::String ("bisLfo") : "bisL" + juce::String (lfo + 1);
}

// Written as 1 or 0, which getBoolAttribute reads back as true or false.
void setBool (juce::XmlElement& e, const juce::String& name, bool v)
{
    e.setAttribute (name, v ? 1 : 0);
}

// Reads attributes of the sketch's root with a fallback for missing or non-finite values. It holds
// only a reference, so the element must outlive it. Ranges are left to the caller or the setter.
struct Reader
{
    const juce::XmlElement& root;

    double real (const juce::String& name, double fallback) const
    {
        if (! root.hasAttribute (name))
            return fallback;
        const double v = root.getDoubleAttribute (name, fallback);
        return std::isfinite (v) ? v : fallback;
    }
    int integer (const juce::String& name, int fallback) const
    {
        if (! root.hasAttribute (name))
            return fallback;
        // Parsed as a real number first, so "2.9" gives 2 and "-1.5" gives -1, both cut towards
        // zero. The clamp to a thousand million either way comes before the cast, since converting
        // a double that doesn't fit an int is undefined.
        const double v = root.getStringAttribute (name).getDoubleValue ();
        if (! std::isfinite (v))
            return fallback;
        return (int) juce::jlimit (-1.0e9, 1.0e9, std::trunc (v));
    }
    bool boolean (const juce::String& name, bool fallback) const { return root.getBoolAttribute (name, fallback); }
};

// Applies the same parsing, cutting and clamping as Reader::integer to any element, for the route
// and effect children that Reader, bound to the root, can't reach.
int attributeInt (const juce::XmlElement& e, const juce::String& name, int fallback)
{
    if (! e.hasAttribute (name))
        return fallback;
    const double v = e.getStringAttribute (name).getDoubleValue ();
    return std::isfinite (v) ? (int) juce::jlimit (-1.0e9, 1.0e9, std::trunc (v)) : fallback;
}

double attributeReal (const juce::XmlElement& e, const juce::String& name, double fallback)
{
    if (! e.hasAttribute (name))
        return fallback;
    const double v = e.getDoubleAttribute (name, fallback);
    return std::isfinite (v) ? v : fallback;
}
} // namespace

// Each atomic is loaded on its own with relaxed order, so a setting changed by another thread
// during the call may be caught before or after its change, independently of its neighbours. The
// routes, chains, LFO records and names are plain data and must not be altered meanwhile.
void BuiltInSynth::writeParamsXml (juce::XmlElement& root) const
{
    constexpr auto r = std::memory_order_relaxed;
    const auto& s = settings;
    const auto& a = s.osc[0];
    const auto& b = s.osc[1];
    // This attribute is also the marker readParamsXml looks for: without it the whole element is
    // refused, so it must be written whatever the oscillator's source is.
    root.setAttribute ("bisWave", a.waveform.load (r));
    root.setAttribute ("bisOct", s.octave.load (r));
    root.setAttribute ("bisSemi", s.semitone.load (r));
    root.setAttribute ("bisUnison", a.unisonCount.load (r));
    root.setAttribute ("bisDetune", a.detuneCents.load (r));
    root.setAttribute ("bisLevel", (double) outputLevelDb.load (r));
    root.setAttribute ("bisAtk", s.attack.load (r));
    root.setAttribute ("bisHold", s.hold.load (r));
    root.setAttribute ("bisDec", s.decay.load (r));
    root.setAttribute ("bisSus", s.sustain.load (r));
    root.setAttribute ("bisRel", s.release.load (r));
    setBool (root, "bisFiltOn", s.filterEnabled.load (r));
    root.setAttribute ("bisFiltType", s.filterType.load (r));
    root.setAttribute ("bisFiltCut", s.cutoff.load (r));
    root.setAttribute ("bisFiltRes", s.resonance.load (r));
    root.setAttribute ("bisFiltDrv", s.drive.load (r));
    root.setAttribute ("bisPhase", s.phase.load (r));
    root.setAttribute ("bisPhaseRand", s.phaseRandom.load (r));
    root.setAttribute ("bisTune", s.tuning.load (r));
    root.setAttribute ("bisWidth", a.width.load (r));
    root.setAttribute ("bisBlend", a.blend.load (r));
    root.setAttribute ("bisPressCut", s.pressureToCutoff.load (r));
    root.setAttribute ("bisSlideCut", s.slideToCutoff.load (r));
    root.setAttribute ("bisFiltMix", s.filterMix.load (r));
    root.setAttribute ("bisGlide", s.glide.load (r));
    root.setAttribute ("bisPan", s.pan.load (r));
    root.setAttribute ("bisFEnvAmt", s.filterEnvAmount.load (r));
    root.setAttribute ("bisFEnvAtk", s.filterEnvAttack.load (r));
    root.setAttribute ("bisFEnvDec", s.filterEnvDecay.load (r));
    root.setAttribute ("bisFEnvSus", s.filterEnvSustain.load (r));
    root.setAttribute ("bisFEnvRel", s.filterEnvRelease.load (r));
    root.setAttribute ("bisVelAmt", s.velocityAmount.load (r));
    root.setAttribute ("bisVelCut", s.velocityToCutoff.load (r));
    root.setAttribute ("bisPressCrv", s.pressureCurve.load (r));
    root.setAttribute ("bisSlideCrv", s.slideCurve.load (r));
    root.setAttribute ("bisVelCrv", s.velocityCurve.load (r));
    root.setAttribute ("bisRelCrv", s.releaseCurve.load (r));

    // The list is created even when there are no routes. The reader clears its routes only when
    // this element exists, so an empty list means "no routes" while a missing one means "leave
    // them alone".
    auto* routeList = root.createNewChildElement ("BisModRoutes");
    for (size_t i = 0; i < routes.size (); ++i)
    {
        const auto& route = routes[i];
        auto* e = routeList->createNewChildElement ("R");
        e->setAttribute ("s", route.source);
        e->setAttribute ("t", route.target);
        e->setAttribute ("d", route.depth);
        setBool (*e, "b", route.bipolar);
        setBool (*e, "e", route.enabled);
        // The curve list may be shorter than the route list, hence the index check. A curve needs
        // two points to have any extent, so an empty or single-point one is left out.
        if (i < routeCurves.size () && routeCurves[i].size () > 1)
            e->setAttribute ("c", curveToText (routeCurves[i]));
    }
    // Unlike the route list, this element may be left out when both chains are empty, because the
    // reader clears the effects whether or not it finds it.
    if (! chains[0].empty () || ! chains[1].empty ())
    {
        auto* fx = root.createNewChildElement ("BisFx");
        // Slots are written chain by chain in playing order of the vectors, and the reader appends
        // them in the same order. The "l" attribute tells which of the two chains a slot belongs
        // to.
        for (int chain = 0; chain < 2; ++chain)
            for (const auto& slot : chains[(size_t) chain])
            {
                auto* e = fx->createNewChildElement ("S");
                e->setAttribute ("l", chain);
                e->setAttribute ("t", slot.type);
                setBool (*e, "on", slot.enabled);
                juce::StringArray params;
                // Four decimals are kept, so 0.33333 is stored as 0.3333 and a reloaded parameter
                // can differ slightly from the original.
                for (float p : slot.params)
                    params.add (juce::String (p, 4));
                e->setAttribute ("p", params.joinIntoString (","));
                if (slot.curve.size () > 1)
                    e->setAttribute ("c", curveToText (slot.curve));
                e->setAttribute ("sh", slot.preset);
            }
    }

    for (int i = 0; i < 4; ++i)
        root.setAttribute ("bisMacro" + juce::String (i), s.macros[(size_t) i].load (r));
    // Empty names are left out. The reader gets an empty string for a missing attribute and sets
    // that, so the result is the same.
    for (int i = 0; i < 4; ++i)
        if (macroNames[(size_t) i].isNotEmpty ())
            root.setAttribute ("bisMacroName" + juce::String (i), macroNames[(size_t) i]);
    root.setAttribute ("bisWtKind", a.sourceKind.load (r));
    root.setAttribute ("bisWtFactory", a.factoryIndex.load (r));
    root.setAttribute ("bisWtPos", a.wtPosition.load (r));
    root.setAttribute ("bisUniMode", a.unisonMode.load (r));
    root.setAttribute ("bisUniStack", a.stackMode.load (r));
    for (int i = 0; i < 4; ++i)
    {
        const auto& l = lfoRecords[(size_t) i];
        const auto prefix = lfoPrefix (i);
        root.setAttribute (prefix + "Shape", l.shape);
        setBool (root, prefix + "Sync", l.sync);
        root.setAttribute (prefix + "Hz", l.rateHz);
        root.setAttribute (prefix + "Div", l.division);
        setBool (root, prefix + "Retrig", l.retrigger);
        root.setAttribute (prefix + "Phase", l.phase);
        root.setAttribute (prefix + "Mode", l.mode);
        // Zero is left out because it is the reader's fallback for this attribute. Changing that
        // fallback would change what such a sketch means.
        if (l.smooth > 0.0)
            root.setAttribute (prefix + "Smooth", l.smooth);
        root.setAttribute (prefix + "Pts", curveToText (l.points));
    }
    // Written even when the curve is empty, which gives empty text. The reader takes that as an
    // instruction to clear the curve.
    for (int i = 0; i < 4; ++i)
        root.setAttribute ("bisExpr" + juce::String (i), curveToText (expressionPoints[(size_t) i]));
    for (int o = 0; o < 2; ++o)
    {
        const auto& x = s.osc[(size_t) o];
        const juce::String p (oscPrefix (o));
        setBool (root, p + "On", x.enabled.load (r));
        root.setAttribute (p + "Lvl", x.level.load (r));
        root.setAttribute (p + "Pan", x.pan.load (r));
        root.setAttribute (p + "Oct", x.octave.load (r));
        root.setAttribute (p + "Semi", x.semitone.load (r));
        root.setAttribute (p + "Fine", x.fine.load (r));
    }
    root.setAttribute ("bisBWave", b.waveform.load (r));
    root.setAttribute ("bisBWtKind", b.sourceKind.load (r));
    root.setAttribute ("bisBWtFactory", b.factoryIndex.load (r));
    root.setAttribute ("bisBWtPos", b.wtPosition.load (r));
    root.setAttribute ("bisBUnison", b.unisonCount.load (r));
    root.setAttribute ("bisBDetune", b.detuneCents.load (r));
    root.setAttribute ("bisBBlend", b.blend.load (r));
    root.setAttribute ("bisBWidth", b.width.load (r));
    for (int o = 0; o < 2; ++o)
    {
        const auto& x = s.osc[(size_t) o];
        const juce::String p (oscPrefix (o));
        root.setAttribute (p + "Falloff", x.falloff.load (r));
        root.setAttribute (p + "Phase", x.phase.load (r));
        root.setAttribute (p + "PhaseRand", x.phaseRandom.load (r));
        root.setAttribute (p + "ShapeMode", x.shapeMode.load (r));
        root.setAttribute (p + "ShapeAmt", x.shapeAmount.load (r));
        root.setAttribute (p + "CrossMode", x.crossMode.load (r));
        root.setAttribute (p + "CrossAmt", x.crossAmount.load (r));
    }
    root.setAttribute ("bisBUniMode", b.unisonMode.load (r));
    root.setAttribute ("bisBUniStack", b.stackMode.load (r));
    // Only source kind 2, a user table, carries its samples in the sketch. For a factory table the
    // index written above is enough to load it again.
    if (b.sourceKind.load (r) == 2)
    {
        // With no table installed for this oscillator the name is stored as empty text instead of
        // following a null pointer.
        const auto* t = installedWavetable (1);
        root.setAttribute ("bisBWtName",
                           t != nullptr ? juce::String (juce::CharPointer_UTF8 (t->name.c_str ())) : juce::String ());
        root.setAttribute ("bisBWtData", encodeWavetableData (userWavetableFrames (1)));
    }
    setBool (root, "bisSubOn", s.subEnabled.load (r));
    root.setAttribute ("bisSubShape", s.subShape.load (r));
    root.setAttribute ("bisSubOct", s.subOctave.load (r));
    root.setAttribute ("bisSubLvl", s.subLevel.load (r));
    setBool (root, "bisNoiseOn", s.noiseEnabled.load (r));
    root.setAttribute ("bisNoiseColour", s.noiseColour.load (r));
    root.setAttribute ("bisFRoute", s.filterRoute.load (r));
    root.setAttribute ("bisSubPan", s.subPan.load (r));
    root.setAttribute ("bisNoisePan", s.noisePan.load (r));
    root.setAttribute ("bisNoiseLvl", s.noiseLevel.load (r));
    root.setAttribute ("bisWtSpread", a.wtSpread.load (r));
    root.setAttribute ("bisBWtSpread", b.wtSpread.load (r));
    root.setAttribute ("bisFiltKey", s.keyTrack.load (r));
    // The same storage for oscillator A, whose attribute names lack the "B". Its table index is 0,
    // where oscillator B's is 1.
    if (a.sourceKind.load (r) == 2)
    {
        const auto* t = installedWavetable (0);
        root.setAttribute ("bisWtName",
                           t != nullptr ? juce::String (juce::CharPointer_UTF8 (t->name.c_str ())) : juce::String ());
        root.setAttribute ("bisWtData", encodeWavetableData (userWavetableFrames (0)));
    }
}

// Returns false before changing anything when the marker attribute is missing. After that it
// returns true even if single curves, routes, effects or tables had to be skipped. Most missing
// attributes reset their setting to the fallback given here, while missing routes, LFO points and
// table sources leave the present ones in place.
bool BuiltInSynth::readParamsXml (const juce::XmlElement& root)
{
    if (! root.hasAttribute ("bisWave"))
        return false;
    const Reader in{root};
    // A curve longer than the synth holds is counted, not parsed: hundreds of thousands of points
    // would take seconds and hundreds of megabytes to read only to be refused.
    juce::StringArray refused;
    // Passes text with up to maxCurvePoints parts, including empty text. Anything longer is noted
    // under the given description for the log message at the end, and the caller decides what
    // happens to the curve.
    const auto fits = [&refused] (const juce::String& text, const juce::String& what)
    {
        if (curveTextParts (text) <= maxCurvePoints)
            return true;
        refused.add (what);
        return false;
    };

    // 2. oscillator A's shape, the global, envelope and filter settings
    setWaveform (in.integer ("bisWave", 0), 0);
    setOctave (in.integer ("bisOct", 0));
    setSemitone (in.integer ("bisSemi", 0));
    setUnison (in.integer ("bisUnison", 1), 0);
    setDetune (in.real ("bisDetune", 25.0), 0);
    setLevel ((float) in.real ("bisLevel", -8.0));
    setAttack (in.real ("bisAtk", 0.005));
    setHold (in.real ("bisHold", 0.0));
    setDecay (in.real ("bisDec", 0.1));
    setSustain (in.real ("bisSus", 0.7));
    setRelease (in.real ("bisRel", 0.05));
    setFilterEnabled (in.boolean ("bisFiltOn", false));
    // An unknown type is moved to the nearest valid one, so 12 becomes 9 and -3 becomes 0.
    setFilterType (juce::jlimit (0, 9, in.integer ("bisFiltType", 1)));
    setFilterCutoff (in.real ("bisFiltCut", 20000.0));
    setFilterResonance (in.real ("bisFiltRes", 0.0));
    setFilterDrive (in.real ("bisFiltDrv", 0.0));
    setPhase (in.real ("bisPhase", 0.0));
    setPhaseRandom (in.real ("bisPhaseRand", 1.0));
    setTuning (in.real ("bisTune", 440.0));
    setWidth (in.real ("bisWidth", 1.0), 0);
    setBlend (in.real ("bisBlend", 0.75), 0);
    setPressureToCutoff (in.real ("bisPressCut", 1.0));
    setSlideToCutoff (in.real ("bisSlideCut", 1.0));
    setFilterMix (in.real ("bisFiltMix", 1.0));
    setGlide (in.real ("bisGlide", 0.0));
    setPan (in.real ("bisPan", 0.0));
    setFilterEnvAmount (in.real ("bisFEnvAmt", 0.0));
    setFilterEnvAttack (in.real ("bisFEnvAtk", 0.005));
    setFilterEnvDecay (in.real ("bisFEnvDec", 0.2));
    setFilterEnvSustain (in.real ("bisFEnvSus", 0.0));
    setFilterEnvRelease (in.real ("bisFEnvRel", 0.1));
    setVelocityAmount (in.real ("bisVelAmt", 1.0));
    setVelocityToCutoff (in.real ("bisVelCut", 0.0));
    setPressureCurve (in.real ("bisPressCrv", 1.0));
    setSlideCurve (in.real ("bisSlideCrv", 1.0));
    setVelocityCurve (in.real ("bisVelCrv", 1.0));
    setReleaseCurve (in.real ("bisRelCrv", 5.0));

    // 3. routes: replaced only when the sketch has them
    if (const auto* list = root.getChildByName ("BisModRoutes"))
    {
        routes.clear ();
        // The curves are held apart from the routes and matched by index, so both lists must be
        // emptied together or a new route would pick up an old curve.
        routeCurves.clear ();
        for (const auto* e : list->getChildIterator ())
        {
            const int index = addModRoute (attributeInt (*e, "s", 0), attributeInt (*e, "t", 0),
                                           attributeReal (*e, "d", 0.0), e->getBoolAttribute ("b", false));
            // A route that can't be added is skipped and the next one takes its place. The curve
            // below therefore goes by the index returned, not by the position in the sketch.
            if (index < 0)
                continue;
            // addModRoute isn't given the enabled flag, so it is written straight into the route.
            // That is why pushModRoutes is called after the loop, once flags and curves are
            // complete. A route without the attribute counts as enabled.
            routes[(size_t) index].enabled = e->getBoolAttribute ("e", true);
            if (e->hasAttribute ("c")
                && fits (e->getStringAttribute ("c"), "the curve of route " + juce::String (index + 1)))
                setModRouteCurve (index, pitchCurveFromText (e->getStringAttribute ("c")));
        }
        pushModRoutes ();
    }

    // 4. effects: always replaced
    clearEffects ();
    if (const auto* fx = root.getChildByName ("BisFx"))
        for (const auto* e : fx->getChildIterator ())
        {
            const int chain = attributeInt (*e, "l", 0);
            const int index = addEffect (chain, attributeInt (*e, "t", 0));
            // The slot is looked up only after a successful add, and filled in place through this
            // pointer.
            auto* slot = index >= 0 ? effectSlot (chain, index) : nullptr;
            if (slot == nullptr)
                continue;
            slot->enabled = e->getBoolAttribute ("on", true);
            const auto params = juce::StringArray::fromTokens (e->getStringAttribute ("p"), ",", "");
            // At most eight values are used. A list shorter than that, or a non-finite entry,
            // leaves those parameters as the new slot came, and the rest are clamped: "0.5,nan,2"
            // sets the first to 0.5, keeps the second and sets the third to 1.
            for (int k = 0; k < juce::jmin (8, params.size ()); ++k)
            {
                const double v = params[k].trim ().getDoubleValue ();
                if (std::isfinite (v))
                    slot->params[(size_t) k] = (float) juce::jlimit (0.0, 1.0, v);
            }
            if (e->hasAttribute ("c")
                && fits (e->getStringAttribute ("c"), "the curve of " + juce::String (chain == 0 ? "voice" : "master")
                                                          + " effect " + juce::String (index + 1)))
                slot->curve = automationCurveFromText (e->getStringAttribute ("c"));
            // The slot's own preset stands both when the attribute is missing and when its value
            // isn't finite; other values are limited to 0 to 3.
            if (e->hasAttribute ("sh"))
                slot->preset = juce::jlimit (0, 3, attributeInt (*e, "sh", slot->preset));
        }
    // Called once after the loop, since the slots are edited directly and would otherwise be
    // published half filled. It also runs when the sketch has no effects, so that the clearing
    // takes effect.
    publishEffects ();

    // 5. macros
    for (int i = 0; i < 4; ++i)
        setMacro (i, in.real ("bisMacro" + juce::String (i), 0.0));
    for (int i = 0; i < 4; ++i)
        setMacroName (i, root.getStringAttribute ("bisMacroName" + juce::String (i)));

    // 6, 12. a table source for an oscillator
    auto readSource = [&] (int o, const juce::String& kindName, const juce::String& factoryName,
                           const juce::String& nameName, const juce::String& dataName)
    {
        // Any kind other than 1 or 2, including the -1 for a missing attribute, makes no call, so
        // the oscillator keeps the source it has at that point.
        const int kind = in.integer (kindName, -1);
        if (kind == 1)
            loadFactoryWavetable (in.integer (factoryName, 0), o);
        else if (kind == 2)
        {
            std::vector<float> samples;
            // Decoding may succeed with less than one frame, so the length is checked as well.
            // 2047 samples are refused and 2048 are enough. On refusal the source stays as it was
            // and nothing is logged.
            if (decodeWavetableData (root.getStringAttribute (dataName), samples)
                && samples.size () >= (size_t) Wavetable::frameSize)
                setUserWavetable (samples, root.getStringAttribute (nameName).toStdString (), o);
        }
    };
    readSource (0, "bisWtKind", "bisWtFactory", "bisWtName", "bisWtData");

    // 7.
    setWavetablePosition (in.real ("bisWtPos", 0.0), 0);
    setUnisonMode (in.integer ("bisUniMode", 0), 0);
    setUnisonStack (in.integer ("bisUniStack", 0), 0);

    // 8, 9. LFOs
    for (int i = 0; i < 4; ++i)
    {
        const auto prefix = lfoPrefix (i);
        setLfoShape (juce::jlimit (0, 7, in.integer (prefix + "Shape", 0)), i);
        setLfoSync (in.boolean (prefix + "Sync", true), i);
        setLfoRate (in.real (prefix + "Hz", 2.0), i);
        setLfoDivision (juce::jlimit (0, 10, in.integer (prefix + "Div", 4)), i);
        setLfoRetrigger (in.boolean (prefix + "Retrig", true), i);
        setLfoPhase (in.real (prefix + "Phase", 0.0), i);
        // The mode is one of two, so any positive number counts as 1 and anything else as 0.
        setLfoMode (in.integer (prefix + "Mode", 0) > 0 ? 1 : 0, i);
        setLfoSmooth (in.real (prefix + "Smooth", 0.0), i);
        const auto text = root.getStringAttribute (prefix + "Pts");
        // A refused shape leaves the LFO's present points untouched, unlike the expression curves
        // below. This is the loop's last step, so the other settings of this LFO have already been
        // applied.
        if (! fits (text, "the shape of LFO " + juce::String (i + 1)))
            continue;
        const auto points = pitchCurveFromText (text);
        // Missing or empty text gives no points and a lone point draws no shape; both leave the
        // stored points as they are.
        if (points.size () > 1)
            setLfoShapePoints (points, i);
    }

    // 10. expression curves: a missing or one-point curve clears it, and so does a refused one
    static const char* const expressionNames[] = {"velocity", "pressure", "slide", "pan"};
    for (int i = 0; i < 4; ++i)
    {
        const auto text = root.getStringAttribute ("bisExpr" + juce::String (i));
        setExpressionCurve (i, fits (text, juce::String ("the ") + expressionNames[i] + " curve")
                                   ? pitchCurveFromText (text)
                                   : std::vector<PitchPoint> ());
    }

    // 11.
    for (int o = 0; o < 2; ++o)
    {
        const juce::String p (oscPrefix (o));
        // A sketch without these attributes gets oscillator A on and oscillator B off.
        setOscillatorEnabled (in.boolean (p + "On", o == 0), o);
        setOscillatorLevel (in.real (p + "Lvl", 1.0), o);
        setOscillatorPan (in.real (p + "Pan", 0.0), o);
        setOscillatorTuning (o, in.integer (p + "Oct", 0), in.integer (p + "Semi", 0), in.real (p + "Fine", 0.0));
    }

    // 12.
    setWaveform (in.integer ("bisBWave", 1), 1);
    readSource (1, "bisBWtKind", "bisBWtFactory", "bisBWtName", "bisBWtData");
    setWavetablePosition (in.real ("bisBWtPos", 0.0), 1);
    setUnison (in.integer ("bisBUnison", 1), 1);
    setDetune (in.real ("bisBDetune", 25.0), 1);
    setBlend (in.real ("bisBBlend", 0.75), 1);
    setWidth (in.real ("bisBWidth", 1.0), 1);

    // 13.
    for (int o = 0; o < 2; ++o)
    {
        const juce::String p (oscPrefix (o));
        setOscillatorFalloff (in.real (p + "Falloff", 0.0), o);
        setOscillatorPhase (in.real (p + "Phase", 0.0), o);
        setOscillatorPhaseRandom (in.real (p + "PhaseRand", 0.0), o);
        setShapeAmount (in.real (p + "ShapeAmt", 0.0), o);
        setShapeMode (in.integer (p + "ShapeMode", 0), o);
        setCrossAmount (in.real (p + "CrossAmt", 0.0), o);
        setCrossMode (in.integer (p + "CrossMode", 0), o);
    }

    // 14.
    setUnisonMode (in.integer ("bisBUniMode", 0), 1);
    setUnisonStack (in.integer ("bisBUniStack", 0), 1);
    setSub (in.boolean ("bisSubOn", false), in.integer ("bisSubShape", 0), in.integer ("bisSubOct", -1),
            in.real ("bisSubLvl", 0.5));
    setNoise (in.boolean ("bisNoiseOn", false), in.integer ("bisNoiseColour", 0), in.real ("bisNoiseLvl", 0.3));
    setFilterRoute (in.integer ("bisFRoute", 15));
    setSubPan (in.real ("bisSubPan", 0.0));
    setNoisePan (in.real ("bisNoisePan", 0.0));
    setWavetableSpread (in.real ("bisWtSpread", 0.0), 0);
    setWavetableSpread (in.real ("bisBWtSpread", 0.0), 1);
    setFilterKeyTrack (in.real ("bisFiltKey", 0.0));

    // All refused curves are gathered into one log line. The load still counts as successful,
    // because the other settings have been applied by now.
    if (! refused.isEmpty ())
        juce::Logger::writeToLog ("Synth patch: Not loaded, for holding more than " + juce::String (maxCurvePoints)
                                  + " points: " + refused.joinIntoString (", ") + ".");
    return true;
}

} // namespace quirkstave
