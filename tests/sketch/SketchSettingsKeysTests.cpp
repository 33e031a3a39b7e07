/*
 * Tests the table of setting keys that drives both reading and writing a SketchSettingsRecord as
 * attributes of one XML element. The helpers build an element from a record, or a record from
 * attribute text, so a test can go through either direction or both. Table-wide checks visit each
 * key's member pointer and compare that field between records, which means a key added to the
 * table is covered without a new test. Rules that join several attributes, clamps and fallbacks
 * have their own list of cases.
 */
#include "sketch/SketchSettingsKeys.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

using namespace quirkstave;

namespace
{
using Key = SketchSettingKey;

std::unique_ptr<juce::XmlElement> written (const SketchSettingsRecord& r)
{
    auto root = std::make_unique<juce::XmlElement> ("Quirkstave");
    // The groups are written one after another into the same element, so this order decides the
    // attribute order that a later test checks at both ends.
    for (auto g : {Key::Group::instance, Key::Group::beforeRoutes, Key::Group::afterRoutes, Key::Group::afterSynth})
        writeSketchSettings (r, *root, g);
    return root;
}

SketchSettingsRecord readText (const char* attributes)
{
    // The parse result is dereferenced at once, so the text must be well-formed: values quoted, no
    // attribute repeated.
    auto root = juce::parseXML (juce::String ("<Quirkstave ") + attributes + "/>");
    return readSketchSettings (*root);
}

/** A value away from the default that every rule keeps. */
template <typename T>
T changed (const Key& key, T value)
{
    // The new value must differ from the old one and still survive the key's limits, or the round
    // trip would prove nothing. A clamped int takes the lower limit, or one above it if it is
    // already there: with a lower limit of 1, 4 becomes 1 and 1 becomes 2. A clamped real takes a
    // point near the middle, so limits 380 and 480 give 430.25. The string holds characters that
    // XML must escape.
    if constexpr (std::is_same_v<T, bool>)
        return ! value;
    else if constexpr (std::is_same_v<T, juce::String>)
        return "x <&\"> y";
    else if constexpr (std::is_same_v<T, int>)
        return key.clamps () ? (value == (int) key.lo ? value + 1 : (int) key.lo) : value + 3;
    else
        return key.clamps () ? (T) ((key.lo + key.hi) / 2.0 + 0.25) : (T) (value + 0.375);
}
} // namespace

TEST (SketchSettingsKeys, EveryKeyRoundTripsThroughTheTable)
{
    SketchSettingsRecord r;
    // Each key's field is a variant of member pointers; visiting it gives the lambda the member's
    // real type, which picks the branch in changed.
    for (const auto& key : sketchSettingKeys ())
        std::visit ([&] (auto member) { r.*member = changed (key, r.*member); }, key.field);
    // Keys are changed one by one, with no regard for rules between them. The reader replaces an
    // invalid time signature with 4/4 and raises a high channel that lies below the low one, so
    // both pairs get values that pass unchanged.
    r.timeSigNum = 7; // the pair must stay valid
    r.timeSigDen = 8;
    r.multiChLo = 2;
    r.multiChHi = 11;

    const auto root = written (r);
    const auto back = readSketchSettings (*root);
    const SketchSettingsRecord fresh;

    for (const auto& key : sketchSettingKeys ())
        std::visit (
            [&] (auto member)
            {
                // These keys come back at the default of a fresh record although r holds a changed
                // value, so comparing them with r would fail.
                if (key.read == Key::Read::never || key.write == Key::Write::asZero)
                    EXPECT_EQ (back.*member, fresh.*member) << key.name << " is never taken from a document";
                else
                    EXPECT_EQ (back.*member, r.*member) << key.name;
            },
            key.field);

    // The presence flags are not compared through the table; the reader sets them when it finds
    // the matching attribute, and the full document has them all.
    for (bool SketchSettingsRecord::*flag :
         {&SketchSettingsRecord::instanceNamePresent, &SketchSettingsRecord::voiceBusPresent,
          &SketchSettingsRecord::bitwigPerNotePresent, &SketchSettingsRecord::sketchPathPresent,
          &SketchSettingsRecord::soundFontGroupPresent, &SketchSettingsRecord::samplerSoundPresent})
        EXPECT_TRUE (back.*flag);
    // ASSERT stops the test here, before an empty optional would be dereferenced.
    ASSERT_TRUE (back.readTempo.has_value ());
    EXPECT_DOUBLE_EQ (*back.readTempo, r.tempoBpm);
}

