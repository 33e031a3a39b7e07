/*
 * Turns a settings record into attributes of an XML root and back, driven by one table that pairs
 * an attribute name with a record field, a group, a write rule, a read rule and an optional clamp.
 * The table is built once, then paired with pooled identifiers that writing and reading both walk.
 * Writing handles one group per call, so a caller can place other content between the groups;
 * reading takes the whole table in one pass. Reading ends with rules that need several fields at
 * once, and these rely on the table pass having filled and clamped those fields.
 */
#include "sketch/SketchSettingsKeys.h"
#include "base/BendRange.h"

#include "model/KeySpelling.h"
#include "sketch/SketchHeader.h"
#include "sketch/XmlValues.h"

#include <cmath>
#include <limits>

namespace quirkstave
{
namespace
{
using K = SketchSettingKey;
using R = SketchSettingsRecord;
using G = K::Group;
using W = K::Write;
using Rd = K::Read;

// A row that stops after its group takes the struct's defaults: always written, always read, no
// clamp, no presence flag. The zeros in rows such as bisSfPreset are there only to reach the
// presence flag, the last member; 0, 0 does not clamp, because clamps () needs lo below hi. Row
// order is the attribute order within a group, so moving a row changes the written document.
std::vector<K> makeKeys ()
{
    // clang-format off
    return {
        { "instanceName", &R::instanceName, G::instance, W::whenNotEmpty, Rd::whenPresent, 0, 0, &R::instanceNamePresent },
        { "voiceBus", &R::voiceBus, G::instance, W::always, Rd::whenPresent, 0, 7, &R::voiceBusPresent },
        { "editorW", &R::editorW, G::beforeRoutes },
        { "editorH", &R::editorH, G::beforeRoutes },

        { "timeSigNum", &R::timeSigNum, G::beforeRoutes },
        { "timeSigDen", &R::timeSigDen, G::beforeRoutes },
        { "timeSigFollowHost", &R::timeSigFollowHost, G::beforeRoutes, W::asZero },
        { "loopStartBar", &R::loopStartBar, G::beforeRoutes },
        { "loopEndBeat", &R::loopEndBeat, G::beforeRoutes },
        { "loopEndManual", &R::loopEndManual, G::beforeRoutes },
        { "tempoBpm", &R::tempoBpm, G::beforeRoutes, W::always, Rd::never },
        { "loopMarkerGhosted", &R::loopMarkerGhosted, G::beforeRoutes },
        { "loopWrapStart", &R::loopWrapStart, G::beforeRoutes },
        { "loopEndEffective", &R::loopEndEffective, G::beforeRoutes },
        { "grooveOn", &R::grooveOn, G::beforeRoutes },
        { "grooveSwing", &R::grooveSwing, G::beforeRoutes },
        { "grooveAmount", &R::grooveAmount, G::beforeRoutes },
        { "grooveTighten", &R::grooveTighten, G::beforeRoutes },
        { "grooveAccent", &R::grooveAccent, G::beforeRoutes },
        { "grooveDiv", &R::grooveDiv, G::beforeRoutes },
        { "loopCount", &R::loopCount, G::beforeRoutes },

        { "outputEnabled", &R::outputEnabled, G::beforeRoutes },
        { "midiOutputEnabled", &R::midiOutputEnabled, G::beforeRoutes },
        { "internalAudioEnabled", &R::internalAudioEnabled, G::beforeRoutes },
        { "bitwigPerNote", &R::bitwigPerNote, G::beforeRoutes, W::always, Rd::whenPresent, 0, 0, &R::bitwigPerNotePresent },
        { "iaOffBitwig", &R::iaOffBitwig, G::beforeRoutes, W::whenSet },
        // Both bend ranges divide the bend: 0 or less would divide by zero or invert it.
        { "mpePitchBendRange", &R::mpePitchBendRange, G::beforeRoutes, W::always, Rd::always, minBendRange, maxBendRange },
        { "mpeManagerBendRange", &R::mpeManagerBendRange, G::beforeRoutes, W::always, Rd::always, minBendRange, maxBendRange },
        { "mpeWheelEnabled", &R::mpeWheelEnabled, G::beforeRoutes },
        { "midiOutputMode", &R::midiOutputMode, G::beforeRoutes },
        { "multiChannelOut", &R::multiChannelOut, G::beforeRoutes },
        { "multiChLo", &R::multiChLo, G::beforeRoutes, W::always, Rd::always, 1, 15 },
        { "multiChHi", &R::multiChHi, G::beforeRoutes },
        { "monoBendRange", &R::monoBendRange, G::beforeRoutes, W::always, Rd::always, minBendRange, maxBendRange },
        { "pwPressureMode", &R::pwPressureMode, G::beforeRoutes, W::always, Rd::always, 0, 1 },

        { "playbackMode", &R::playbackMode, G::beforeRoutes },
        { "triggerNote", &R::triggerNote, G::beforeRoutes },
        { "triggerEnabled", &R::triggerEnabled, G::beforeRoutes },
        { "triggerLoopWhileHeld", &R::triggerLoopWhileHeld, G::beforeRoutes },
        { "triggerTieAtLoop", &R::triggerTieAtLoop, G::beforeRoutes },
        { "stateAutoTiming", &R::stateAutoTiming, G::beforeRoutes, W::always, Rd::always, 0, 2 },
        { "triggerPolyMode", &R::triggerPolyMode, G::beforeRoutes },

        { "gridTuningOn", &R::gridTuningOn, G::afterRoutes },
        { "gridTuningEdo", &R::gridTuningEdo, G::afterRoutes },
        { "gridTuningRoot", &R::gridTuningRoot, G::afterRoutes },
        { "scaleHighlight", &R::scaleHighlight, G::afterRoutes },
        // Both index tables of twelve; a root below 0 means no key.
        { "scaleRoot", &R::scaleRoot, G::afterRoutes, W::always, Rd::always, -1, 11 },
        { "scaleMode", &R::scaleMode, G::afterRoutes, W::always, Rd::always, 0, 11 },
        { "scaleFlats", &R::scaleFlats, G::afterRoutes },
        { "scaleLock", &R::scaleLock, G::afterRoutes },
        { "scaleKeyChosen", &R::scaleKeyChosen, G::afterRoutes },
        { "scaleFold", &R::scaleFold, G::afterRoutes },
        { "scalePredictor", &R::scalePredictor, G::afterRoutes },

        { "viewScrollX", &R::viewScrollX, G::afterRoutes },
        { "viewScrollY", &R::viewScrollY, G::afterRoutes },
        { "viewZoomX", &R::viewZoomX, G::afterRoutes },
        { "viewZoomY", &R::viewZoomY, G::afterRoutes },
        { "exprPanelOpen", &R::exprPanelOpen, G::afterRoutes },
        { "joinLen", &R::joinLen, G::afterRoutes },
        { "joinRand", &R::joinRand, G::afterRoutes },
        { "joinSmart", &R::joinSmart, G::afterRoutes },
        { "joinRMin", &R::joinRMin, G::afterRoutes },
        { "joinRMax", &R::joinRMax, G::afterRoutes },
        { "noteWidthFactor", &R::noteWidthFactor, G::afterRoutes },
        { "pitchPointSize", &R::pitchPointSize, G::afterRoutes },
        { "playheadColor", &R::playheadColor, G::afterRoutes },
        { "playheadOpacity", &R::playheadOpacity, G::afterRoutes },
        { "playheadThickness", &R::playheadThickness, G::afterRoutes },
        { "spaceBarDAW", &R::spaceBarDAW, G::afterRoutes },

        { "useBuiltInSynth", &R::useBuiltInSynth, G::afterRoutes },
        { "useSamplerMode", &R::useSamplerMode, G::afterRoutes },
        { "useSoundFontMode", &R::useSoundFontMode, G::afterRoutes },
        { "useKitMode", &R::useKitMode, G::afterRoutes },
        { "bisSfFile", &R::bisSfFile, G::afterRoutes, W::whenNotEmpty },
        { "bisSfPreset", &R::bisSfPreset, G::afterRoutes, W::always, Rd::always, 0, 0, &R::soundFontGroupPresent },
        { "bisSfLevel", &R::bisSfLevel, G::afterRoutes, W::always, Rd::always, -36, 12 },
        { "bisSfPress", &R::bisSfPress, G::afterRoutes, W::always, Rd::always, 0, 1 },
        { "bisSfBendAuto", &R::bisSfBendAuto, G::afterRoutes },
        { "bisSfBend", &R::bisSfBend, G::afterRoutes, W::always, Rd::always, minBendRange, maxBendRange },
        { "bisSfPitch", &R::bisSfPitch, G::afterRoutes },
        { "bisSfXfadeMs", &R::bisSfXfadeMs, G::afterRoutes, W::always, Rd::always, 50, 300 },
        { "bisSfBends", &R::bisSfBends, G::afterRoutes, W::always, Rd::always, 0, 2 },
        { "bisSmpFile", &R::bisSmpFile, G::afterRoutes, W::whenNotEmpty },
        { "bisSmpRoot", &R::bisSmpRoot, G::afterRoutes },
        { "bisSmpLoopMode", &R::bisSmpLoopMode, G::afterRoutes },
        { "bisSmpLoopStart", &R::bisSmpLoopStart, G::afterRoutes },
        { "bisSmpLoopEnd", &R::bisSmpLoopEnd, G::afterRoutes },
        { "bisSmpStart", &R::bisSmpStart, G::afterRoutes },
        { "bisSmpEnd", &R::bisSmpEnd, G::afterRoutes },
        { "bisSmpOct", &R::bisSmpOct, G::afterRoutes },
        { "bisSmpSemi", &R::bisSmpSemi, G::afterRoutes },
        { "bisSmpLevel", &R::bisSmpLevel, G::afterRoutes, W::always, Rd::always, 0, 0, &R::samplerSoundPresent },
        { "bisSmpInterp", &R::bisSmpInterp, G::afterRoutes },
        { "bisSmpAtk", &R::bisSmpAtk, G::afterRoutes },
        { "bisSmpHold", &R::bisSmpHold, G::afterRoutes },
        { "bisSmpDec", &R::bisSmpDec, G::afterRoutes },
        { "bisSmpSus", &R::bisSmpSus, G::afterRoutes },
        { "bisSmpRel", &R::bisSmpRel, G::afterRoutes },
        { "bisSmpFiltOn", &R::bisSmpFiltOn, G::afterRoutes },
        { "bisSmpFiltType", &R::bisSmpFiltType, G::afterRoutes },
        { "bisSmpFiltCut", &R::bisSmpFiltCut, G::afterRoutes },
        { "bisSmpFiltRes", &R::bisSmpFiltRes, G::afterRoutes },
        { "bisSmpFiltDrv", &R::bisSmpFiltDrv, G::afterRoutes },
        { "bisSmpFiltMix", &R::bisSmpFiltMix, G::afterRoutes },
        { "bisSmpXfade", &R::bisSmpXfade, G::afterRoutes },

        { "uiTool", &R::uiTool, G::afterSynth },
        { "uiTriplet", &R::uiTriplet, G::afterSynth },
        { "uiGridFixed", &R::uiGridFixed, G::afterSynth },
        { "uiGridDotted", &R::uiGridDotted, G::afterSynth },
        { "uiGridVis", &R::uiGridVis, G::afterSynth },
        { "uiGridOp", &R::uiGridOp, G::afterSynth },
        { "uiClean", &R::uiClean, G::afterSynth },
        { "metroVol", &R::metroVol, G::afterSynth },
        { "metroSound", &R::metroSound, G::afterSynth },
        { "playOffsetMs", &R::playOffsetMs, G::afterSynth, W::always, Rd::always, -250, 250 },
        { "midiClickCh", &R::midiClickCh, G::afterSynth, W::always, Rd::always, 1, 16 },
        { "midiClickNote", &R::midiClickNote, G::afterSynth, W::always, Rd::always, 0, 120 },
        { "midiInDev", &R::midiInDev, G::afterSynth },
        { "midiOutDev", &R::midiOutDev, G::afterSynth },
        { "midiOutRate", &R::midiOutRate, G::afterSynth },
        { "midiInIgnoreHost", &R::midiInIgnoreHost, G::afterSynth, W::always, Rd::never },
        { "uiLinkPanel", &R::uiLinkPanel, G::afterSynth },
        { "uiReveal", &R::uiReveal, G::afterSynth },
        { "uiFollow", &R::uiFollow, G::afterSynth },
        { "uiMarker", &R::uiMarker, G::afterSynth },
        { "uiExprH", &R::uiExprH, G::afterSynth },
        { "uiEDO", &R::uiEDO, G::afterSynth, W::always, Rd::always, 1, 128 },
        { "uiTab", &R::uiTab, G::afterSynth, W::always, Rd::always, 0, 1 },
        { "sketchPath", &R::sketchPath, G::afterSynth, W::always, Rd::whenPresent, 0, 0, &R::sketchPathPresent },
        { "uiRampD", &R::uiRampD, G::afterSynth },
        { "uiRampT", &R::uiRampT, G::afterSynth },
        { "uiRampExt", &R::uiRampExt, G::afterSynth },
        { "uiRampEnd", &R::uiRampEnd, G::afterSynth },
        { "uiStrumAmt", &R::uiStrumAmt, G::afterSynth },
        { "uiStrumDir", &R::uiStrumDir, G::afterSynth },
        { "uiStrumKeep", &R::uiStrumKeep, G::afterSynth },
        { "uiNoteLen", &R::uiNoteLen, G::afterSynth },
        { "uiKbOctave", &R::uiKbOctave, G::afterSynth },

        { "autoColor", &R::autoColor, G::afterSynth },
        { "exprPitchGlobal", &R::exprPitchGlobal, G::afterSynth },
        { "exprPitchMin", &R::exprPitchMin, G::afterSynth },
        { "exprPitchMax", &R::exprPitchMax, G::afterSynth },
        { "exprPitchHz", &R::exprPitchHz, G::afterSynth },
        { "videoPath", &R::videoPath, G::afterSynth, W::whenNotEmpty },
        { "videoAnchorBeat", &R::videoAnchorBeat, G::afterSynth, W::withVideo },
        { "videoAnchorSec", &R::videoAnchorSec, G::afterSynth, W::withVideo },
        { "videoFps", &R::videoFps, G::afterSynth, W::withVideo },
        { "videoTimeOffset", &R::videoTimeOffset, G::afterSynth, W::withVideo },
        { "videoOnTop", &R::videoOnTop, G::afterSynth, W::withVideo },

        { "tuneSnapOn", &R::tuneSnapOn, G::afterSynth },
        { "tuneSnapIdx", &R::tuneSnapIdx, G::afterSynth },
        // The reference pitch feeds log2 of the retune: 0 would put minus infinity into points.
        { "tuneSnapHz", &R::tuneSnapHz, G::afterSynth, W::always, Rd::always, 380, 480 },
        { "tuneRootSrc", &R::tuneRootSrc, G::afterSynth, W::whenNotNegative },
    };
    // clang-format on
}

// A table row with its ready-made Identifier, so that reading or writing a document does not
// search the global string pool again for each key.
struct PooledKey
{
    // Not owned: it points into the static vector behind sketchSettingKeys (), which does not
    // change once built, so the address stays good.
    const K* key;
    juce::Identifier id;
};

// The list is built on the first call, and C++ makes other threads wait while that happens.
// Building it calls sketchSettingKeys (), so the table is complete before this list and is
// destroyed after it.
const std::vector<PooledKey>& pooledKeys ()
{
    static const std::vector<PooledKey> pooled = []
    {
        std::vector<PooledKey> list;
        // The loop variable has to be a reference: with a copy, &key would point at an object that
        // is gone after the step.
        for (const auto& key : sketchSettingKeys ())
            list.push_back ({&key, juce::Identifier (key.name)});
        return list;
    }();
    return pooled;
}

// A record that holds nothing but defaults. Writing takes the replacement for a non-finite number
// from here.
const R& freshRecord ()
{
    static const R fresh;
    return fresh;
}

// Decides whether a row is written for this record. Three of the rules fetch the field with
// std::get of a fixed type, so whenSet needs a bool, whenNotEmpty a String and whenNotNegative an
// int; any other pairing throws std::bad_variant_access when the row is written. For example
// tuneRootSrc is left out at -1 and written at 0.
bool writes (const K& key, const R& record)
{
    switch (key.write)
    {
        case W::always:
        // The row counts as written here; writeSketchSettings puts the 0 in place of the value.
        case W::asZero:
            return true;
        case W::whenSet:
            return record.*std::get<bool R::*> (key.field);
        case W::whenNotEmpty:
            return (record.*std::get<juce::String R::*> (key.field)).isNotEmpty ();
        case W::whenNotNegative:
            return record.*std::get<int R::*> (key.field) >= 0;
        // Looks at the video path and not at the row's own field, so videoFps and the other video
        // rows appear or vanish together with the path.
        case W::withVideo:
            return record.videoPath.isNotEmpty ();
    }
    return true;
}

// Read as a number first, so that a huge value saturates instead of overflowing on its way to an int.
int readClampedInt (const juce::XmlElement& root, const juce::Identifier& id, int fallback, const K& key)
{
    // A missing attribute and a non-finite one both keep the fallback, which still goes through
    // the clamp at the end.
    int value = fallback;

    if (root.hasAttribute (id))
    {
        const double wide = root.getDoubleAttribute (id, (double) fallback);

        // Converting a double outside the int range is undefined, so the range is applied before
        // the cast. For uiEDO, clamped to 1 to 128, the text 3000000000 becomes 2147483647 here
        // and 128 below, while 12.9 loses its fraction and becomes 12.
        if (std::isfinite (wide))
            value = (int) juce::jlimit ((double) std::numeric_limits<int>::min (),
                                        (double) std::numeric_limits<int>::max (), wide);
    }

    return key.clamps () ? juce::jlimit ((int) key.lo, (int) key.hi, value) : value;
}
} // namespace

// pooledKeys () keeps pointers into this vector, so it must stay const and in place for the life
// of the program.
const std::vector<SketchSettingKey>& sketchSettingKeys ()
{
    static const std::vector<SketchSettingKey> keys = makeKeys ();
    return keys;
}

// Rows of other groups are skipped, so writing the whole table takes one call per group, made in
// the order in which the groups should stand.
void writeSketchSettings (const SketchSettingsRecord& record, juce::XmlElement& root, SketchSettingKey::Group group)
{
    const auto& fresh = freshRecord ();

    for (const auto& pooled : pooledKeys ())
    {
        const auto& key = *pooled.key;
        const auto& id = pooled.id; // a plain reference: C++17 lambdas cannot capture a binding

        if (key.group != group || ! writes (key, record))
            continue;

        // Has to come before the visit, which would write the real value. A record with
        // timeSigFollowHost set therefore reads back with it false.
        if (key.write == W::asZero)
        {
            root.setAttribute (id, 0);
            continue;
        }

        // The visit hands over the member pointer held in the row, T becomes the type of that
        // field, and if constexpr compiles only the matching branch. The last branch takes float
        // and double; a type newly added to Field would also land there unless it gets a branch of
        // its own.
        std::visit (
            [&] (auto member)
            {
                using T = std::decay_t<decltype (record.*member)>;
                const auto& value = record.*member;

                if constexpr (std::is_same_v<T, bool>)
                    root.setAttribute (id, value ? 1 : 0);
                else if constexpr (std::is_same_v<T, int>)
                    root.setAttribute (id, value);
                else if constexpr (std::is_same_v<T, juce::String>)
                    root.setAttribute (id, value);
                else
                    sketchxml::setReal (root, id, sketchxml::finiteOr ((double) value, (double) (fresh.*member)));
            },
            key.field);
    }
}

// Works in three steps whose order matters: defaults that depend on the edition, then the table,
// then the rules that combine fields.
SketchSettingsRecord readSketchSettings (const juce::XmlElement& root, bool midiEffectEdition)
{
    SketchSettingsRecord record;

    // Set before the table pass so that it acts as the fallback: a document with its own
    // metroSound overrides it, and one without the attribute ends up with 2.
    if (midiEffectEdition)
        record.metroSound = 2;

    for (const auto& pooled : pooledKeys ())
    {
        const auto& key = *pooled.key;
        const auto& id = pooled.id; // a plain reference: C++17 lambdas cannot capture a binding
        const bool present = root.hasAttribute (id);

        // Stored before the read rule can skip the row, so the flag is right for a missing
        // attribute too.
        if (key.presentFlag != nullptr)
            record.*key.presentFlag = present;

        // A skipped row keeps its default untouched, without the clamp. Under never, the attribute
        // is ignored even when the document has it.
        if (key.read == Rd::never || (key.read == Rd::whenPresent && ! present))
            continue;

        std::visit (
            [&] (auto member)
            {
                using T = std::decay_t<decltype (record.*member)>;
                // Both the fallback and the target: until it is assigned below, it still holds the
                // default.
                auto& value = record.*member;

                if constexpr (std::is_same_v<T, bool>)
                    value = root.getBoolAttribute (id, value);
                else if constexpr (std::is_same_v<T, int>)
                    value = readClampedInt (root, id, value, key);
                else if constexpr (std::is_same_v<T, juce::String>)
                    value = root.getStringAttribute (id, value);
                else
                {
                    double v = root.getDoubleAttribute (id, (double) value);

                    if (! std::isfinite (v))
                        v = (double) value;

                    // Converting a double beyond the range of float is undefined, so 1e300 is
                    // first cut to about 3.4e38 for a float field. For a double field this limit
                    // changes nothing.
                    constexpr auto largest = (double) std::numeric_limits<T>::max ();
                    v = juce::jlimit (-largest, largest, v);

                    // Applies to the default as well as to a stored number. A tuneSnapHz of 0, for
                    // instance, becomes 380.
                    if (key.clamps ())
                        v = juce::jlimit (key.lo, key.hi, v);

                    value = (T) v;
                }
            },
            key.field);
    }

    // The two numbers are only valid as a pair, so both are replaced; keeping one stored half
    // beside a default could make a meter that nobody chose.
    if (! isValidTimeSignature (record.timeSigNum, record.timeSigDen))
    {
        record.timeSigNum = 4;
        record.timeSigDen = 4;
    }

    // Without the attribute, the end comes from the manual loop end, if there is one above 0. With
    // loopEndManual set, a loopEndBeat of 12 gives 12, while 0 gives 16; with it unset the result
    // is 16 whatever the beat.
    if (! root.hasAttribute ("loopEndEffective"))
        record.loopEndEffective = record.loopEndManual && record.loopEndBeat > 0.0 ? record.loopEndBeat : 16.0;

    // The table has already held multiChLo to 1 to 15, so the lower limit cannot pass the upper
    // one here. With multiChLo at 5, a stored multiChHi of 3 becomes 5 and one of 20 becomes 15.
    record.multiChHi = juce::jlimit (record.multiChLo, 15, record.multiChHi);

    // Derived only when the attribute is missing, so a stored choice of spelling wins. The double
    // modulo turns the no-key root -1 into 11, since -1 % 12 is -1 in C++; roots 0 to 11 stay as
    // they are.
    if (! root.hasAttribute ("scaleFlats"))
        record.scaleFlats =
            prefersFlatSpelling (((record.scaleRoot % 12) + 12) % 12, builtInScaleMask (record.scaleMode));

    // A document without the flag counts as having a chosen key when the highlight is on or when
    // root or mode differs from 0.
    if (! root.hasAttribute ("scaleKeyChosen"))
        record.scaleKeyChosen = record.scaleHighlight || record.scaleRoot != 0 || record.scaleMode != 0;

    // The table writes tempoBpm but does not read it, so the tempo found in the root goes to
    // readTempo and tempoBpm keeps its default.
    record.readTempo = readTempoBpm (root);
    record.midiInIgnoreHost = false; // a sketch must never silence the host's MIDI
    // This attribute has no row in the table, so writeSketchSettings does not write it.
    record.keepArrangement = root.getBoolAttribute ("keepArrangement", false);
    return record;
}

// Bit n of a mask stands for the note n semitones above the root. Major, 0xAB5, has bits 0, 2, 4,
// 5, 7, 9 and 11 set.
std::uint16_t builtInScaleMask (int scaleMode) noexcept
{
    // The position in this array is the scaleMode number stored in documents, so reordering would
    // change the scale of existing sketches. A new entry also needs the array size, the limit
    // below and the clamp of the scaleMode row raised.
    static constexpr std::uint16_t masks[12] = {
        0xAB5, // major
        0x5AD, // natural minor
        0x6AD, // dorian
        0x5AB, // phrygian
        0xAD5, // lydian
        0x6B5, // mixolydian
        0x56B, // locrian
        0x9AD, // harmonic minor
        0xAAD, // melodic minor
        0x295, // pentatonic major
        0x4A9, // pentatonic minor
        0x4E9, // blues
    };
    // An index outside the table takes the nearest end: -3 gives major and 40 gives blues.
    return masks[juce::jlimit (0, 11, scaleMode)];
}

} // namespace quirkstave
