/*
 * Turns the live voice settings into an XML preset and back, and reads and writes such XML files.
 * On saving, makeVoicePresetXml builds a tree from the engine, the recorder and the panel state,
 * mostly through Writer. On loading, applyVoicePresetXml takes a parsed root and stores what it
 * finds through Reader, straight into the same three objects. The attribute keys tie the two
 * directions together: most are spelled once in the writing code and once in the reading code, so
 * a renamed key has to change in both. An absent attribute mostly keeps the current setting, and
 * malformed numbers become values instead of errors.
 */
#include "voice/setup/VoicePresetFile.h"
#include "settings/AtomicFile.h"
#include "settings/RegularFile.h"
#include "sketch/CheckedXml.h"

#include <algorithm>
#include <limits>

namespace quirkstave
{
namespace
{
// Sizes routeKeys and bounds the per-route lists below. Raising the count in VoiceEngine needs a
// new row in routeKeys as well: a table with too few rows still compiles and leaves null keys at
// its end.
constexpr int numRoutes = VoiceEngine::numRoutes;

// Preset, profile and kit files nest three or four levels; anything deeper is not one of them.
constexpr int maxSetupXmlDepth = 32;

/** The route triples in route index order: switch, smoothing, destination. */
struct RouteKeys
{
    const char* on;
    const char* smooth;
    const char* target;
};
// Writer::route and Reader::route both take their keys from here, which keeps the two directions
// in step. The row position is the route index, so reordering rows would load one route's settings
// into another. Index 4, for example, is the noise route with noiseRouteOn, noiseSmooth and
// noiseCC.
constexpr RouteKeys routeKeys[numRoutes] = {
    {"pressureEnabled", "loudSmooth", "loudTarget"}, {"slideFromBrightness", "mouthSmooth", "mouthTarget"},
    {"jawRouteOn", "jawSmooth", "jawTarget"},        {"tongueRouteOn", "tongueSmooth", "tongueTarget"},
    {"noiseRouteOn", "noiseSmooth", "noiseCC"},      {"pitchRouteOn", "pitchSmooth", "pitchTarget"},
    {"growlRouteOn", "growlSmooth", "growlTarget"},  {"resoRouteOn", "resoSmooth", "resoTarget"},
    {"bendRouteOn", "bendSmooth", "bendTarget"},     {"clipRouteOn", "clipSmooth", "clipTarget"},
    {"punchRouteOn", "punchSmooth", "punchTarget"},
};

// Pads as indices of VoicePanelState::pads (0 dynamics, 1 + route) in the files' order.
constexpr int padFileOrder[VoicePanelState::numPads] = {0, 1, 2, 5, 4, 3, 6, 7, 8, 9, 10, 11};
// Indexed by pad, not by position in the file. Position 3 in padFileOrder holds pad 5, so the
// fourth pad element written is PadNoise, while PadJaw, pad 3, comes sixth.
constexpr const char* padNames[VoicePanelState::numPads] = {"PadDyn",    "PadLoud",  "PadMouth", "PadJaw",
                                                            "PadTongue", "PadNoise", "PadPitch", "PadGrowl",
                                                            "PadReso",   "PadBend",  "PadClip",  "PadPunch"};

// Joins count integers with commas. The values 4, 0, 7 give "4,0,7," with trailingComma and
// "4,0,7" without it; a count of 0 gives an empty text and does not touch the pointer.
juce::String intList (const int* values, int count, bool trailingComma)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
    {
        text << values[i];
        if (trailingComma || i + 1 < count)
            text << ",";
    }
    return text;
}

// Writing: each value by its owner's atomic load.
struct Writer
{
    // Borrowed from the tree being built, so a Writer must not outlive its element.
    juce::XmlElement& e;
    void f (const char* key, const std::atomic<float>& v) { e.setAttribute (key, (double) v.load ()); }
    void d (const char* key, const std::atomic<double>& v) { e.setAttribute (key, v.load ()); }
    void i (const char* key, const std::atomic<int>& v) { e.setAttribute (key, v.load ()); }
    // Flags are stored as "1" or "0", both of which parsePresetBool reads back. The second
    // overload serves the plain bools of the panel state.
    void b (const char* key, const std::atomic<bool>& v) { e.setAttribute (key, v.load () ? "1" : "0"); }
    void b (const char* key, bool v) { e.setAttribute (key, v ? "1" : "0"); }
    // Writes the switch, smoothing and target of route r under its keys in routeKeys. r must be a
    // valid route index, since neither array access is checked.
    void route (const VoiceEngine& engine, int r)
    {
        const auto& keys = routeKeys[r];
        const auto& route = engine.routes[(size_t) r];
        b (keys.on, route.on);
        f (keys.smooth, route.smoothing);
        i (keys.target, route.target);
    }
};

// Reading: a missing attribute leaves the setting as it is.
struct Reader
{
    const juce::XmlElement& e;
    // The getters below test this first because an absent attribute would otherwise read as empty
    // text and overwrite the setting with 0 or false.
    bool has (const char* key) const { return e.hasAttribute (key); }
    juce::String text (const char* key) const { return e.getStringAttribute (key); }
    // Presence alone decides whether the setting changes: an attribute whose text holds no number
    // stores 0. No range is applied here, so keys that need one are read separately in readEngine
    // and applyVoicePresetXml.
    void f (const char* key, std::atomic<float>& v) const
    {
        if (has (key))
            v.store ((float) text (key).getDoubleValue ());
    }
    void d (const char* key, std::atomic<double>& v) const
    {
        if (has (key))
            v.store (text (key).getDoubleValue ());
    }
    void i (const char* key, std::atomic<int>& v) const
    {
        if (has (key))
            v.store (parseDecimalInt (text (key)));
    }
    void b (const char* key, std::atomic<bool>& v) const
    {
        if (has (key))
            v.store (parsePresetBool (text (key)));
    }
    // This overload and the two plain getters below serve panel fields that are not atomic; the
    // parsing is the same as for the atomic ones.
    void b (const char* key, bool& v) const
    {
        if (has (key))
            v = parsePresetBool (text (key));
    }
    void plainInt (const char* key, int& v) const
    {
        if (has (key))
            v = parseDecimalInt (text (key));
    }
    void plainFloat (const char* key, float& v) const
    {
        if (has (key))
            v = (float) text (key).getDoubleValue ();
    }
    // Counterpart of Writer::route. The three attributes are tested one by one, so a preset with
    // only the switch changes the switch and keeps the smoothing and target.
    void route (VoiceEngine& engine, int r) const
    {
        const auto& keys = routeKeys[r];
        auto& route = engine.routes[(size_t) r];
        b (keys.on, route.on);
        f (keys.smooth, route.smoothing);
        i (keys.target, route.target);
    }
    /** A per-route list: token k sets route k only when it exists and is not empty. */
    template <typename Store>
    void perRoute (const char* key, Store store) const
    {
        if (! has (key))
            return;
        // Empty tokens keep their place in the list. "5,,7" therefore sets route 0 to 5 and route
        // 2 to 7 and leaves route 1 alone, and the empty token after a trailing comma is skipped.
        // Tokens beyond the last route are ignored.
        const auto tokens = juce::StringArray::fromTokens (text (key), ",", {});
        for (int k = 0; k < std::min (numRoutes, tokens.size ()); ++k)
            if (tokens[k].trim ().isNotEmpty ())
                store (k, parseDecimalInt (tokens[k]));
    }
};

// Routes 0, 1 and 4 are written field by field with literal keys instead of through Writer::route,
// so changing their rows in routeKeys does not change what is saved here. The order of the calls
// is the order of the attributes in the file.
void writeEngine (juce::XmlElement& e, const VoiceEngine& engine, const InputRecorder& recorder,
                  const VoicePanelState& state)
{
    Writer w{e};
    w.f ("sensitivity", engine.sensitivity);
    w.i ("octaveShift", engine.octaveShift);
    w.i ("semitoneShift", engine.semitoneShift);
    w.f ("gateOn", engine.gateOn);
    w.f ("gateOff", engine.gateOff);
    w.b ("pressureEnabled", engine.routes[0].on);
    w.f ("autoTuneAmount", engine.autoTuneAmount);
    w.f ("retuneMs", engine.retuneMs);
    w.f ("flexAmount", engine.flexAmount);
    w.f ("humanizeAmt", engine.humanizeAmt);
    // Only the low 16 bits are kept, here and on reading: a stored 70000 comes back as 4464.
    e.setAttribute ("tuneScaleMask", engine.tuneScaleMask.load () & 0xffff);
    w.f ("styleMaxSlew", engine.styleMaxSlew);
    w.f ("styleSolidClarity", engine.styleSolidClarity);
    w.f ("breathGuard", engine.breathGuard);
    w.f ("velLookaheadMs", engine.velLookaheadMs);
    w.f ("loudSmooth", engine.routes[0].smoothing);
    w.f ("mouthSmooth", engine.routes[1].smoothing);
    w.b ("tuneGate", engine.tuneGate);
    w.b ("slideFromBrightness", engine.routes[1].on);
    w.b ("noiseRouteOn", engine.routes[4].on);
    w.f ("noiseSmooth", engine.routes[4].smoothing);
    w.b ("noiseInvert", engine.noiseInvert);
    w.i ("noiseMode", engine.noiseMode);
    w.i ("noteEntryMode", engine.noteEntryMode);
    w.i ("attackHoldMs", engine.attackHoldMs);
    w.i ("noiseCC", engine.routes[4].target);
    w.i ("pitchSmoothWin", engine.pitchSmoothWin);
    w.b ("stacPreviewBend", engine.stacPreviewBend);
    w.i ("retrigGuardMs", engine.retrigGuardMs);
    w.b ("triggersActive", engine.triggersActive);
    // The per-route atomics are copied into plain ints first because intList needs a contiguous
    // int array; the invert flags become 1 or 0.
    std::array<int, numRoutes> release{}, invert{}, scope{};
    for (int r = 0; r < numRoutes; ++r)
    {
        release[(size_t) r] = engine.routeReleaseMs[(size_t) r].load ();
        invert[(size_t) r] = engine.routeInvert[(size_t) r].load () ? 1 : 0;
        scope[(size_t) r] = engine.routeCcScope[(size_t) r].load ();
    }
    e.setAttribute ("routeReleaseMs", intList (release.data (), numRoutes, true));
    e.setAttribute ("routeInvert", intList (invert.data (), numRoutes, true));
    e.setAttribute ("routeCcScope", intList (scope.data (), numRoutes, true));
    w.b ("offOnGateOffOnly", engine.offOnGateOffOnly);
    w.i ("loudTarget", engine.routes[0].target);
    w.i ("mouthTarget", engine.routes[1].target);
    w.b ("noiseStartsNotes", engine.noiseStartsNotes);
    w.route (engine, VoiceEngine::jawRoute);
    w.route (engine, VoiceEngine::tongueRoute);
    w.f ("splitInterval", engine.splitInterval);
    w.i ("bendPolicy", engine.bendPolicy);
    w.f ("renoteCents", engine.renoteCents);
    w.b ("noteSnapKey", engine.noteSnapKey);
    w.d ("renoteStepBeats", engine.renoteStepBeats);
    w.i ("velSource", engine.velSource);
    w.b ("renoteLegato", engine.renoteLegato);
    w.i ("trigWait", engine.trigWait);
    w.f ("releaseMs", engine.releaseMs);
    w.b ("cc14bit", engine.cc14bit);
    w.route (engine, VoiceEngine::pitchRoute);
    w.route (engine, VoiceEngine::growlRoute);
    w.f ("vowelTune", engine.vowelTune);
    w.f ("formantScale", engine.formantScale);
    w.f ("loudPeakMix", engine.loudPeakMix);
    w.f ("levelWindowMs", recorder.trackerLevelWindowMs);
    e.setAttribute ("exprSpacingMs", state.exprSpacingMs);
    e.setAttribute ("routeSpacingMs", routeSpacingText (state.routeSpacingMs));
    w.b ("mapShowOut", engine.mapShowOut);
    w.b ("mapShowMeas", engine.mapShowMeas);
    w.b ("mapShowTmpl", engine.mapShowTmpl);
    // Saved from the recorder's settings copy, not from the tracker, which is why readEngine
    // updates both.
    e.setAttribute ("templateLock", (double) recorder.trackerSettings.vowelBlend);
    e.setAttribute ("routeSlots", routeSlotsText (state.routeSlots));
    for (int r : {VoiceEngine::resoRoute, VoiceEngine::bendRoute, VoiceEngine::clipRoute, VoiceEngine::punchRoute})
        w.route (engine, r);
}

// Most reads are independent of one another, so their order is free; the channel scopes are the
// exception. Values are stored one at a time while reading, with no step that undoes them later.
void readEngine (const juce::XmlElement& e, VoiceEngine& engine, InputRecorder& recorder, VoicePanelState& state)
{
    const Reader r{e};
    r.f ("sensitivity", engine.sensitivity);
    r.i ("octaveShift", engine.octaveShift);
    r.i ("semitoneShift", engine.semitoneShift);
    r.f ("gateOn", engine.gateOn);
    r.i ("pitchSmoothWin", engine.pitchSmoothWin);
    r.b ("stacPreviewBend", engine.stacPreviewBend);
    r.i ("retrigGuardMs", engine.retrigGuardMs);
    r.b ("triggersActive", engine.triggersActive);
    r.perRoute ("routeReleaseMs", [&] (int k, int v) { engine.routeReleaseMs[(size_t) k].store (v); });
    r.perRoute ("routeInvert", [&] (int k, int v) { engine.routeInvert[(size_t) k].store (v != 0); });
    // Has to run before the ccScope step further down, which fills only routes whose scope is
    // still 0. With a ccScope of 3, a route set to 2 here stays at 2, while a route left at 0
    // becomes 4.
    r.perRoute ("routeCcScope", [&] (int k, int v) { engine.routeCcScope[(size_t) k].store (v); });
    r.f ("gateOff", engine.gateOff);
    r.b ("pressureEnabled", engine.routes[0].on);
    r.f ("autoTuneAmount", engine.autoTuneAmount);
    r.f ("retuneMs", engine.retuneMs);
    r.f ("flexAmount", engine.flexAmount);
    r.f ("humanizeAmt", engine.humanizeAmt);
    if (r.has ("tuneScaleMask"))
        engine.tuneScaleMask.store (parseDecimalInt (r.text ("tuneScaleMask")) & 0xffff);
    r.f ("styleMaxSlew", engine.styleMaxSlew);
    r.f ("styleSolidClarity", engine.styleSolidClarity);
    r.f ("breathGuard", engine.breathGuard);
    r.f ("velLookaheadMs", engine.velLookaheadMs);
    r.f ("loudSmooth", engine.routes[0].smoothing);
    r.f ("mouthSmooth", engine.routes[1].smoothing);
    r.b ("tuneGate", engine.tuneGate);
    r.i ("noteEntryMode", engine.noteEntryMode);
    r.i ("attackHoldMs", engine.attackHoldMs);
    r.b ("slideFromBrightness", engine.routes[1].on);
    r.b ("noiseRouteOn", engine.routes[4].on);
    r.f ("noiseSmooth", engine.routes[4].smoothing);
    r.b ("noiseInvert", engine.noiseInvert);
    r.i ("noiseMode", engine.noiseMode);
    r.i ("noiseCC", engine.routes[4].target);
    r.b ("offOnGateOffOnly", engine.offOnGateOffOnly);
    r.i ("loudTarget", engine.routes[0].target);
    r.i ("mouthTarget", engine.routes[1].target);
    r.b ("noiseStartsNotes", engine.noiseStartsNotes);
    r.route (engine, VoiceEngine::jawRoute);
    r.route (engine, VoiceEngine::tongueRoute);
    r.f ("splitInterval", engine.splitInterval);
    r.i ("bendPolicy", engine.bendPolicy);
    r.f ("renoteCents", engine.renoteCents);
    r.b ("noteSnapKey", engine.noteSnapKey);
    r.d ("renoteStepBeats", engine.renoteStepBeats);
    r.i ("velSource", engine.velSource);
    r.b ("renoteLegato", engine.renoteLegato);
    if (r.has ("trigWait"))
        engine.trigWait.store (juce::jlimit (1, 3, parseDecimalInt (r.text ("trigWait"))));
    r.f ("releaseMs", engine.releaseMs);
    r.b ("cc14bit", engine.cc14bit);
    r.route (engine, VoiceEngine::pitchRoute);
    r.route (engine, VoiceEngine::growlRoute);
    r.f ("vowelTune", engine.vowelTune);
    // An older single channel choice for every route still unset.
    if (r.has ("ccScope"))
        if (const int legacy = parseDecimalInt (r.text ("ccScope")); legacy > 0)
            for (auto& scope : engine.routeCcScope)
                if (scope.load () == 0)
                    scope.store (legacy + 1);
    r.f ("formantScale", engine.formantScale);
    r.f ("loudPeakMix", engine.loudPeakMix);
    // Limited to 3 to 21 ms and passed through the recorder's setter rather than stored directly
    // like the engine values.
    if (r.has ("levelWindowMs"))
        recorder.setLevelWindowMs (juce::jlimit (3.0f, 21.0f, (float) r.text ("levelWindowMs").getDoubleValue ()));
    if (r.has ("exprSpacingMs"))
        state.exprSpacingMs = juce::jlimit (2, 60, parseDecimalInt (r.text ("exprSpacingMs")));
    if (r.has ("routeSpacingMs"))
    {
        // Unlike perRoute, this loop does not skip empty tokens: they parse as 0 and set the
        // route's spacing to 0. Routes past the end of a short list keep their spacing.
        const auto tokens = juce::StringArray::fromTokens (r.text ("routeSpacingMs"), ",", {});
        for (int k = 0; k < std::min (numRoutes, tokens.size ()); ++k)
        {
            const int v = parseDecimalInt (tokens[k]);
            // Zero stays available as a value of its own below the 2 to 60 range: -5 and 0 give 0,
            // 1 gives 2, and 75 gives 60.
            state.routeSpacingMs[(size_t) k] = v <= 0 ? 0 : juce::jlimit (2, 60, v);
        }
    }
    r.b ("mapShowOut", engine.mapShowOut);
    r.b ("mapShowMeas", engine.mapShowMeas);
    r.b ("mapShowTmpl", engine.mapShowTmpl);
    if (r.has ("templateLock"))
    {
        // Goes to the settings copy and to the running tracker. Setting only the tracker would
        // make the next save write the old value, since writeEngine reads the copy.
        const auto lock = (float) r.text ("templateLock").getDoubleValue ();
        recorder.trackerSettings.vowelBlend = lock;
        recorder.tracker.vowelBlend.store (lock);
    }
    // A preset without rows leaves the panel without rows.
    state.routeSlots = parseRouteSlots (r.text ("routeSlots"));
    for (int k : {VoiceEngine::resoRoute, VoiceEngine::bendRoute, VoiceEngine::clipRoute, VoiceEngine::punchRoute})
        r.route (engine, k);
}

// Replaces one pad's curve if the preset brings a usable one. A missing element keeps the current
// curve, so presets without some of the pads still load.
void readPad (const juce::XmlElement& root, int pad, VoicePanelState& state)
{
    const auto* element = root.getChildByName (padNames[pad]);
    if (element == nullptr)
        return;
    // Collected aside so that the current curve survives if too few points turn up. Child elements
    // count as points whatever their tag, a missing coordinate reads as 0, and file order is kept.
    std::vector<VoicePadPoint> points;
    for (const auto* child : element->getChildIterator ())
        points.push_back ({(float) child->getDoubleAttribute ("x"), (float) child->getDoubleAttribute ("y"),
                           (float) child->getDoubleAttribute ("bend")});
    // A curve needs two points at least; an element with none or one leaves the pad as it was.
    if (points.size () >= 2)
        state.pads[(size_t) pad] = std::move (points);
}
} // namespace