TEST (SketchSettingsKeys, MissingAttributesTakeTheDefaultsAndOptionalOnesStayOut)
{
    // An element without attributes must read the same as a default-constructed record, so the two
    // sets of defaults cannot drift apart.
    const auto back = readText ("");
    const SketchSettingsRecord fresh;
    for (const auto& key : sketchSettingKeys ())
        std::visit ([&] (auto member) { EXPECT_EQ (back.*member, fresh.*member) << key.name; }, key.field);
    EXPECT_FALSE (back.instanceNamePresent || back.voiceBusPresent || back.sketchPathPresent
                  || back.soundFontGroupPresent || back.samplerSoundPresent || back.bitwigPerNotePresent);
    EXPECT_FALSE (back.readTempo.has_value ());

    // Written only under their conditions.
    const auto root = written (fresh);
    for (const char* absent : {"instanceName", "iaOffBitwig", "bisSfFile", "bisSmpFile", "videoPath", "videoAnchorBeat",
                               "videoOnTop", "tuneRootSrc"})
        EXPECT_FALSE (root->hasAttribute (absent)) << absent;
    EXPECT_EQ (root->getStringAttribute ("timeSigFollowHost"), "0");
    // The setting's default is a float: 0.35 has no exact binary form, and its nearest float
    // printed with double precision gives these digits.
    EXPECT_EQ (root->getStringAttribute ("noteWidthFactor"), "0.3499999940395355");
    EXPECT_EQ (root->getStringAttribute ("playheadColor"), "-278748");
    // instanceName is left out for a fresh record, so voiceBus comes first. Together with the last
    // name, this pins the ends of the attribute order.
    EXPECT_EQ (root->getAttributeName (0), "voiceBus");
    EXPECT_EQ (root->getAttributeName (root->getNumAttributes () - 1), "tuneSnapHz");
}

TEST (SketchSettingsKeys, ReaderRulesAndClamps)
{
    struct Case
    {
        const char* attributes;
        // Each lambda has a type of its own; std::function lets them share one array.
        std::function<bool (const SketchSettingsRecord&)> holds;
        const char* what;
    };
    // Each case is read into a new record, so an attribute left out stands at its default: without
    // a manual end the loop stops at beat 16 even though 12 is stored. Where two attributes
    // conflict, the case shows which wins: channels 12 to 8 become 12 to 12, and the sampler comes
    // before the kit.
    const Case cases[] = {
        {"timeSigNum=\"7\" timeSigDen=\"8\"", [] (auto& r) { return r.timeSigNum == 7 && r.timeSigDen == 8; },
         "7/8 kept"},
        {"timeSigNum=\"5\" timeSigDen=\"6\"", [] (auto& r) { return r.timeSigNum == 4 && r.timeSigDen == 4; },
         "5/6 is 4/4"},
        {"timeSigNum=\"33\" timeSigDen=\"4\"", [] (auto& r) { return r.timeSigNum == 4 && r.timeSigDen == 4; },
         "33/4 is 4/4"},
        {"loopEndManual=\"1\" loopEndBeat=\"12\"", [] (auto& r) { return r.loopEndEffective == 12.0; },
         "manual loop end"},
        {"loopEndManual=\"0\" loopEndBeat=\"12\"", [] (auto& r) { return r.loopEndEffective == 16.0; },
         "no manual end"},
        {"multiChLo=\"0\" multiChHi=\"3\"", [] (auto& r) { return r.multiChLo == 1 && r.multiChHi == 3; },
         "low channel"},
        {"multiChLo=\"12\" multiChHi=\"8\"", [] (auto& r) { return r.multiChLo == 12 && r.multiChHi == 12; },
         "inverted range"},
        {"playOffsetMs=\"400\"", [] (auto& r) { return r.playOffsetMs == 250; }, "offset"},
        {"midiClickNote=\"127\"", [] (auto& r) { return r.midiClickNote == 120; }, "click note"},
        {"uiEDO=\"0\"", [] (auto& r) { return r.uiEDO == 1; }, "uiEDO"},
        {"scaleRoot=\"7\"", [] (auto& r) { return r.scaleKeyChosen; }, "a chosen key"},
        {"scaleRoot=\"3\" scaleMode=\"0\"", [] (auto& r) { return r.scaleFlats; }, "E flat major reads with flats"},
        {"midiInIgnoreHost=\"1\"", [] (auto& r) { return ! r.midiInIgnoreHost; }, "never silences the host"},
        {"mpePitchBendRange=\"0\" monoBendRange=\"-5\"",
         [] (auto& r) { return r.mpePitchBendRange == 1 && r.monoBendRange == 1; }, "bend ranges never 0 or negative"},
        {"mpePitchBendRange=\"900\" monoBendRange=\"97\"",
         [] (auto& r) { return r.mpePitchBendRange == 96 && r.monoBendRange == 96; }, "bend ranges at most 96"},
        {"gridTuningEdo=\"0\"", [] (auto& r) { return r.gridTuningEdo == 0; }, "EDO 0 kept as stored"},
        {"gridTuningEdo=\"-12\"", [] (auto& r) { return r.gridTuningEdo == -12; }, "negative EDO kept as stored"},
        {"gridTuningEdo=\"500\"", [] (auto& r) { return r.gridTuningEdo == 500; }, "EDO 500 kept as stored"},
        {"joinLen=\"nan\" exprPitchMax=\"inf\"", [] (auto& r) { return r.joinLen == 0.5 && r.exprPitchMax == 127.0; },
         "non-finite reads as the default"},
        {"viewZoomX=\"1e308\" uiMarker=\"1e308\"",
         [] (auto& r) { return std::isfinite (r.viewZoomX) && r.uiMarker == 1e308; }, "a huge float saturates"},
        {"editorW=\"1e300\" editorH=\"-1e300\"", [] (auto& r) { return r.editorW == INT_MAX && r.editorH == INT_MIN; },
         "a huge int saturates"},
        {"tempoBpm=\"5\"", [] (auto& r) { return r.readTempo && *r.readTempo == 20.0; }, "tempo clamped"},
        {"tempoBpm=\"-1\"", [] (auto& r) { return ! r.readTempo; }, "no positive tempo"},
        {"useBuiltInSynth=\"1\" useKitMode=\"1\"", [] (auto& r) { return r.instrumentMode () == InstrumentMode::kit; },
         "a kit sketch is a kit"},
        {"useBuiltInSynth=\"0\" useKitMode=\"1\"",
         [] (auto& r) { return r.instrumentMode () == InstrumentMode::hostedPlugin; }, "hosted plug-in"},
        {"useSamplerMode=\"1\" useKitMode=\"1\"",
         [] (auto& r) { return r.instrumentMode () == InstrumentMode::sampler; }, "sampler first"},
        {"keepArrangement=\"1\"", [] (auto& r) { return r.keepArrangement; }, "partial load flag"},
        {"scaleRoot=\"40\" scaleMode=\"-3\"", [] (auto& r) { return r.scaleRoot == 11 && r.scaleMode == 0; },
         "scale root and mode within their tables"},
        {"scaleRoot=\"-9\" scaleMode=\"12\"", [] (auto& r) { return r.scaleRoot == -1 && r.scaleMode == 11; },
         "no key below -1"},
        {"tuneSnapHz=\"0\"", [] (auto& r) { return r.tuneSnapHz == 380.0; }, "reference pitch at least 380 Hz"},
        {"tuneSnapHz=\"9000\"", [] (auto& r) { return r.tuneSnapHz == 480.0; }, "reference pitch at most 480 Hz"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE (c.holds (readText (c.attributes))) << c.what << ": " << c.attributes;

    // The second argument changes a default: with no attributes at all, metroSound reads as 2.
    auto root = juce::parseXML ("<Quirkstave/>");
    EXPECT_EQ (readSketchSettings (*root, true).metroSound, 2) << "the MIDI-effect edition's metronome";
}

TEST (SketchSettingsKeys, BuiltInScaleMasksFollowTheTable)
{
    EXPECT_EQ (builtInScaleMask (0), 0xAB5);
    EXPECT_EQ (builtInScaleMask (1), 0x5AD);
    EXPECT_EQ (builtInScaleMask (11), 0x4E9);
    // An index past the end gives the last mask, the same limit that makes the reader turn
    // scaleMode 12 into 11.
    EXPECT_EQ (builtInScaleMask (40), 0x4E9) << "clamped to the table";
}