// Reads optional white space, one optional sign and then digits, stopping at the first other
// character. "12.7" gives 12, " -3x" gives -3, and text without leading digits gives 0. Values
// beyond the int range end at its limits instead of wrapping.
int parseDecimalInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer ();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance () == '-');
    long long value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // The cap is one above the largest int, 2147483648, so that "-2147483648" survives the
        // negation below exactly. Capping at each digit also keeps the product far inside long
        // long, however many digits follow.
        value = std::min<long long> (value * 10 + (*p - '0'), (long long) std::numeric_limits<int>::max () + 1);
        ++p;
    }
    if (negative)
        value = -value;
    // Brings a positive value that reached the cap down to 2147483647.
    return (int) juce::jlimit<long long> (std::numeric_limits<int>::min (), std::numeric_limits<int>::max (), value);
}

// The first character after white space decides: "1", "true" and "Yes" are true, while "0", "on"
// and empty text are false. "10" is true as well.
bool parsePresetBool (const juce::String& text) noexcept
{
    const auto c = text.trimStart ()[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

// Keeps the first mention of each valid route index, in the order given: "4,4,-1,2" becomes 4, 2.
// The order matters because the list is saved again as it stands. Empty text gives an empty list.
std::vector<int> parseRouteSlots (const juce::String& text)
{
    std::vector<int> slots;
    for (const auto& token : juce::StringArray::fromTokens (text, ",", {}))
    {
        const int index = parseDecimalInt (token.trim ());
        if (index >= 0 && index < numRoutes && std::find (slots.begin (), slots.end (), index) == slots.end ())
            slots.push_back (index);
    }
    return slots;
}

// Counterpart of parseRouteSlots; an empty list becomes empty text, which parses back to an empty
// list.
juce::String routeSlotsText (const std::vector<int>& slots)
{
    return intList (slots.data (), (int) slots.size (), false);
}

// Holds one value for each route in index order, zeros included, because the position of a token
// is what names its route.
juce::String routeSpacingText (const std::array<int, VoiceEngine::numRoutes>& spacing)
{
    return intList (spacing.data (), numRoutes, false);
}

// Sets routes by token position and leaves those past the end of the text unchanged: "0,8" touches
// routes 0 and 1 only, and empty text touches none. Values are stored as parsed, without the 2 to
// 60 limit readEngine applies.
void applyRestoredSpacing (const juce::String& text, std::array<int, VoiceEngine::numRoutes>& spacing)
{
    const auto tokens = juce::StringArray::fromTokens (text, ",", {});
    for (int k = 0; k < std::min (numRoutes, tokens.size ()); ++k)
        spacing[(size_t) k] = parseDecimalInt (tokens[k].trim ());
}

// Text without a number reads as 0 and so ends at the lower limit, 0.25; "1.5" stays 1.5 and "9"
// becomes 4.
float parseFormantScale (const juce::String& text) noexcept
{
    const double value = text.getDoubleValue ();
    // NaN is replaced before the limit is applied, because its comparisons are all false and
    // jlimit would let it through.
    return juce::jlimit (0.25f, 4.0f, std::isnan (value) ? 0.0f : (float) value);
}

// Builds the whole preset in memory and leaves the settings untouched. The caller owns the
// returned root, and the root owns its children, so the raw element pointers used here are valid
// only while it lives.
std::unique_ptr<juce::XmlElement> makeVoicePresetXml (const VoiceEngine& engine, const InputRecorder& recorder,
                                                      const VoicePanelState& state)
{
    auto root = std::make_unique<juce::XmlElement> ("QVVoicePreset");
    root->setAttribute ("version", "1");

    auto* layout = root->createNewChildElement ("Layout");
    layout->setAttribute ("cardAudio", (double) state.cardAudio);
    layout->setAttribute ("cardVowel", (double) state.cardVowel);
    layout->setAttribute ("cardPitch", (double) state.cardPitch);
    layout->setAttribute ("stripExtra", state.stripExtra);
    layout->setAttribute ("stripPinned", state.stripPinned ? "1" : "0");

    writeEngine (*root->createNewChildElement ("Engine"), engine, recorder, state);

    auto* rec = root->createNewChildElement ("Recorder");
    const auto& c = recorder.conditioning;
    rec->setAttribute ("hpfHz", (double) c.lowCutHz.load ());
    rec->setAttribute ("lpfHz", (double) c.highCutHz.load ());
    rec->setAttribute ("curveEnabled", c.curveEnabled.load () ? "1" : "0");
    rec->setAttribute ("autoGain", c.autoGain.load () ? "1" : "0");

    auto* ui = root->createNewChildElement ("UI");
    Writer w{*ui};
    ui->setAttribute ("style", state.style);
    ui->setAttribute ("scale", state.scale);
    ui->setAttribute ("curvePreset", state.curvePreset);
    w.b ("flatNotes", state.flatNotes);
    w.b ("anchorQuiet", state.anchorQuiet);
    w.b ("recNotes", state.recNotes);
    w.b ("voiceTrace", state.voiceTrace);
    w.b ("recExpr", state.recExpr);
    w.b ("recTrigs", state.recTrigs);
    w.b ("monNotes", state.monNotes);
    w.b ("monExpr", state.monExpr);
    w.b ("monTrigs", state.monTrigs);
    w.b ("gateSame", state.gateSame);
    w.b ("scan", state.scan);
    w.b ("previewMonitor", state.previewMonitor);
    ui->setAttribute ("scaleSel", state.scaleSel);
    w.b ("previewPlayback", state.previewPlayback);

    for (int position = 0; position < VoicePanelState::numPads; ++position)
    {
        const int pad = padFileOrder[position];
        auto* element = root->createNewChildElement (padNames[pad]);
        // A pad without points still gets its element, only without children; on loading, readPad
        // then keeps whatever curve the panel has.
        for (const auto& p : state.pads[(size_t) pad])
        {
            auto* pt = element->createNewChildElement ("Pt");
            pt->setAttribute ("x", (double) p.x);
            pt->setAttribute ("y", (double) p.y);
            pt->setAttribute ("bend", (double) p.bend);
        }
    }
    return root;
}

// Each section is looked up by name and may be missing, in which case its settings stay as they
// are. The result tells the caller whether the Engine and UI sections were present.
VoicePresetRead applyVoicePresetXml (const juce::XmlElement& root, VoiceEngine& engine, InputRecorder& recorder,
                                     VoicePanelState& state)
{
    VoicePresetRead result;
    // Starts from the current choice, so a preset without this attribute reports it unchanged. The
    // value read goes into the result and not into the state, which leaves applying it to the
    // caller.
    result.previewMonitor = state.previewMonitor;
    if (const auto* e = root.getChildByName ("Engine"))
    {
        readEngine (*e, engine, recorder, state);
        result.engineRead = true;
    }
    if (const auto* e = root.getChildByName ("Recorder"))
    {
        const Reader r{*e};
        auto& c = recorder.conditioning;
        r.f ("hpfHz", c.lowCutHz);
        r.f ("lpfHz", c.highCutHz);
        r.b ("curveEnabled", c.curveEnabled);
        // Reading a Recorder section leaves auto gain off whatever its autoGain attribute says;
        // without that section the switch keeps its setting.
        c.autoGain.store (false);
    }
    if (const auto* e = root.getChildByName ("UI"))
    {
        const Reader r{*e};
        r.plainInt ("style", state.style);
        r.plainInt ("scale", state.scale);
        r.plainInt ("curvePreset", state.curvePreset);
        r.b ("flatNotes", state.flatNotes);
        r.b ("anchorQuiet", state.anchorQuiet);
        r.b ("recNotes", state.recNotes);
        r.b ("voiceTrace", state.voiceTrace);
        r.b ("recExpr", state.recExpr);
        r.b ("recTrigs", state.recTrigs);
        r.b ("monNotes", state.monNotes);
        r.b ("monExpr", state.monExpr);
        r.b ("monTrigs", state.monTrigs);
        r.b ("gateSame", state.gateSame);
        r.b ("scan", state.scan);
        r.plainInt ("scaleSel", state.scaleSel);
        r.b ("previewPlayback", state.previewPlayback);
        r.b ("previewMonitor", result.previewMonitor);
        result.uiRead = true;
    }
    for (int position = 0; position < VoicePanelState::numPads; ++position)
        readPad (root, padFileOrder[position], state);
    if (const auto* e = root.getChildByName ("Layout"))
    {
        const Reader r{*e};
        r.plainFloat ("cardAudio", state.cardAudio);
        r.plainFloat ("cardVowel", state.cardVowel);
        r.plainFloat ("cardPitch", state.cardPitch);
        // Applied whether or not the attributes were present, so weights already in the state are
        // brought into range too: 0.1 becomes 0.35 and 9 becomes 6.
        for (auto* weight : {&state.cardAudio, &state.cardVowel, &state.cardPitch})
            *weight = juce::jlimit (0.35f, 6.0f, *weight);
        if (r.has ("stripExtra"))
            state.stripExtra = juce::jlimit (0, 400, parseDecimalInt (r.text ("stripExtra")));
        r.b ("stripPinned", state.stripPinned);
    }
    return result;
}

// Returns the root element, or null when the file fails to load, is empty or does not end like
// XML. The caller chooses the size limit, and the nesting limit is handed to the parser.
std::unique_ptr<juce::XmlElement> readVoiceSetupXml (const juce::File& file, juce::int64 maxBytes)
{
    juce::MemoryBlock bytes;
    if (! loadRegularFile (file, maxBytes, bytes) || bytes.isEmpty ())
        return nullptr;
    const auto text = bytes.toString ();
    // JUCE's reader returns what it got of a file cut off inside its root tag.
    if (! text.trimEnd ().endsWithChar ('>'))
        return nullptr;
    return parseCheckedXml (text, maxSetupXmlDepth);
}

// The tree is turned into text before the write begins. The outcome is reduced to a bool, so the
// reason for a failure does not reach the caller.
bool writeVoiceSetupXml (const juce::File& file, const juce::XmlElement& root)
{
    return writeFileAtomically (file, root.toString ()).wasOk ();
}

// The shown name comes from the file name and not from the XML, so renaming the file renames the
// preset: "Soft.lead.xml" shows as "Soft.lead".
juce::String voiceSetupDisplayName (const juce::File& file)
{
    return file.getFileNameWithoutExtension ();
}

} // namespace quirkstave
