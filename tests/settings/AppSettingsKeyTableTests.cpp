/*
 * Checks the settings key table against a second table written out here, first on a fresh record
 * and then with numbers far outside the limits. Both tests walk plainSettingsKeys, look up the
 * expected row by name, and read the field through the member pointer that the key carries. Values
 * of different types are compared as doubles, with text reduced to empty or not. A new plain key
 * therefore needs a row here too, or the first test fails. The grid arrays have no rows and are
 * checked level by level.
 */
#include "settings/AppSettingsKeys.h"
#include "tests/settings/AppSettingsFixture.h"

using namespace quirkstave;

// Every plain key against a table written out by hand from the documented key table, so that a
// changed default, clamp or type in the code's own table shows up here.
namespace
{
// One value for each kind of member pointer that typeOf tells apart, with text as the one left
// over.
enum class Type
{
    boolean,
    integer,
    floating,
    doubling,
    text
};

// One row of the table. A double holds every bool and int exactly, so one field type serves them
// all: true is 1, false is 0 and empty text is 0.
struct Expected
{
    const char* key;
    Type type;
    double fresh;
    // True when low and high form a plain range that the setters keep as well. The setter check
    // skips rows where this is false.
    bool clamped = false;
    double high = 0.0, low = 0.0; // loaded from +1e9 and -1e9
};

// Larger than every limit in the table yet below the int maximum of 2147483647, so an integer key
// without limits must come back unchanged.
constexpr double big = 1.0e9;

Expected B (const char* key, bool value)
{
    return {key, Type::boolean, value ? 1.0 : 0.0};
}
// Text keys are all expected to start empty, which valueOf reports as 0.
Expected T (const char* key)
{
    return {key, Type::text, 0.0};
}
// An integer without limits: plus and minus 1e9 load as they are.
Expected I (const char* key, int value)
{
    return {key, Type::integer, (double) value, false, big, -big};
}
// Takes the lower limit first, while the struct stores the upper one first, hence the swap. I
// ("uiScale", 100, 75, 200) expects 200 from +1e9 and 75 from -1e9.
Expected I (const char* key, int value, int lo, int hi)
{
    return {key, Type::integer, (double) value, true, (double) hi, (double) lo};
}
// For integers whose load rule is not a plain range. The results are given outright, high before
// low, the other way round from I. A key with a fixed set of choices falls back to its default
// from both ends, so keyAnalysisBars gives 4 and 4.
Expected Ix (const char* key, int value, double high, double low)
{
    return {key, Type::integer, (double) value, false, high, low};
}
// Float keys have no form without limits. The type matters later, as expectValue compares these in
// float precision.
Expected F (const char* key, double value, double lo, double hi)
{
    return {key, Type::floating, value, true, hi, lo};
}
Expected D (const char* key, double value, double lo, double hi)
{
    return {key, Type::doubling, value, true, hi, lo};
}
// A double without limits, told from the one above by its number of arguments.
Expected D (const char* key, double value)
{
    return {key, Type::doubling, value, false, big, -big};
}

// Built at the first call and kept until the program ends, so pointers to its rows stay valid. The
// order of rows is free because they are found by name.
const std::vector<Expected>& expectedKeys ()
{
    static const std::vector<Expected> keys{
        B ("showQuickStartOnOpen", true),
        B ("showSynthQuickStart", true),
        B ("showModeOnboarding", true),
        B ("showWhatsNewOnStartup", true),
        T ("lastSeenWhatsNewVersion"),
        T ("mpeTipsShown"),
        B ("pillCalloutDismissed", false),
        B ("shiftScaleHintDismissed2", false),
        B ("warpHintDismissed", false),
        B ("viewTipArmed", false),
        B ("viewTipDismissed", false),
        B ("bitwigTipShown", false),
        B ("showStatusHints", true),
        B ("showLfoGenesis", true),

        I ("uiScale", 100, 75, 200),
        B ("uiScaleChosen", false),
        Ix ("uiScalePlugin", -1, 200, -big), // negative means unset and stays
        B ("useSoftwareRenderer", false),
        Ix ("settingsSchemaVersion", 0, big, 1), // below 1 becomes 1
        I ("macFastRedraw", -1, -1, 1),
        I ("nativePlayback", -1, -1, 1),
        B ("noteSpriteCache", true),
        B ("loopDimPrepaint", true),
        B ("realisticPianoKeys", true),
        I ("pianoKeyUserWidth", 0),
        I ("noteShading", 0, 0, 3),
        I ("bentNoteShading", 0, 0, 2),
        F ("noteShadingDepth", 1.0, 0, 2),
        I ("bentGradient", 0, 0, 3),
        B ("barGroupShading", false),
        B ("pitchLabelsCents", true),
        B ("showPitchPoints", true),
        B ("showStopLine3", true),
        B ("showStartLine", false),
        B ("showChordReadout", true),
        B ("deleteAnimation", true),
        B ("noteStrikeAnim", false),
        B ("hideGhostsDuringPlayback", false),
        B ("viewBeforeBarOne", true),
        B ("navBarVisible", true),
        F ("scaleWashBrightness", 1.0, 0, 3),
        Ix ("keyAnalysisBars", 4, 4, 4), // only 1, 4, 8, 16 and 32
        I ("keyboardLayout", 0, 0, 2),

        I ("autoGridDensity", 1, 0, 2),
        F ("gridDetail", 1.0, 0.5, 2),
        F ("gridBeatPct", 0.65, 0, 1),
        F ("gridRowPct", 0.125, 0, 1),
        F ("gridOpacity", 0.65, 0, 1),

        T ("playheadImageFile"),
        F ("playheadImageSize", 28, 8, 128),
        F ("playheadImageAnchorX", 0.5, 0, 1),
        F ("playheadImageAnchorY", 0, 0, 1),
        B ("playheadImageTint", true),

        F ("mouseWheelSpeed", 1.0, 0.25, 4),
        F ("trackpadScrollSpeed", 4.0, 1, 5),
        F ("middleDragZoomSpeed", 1.0, 0.25, 4),
        D ("followOffset", 0, 0, 4),
        F ("cameraFollowSmoothing", 0.5, 0, 1),
        B ("cameraRightClickFollow", true),
        I ("transposeFollow", 1, 0, 2),
        I ("rightClickMode", 0), // only its own setter limits it
        I ("rightClickPointsMode", 1, 0, 1),
        B ("holdEraseHover", false),
        B ("gamepadEnabled", false),
        B ("freeTransformShortcut", true),
        B ("freeTransformSnapX2", true),
        B ("freeTransformSnapY2", true),
        B ("autoExpandTimeline", false),
        B ("timeSnapping", true),
        B ("pitchSnapping", true),
        B ("resizeStretchCurves", false),

        B ("previewOnDraw", true),
        B ("previewOnMove", true),
        B ("previewOnPoints", true),
        B ("previewOnArrows", true),
        B ("previewOnPianoKeys", true),
        B ("previewNoteVelocity", false),
        B ("previewMoveReplay", false),
        I ("previewsToMidiOut", 0, 0, 2),
        B ("auditionWhilePlaying", true),
        B ("rulerSound", true),
        T ("stampAuditionKey"),

        B ("headerScopeShown", true),
        I ("headerScopeRangeMs", 60, 10, 1000),
        I ("headerScopeGain", 0, 0, 8),
        I ("headerScopeStyle", 0, 0, 1),
        B ("headerScopeVolumeColour", false),
        B ("headerScopeLock", true),
        I ("headerScopeLockNote", 0, 0, 2),
        Ix ("headerScopeCycles", 0, 0, 0), // only 1, 2, 4 and 8

        B ("recordCountIn", true),
        I ("recordOffsetMs", 0, -150, 150),
        I ("recordSimplifyMode", 0, 0, 2),
        F ("recordSimplifyStrength", 1.0, 0, 1),
        F ("recordSimplifyStrengthExpr", 0.75, 0, 1),
        B ("recordDefaultsV2", false),
        B ("recordCaptureLFOs", true),
        B ("mpeHighSampleRecording", false),
        B ("voicePolishPass", true),
        B ("midiInputsChosen", false),
        B ("preserveFineTuning", false),

        I ("pitchBendRange", 48, 1, 96),
        B ("clapNoteExpressions", false),
        I ("jiRootSource", 0),
        I ("exportMidiFormat", -1, -1, 4),
        I ("exportMidiRange", 0, 0, 3),
        I ("exportBendRange", 48, 1, 96),
        B ("exportIncludePressure", true),
        B ("exportIncludeSlide", true),
        B ("exportIncludePan", true),
        B ("exportOneTrackPerChannel", false),

        I ("prefsTab2", 0, 0, 6),
        B ("automationPanelOpen", false),
        B ("mixerPanelOpen", false),
        I ("mixerPanelX", -1),
        I ("mixerPanelY", -1),
        B ("playlistOpen", false),
        I ("playlistHeight", 150),
        B ("stampPanelCollapsed", false),
        B ("quickBarCollapsed", false),
        I ("scanPanelSections2", 33),
        I ("scanPanelTab", 1, 0, 4),
        B ("scanOverlayOnTop", false),
        B ("scanGhostNotes", false),
        B ("scanAnchorSnap", true),

        B ("synthOpensDetached", true),
        B ("detachedSynthOnTop", true),
        B ("synthSpaceLock", false),
        I ("pluginHostingMode", 0, 0, 2),

        F ("brushSimplify", 0.3, 0.05, 1),
        B ("brushSnapStart2", false),
        B ("lfoMatchSpeed", false),
        I ("quickDetuneVoices", 3),
        D ("quickDetuneSpread", 0.5),
        T ("adjustTimingLast"),

        B ("autosaveEnabled", true),
        I ("autosaveIntervalMin", 2, 1, 60),
        I ("autosaveKeep", 10, 1, 100),
        B ("autosaveNextToSketch", false),

        B ("usageTelemetryEnabled", false),
    };

    return keys;
}

// Gives the first row with this name, or null when there is none; callers test for null before
// using it.
const Expected* expectedFor (const juce::String& name)
{
    for (const auto& e : expectedKeys ())
        if (name == e.key)
            return &e;

    return nullptr;
}

// The type is read from the member pointer itself, so it reflects how the field is declared in
// AppSettings and not what the key table says about it.
Type typeOf (const SettingsKey& key)
{
    return std::visit (
        [] (auto field)
        {
            using Field = decltype (field);

            if constexpr (std::is_same_v<Field, bool AppSettings::*>)
                return Type::boolean;
            else if constexpr (std::is_same_v<Field, int AppSettings::*>)
                return Type::integer;
            else if constexpr (std::is_same_v<Field, float AppSettings::*>)
                return Type::floating;
            else if constexpr (std::is_same_v<Field, double AppSettings::*>)
                return Type::doubling;
            else
                return Type::text;
        },
        key.field);
}

// The numeric value of a key's field; text fields give 0 when empty.
double valueOf (const AppSettings& settings, const SettingsKey& key)
{
    // The text case has to be a compile-time branch, since a juce::String has no cast to double
    // and the other branch would not compile for it. Filled text gives 1, so a text default that
    // is not empty fails against the expected 0.
    return std::visit (
        [&] (auto field)
        {
            using Field = decltype (field);

            if constexpr (std::is_same_v<Field, juce::String AppSettings::*>)
                return (settings.*field).isEmpty () ? 0.0 : 1.0;
            else
                return (double) (settings.*field);
        },
        key.field);
}

// Booleans are left out because they have no range to go beyond.
bool isNumeric (Type type)
{
    return type == Type::integer || type == Type::floating || type == Type::doubling;
}

// A float field holding 0.65 reads back as about 0.64999998, which differs from the double 0.65.
// Narrowing both sides to float first removes that difference.
void expectValue (const Expected& e, double actual, double wanted)
{
    if (e.type == Type::floating)
        EXPECT_FLOAT_EQ ((float) actual, (float) wanted) << e.key;
    else
        EXPECT_DOUBLE_EQ (actual, wanted) << e.key;
}
} // namespace

using SettingsKeyTable = SettingsFixture;

TEST_F (SettingsKeyTable, EveryKeyHasItsDocumentedTypeAndFreshValue)
{
    // Built by the constructor and not through openAt, because loading has defaults of its own:
    // trackpadScrollSpeed is 4 here but 3 when a file lacks the key.
    const AppSettings fresh (file, registry);
    juce::StringArray seen;

    for (const auto& key : plainSettingsKeys ())
    {
        const auto* e = expectedFor (key.name);
        // Added before the null check, so that undocumented names count towards the total as well.
        seen.add (key.name);

        if (e == nullptr)
        {
            ADD_FAILURE () << key.name << " is not a documented key";
            continue;
        }

        EXPECT_EQ (typeOf (key), e->type) << key.name;
        expectValue (*e, valueOf (fresh, key), e->fresh);
    }

    // The loop above finds keys without a row; this one finds rows without a key.
    for (const auto& e : expectedKeys ())
        EXPECT_TRUE (seen.contains (e.key)) << e.key << " is missing from the key table";

    // Neither lookup notices a name listed twice. The list keeps duplicates, so a repeated key
    // makes it one longer than the table.
    EXPECT_EQ (seen.size (), (int) expectedKeys ().size ()) << "every key once";

    const std::array<float, 5> subPct{0.39f, 0.37f, 0.27f, 0.22f, 0.17f};
    const std::array<float, 5> appear{56.0f, 130.0f, 220.0f, 500.0f, 1100.0f};
    EXPECT_EQ (fresh.gridSubPct, subPct);
    EXPECT_EQ (fresh.gridAppear, appear);
}

TEST_F (SettingsKeyTable, EveryNumberIsLimitedOnLoadAndBySetters)
{
    // The two signs push every number past its upper and then its lower limit. Each pass writes a
    // new file and opens a new record.
    for (const double sign : {1.0, -1.0})
    {
        SCOPED_TRACE (sign > 0 ? "+1e9" : "-1e9");
        // Without this flag a load puts the recordSimplify values back to their defaults, so
        // recordSimplifyMode would read 0 where the limit 2 is expected. Being first, it also lets
        // each later member begin with a comma.
        juce::String members = "\"recordDefaultsV2\":true";

        for (const auto& e : expectedKeys ())
            if (isNumeric (e.type))
                members << ",\"" << e.key << "\":" << juce::String ((juce::int64) (sign * big));

        // The arrays are stored as one key per level, gridSubPct0 to gridSubPct4 and likewise for
        // gridAppear. The cast to int64 writes the number as plain digits.
        for (int level = 0; level < 5; ++level)
            members << ",\"gridSubPct" << level << "\":" << juce::String ((juce::int64) (sign * big)) << ",\"gridAppear"
                    << level << "\":" << juce::String ((juce::int64) (sign * big));

        const auto settings = openWith (members);

        for (const auto& key : plainSettingsKeys ())
            if (const auto* e = expectedFor (key.name); e != nullptr && isNumeric (e->type))
                expectValue (*e, valueOf (*settings, key), sign > 0 ? e->high : e->low);

        // Shares stay within 0 to 1 and appear values within 8 to 4000, at every level.
        for (int level = 0; level < 5; ++level)
        {
            EXPECT_FLOAT_EQ (settings->gridSubPct[(size_t) level], sign > 0 ? 1.0f : 0.0f) << level;
            EXPECT_FLOAT_EQ (settings->gridAppear[(size_t) level], sign > 0 ? 4000.0f : 8.0f) << level;
        }

        // The setters keep the same limits.
        for (const auto& key : plainSettingsKeys ())
        {
            const auto* e = expectedFor (key.name);

            // Leaves out keys without limits and the Ix rows, whose load rules are no promise
            // about set.
            if (e == nullptr || ! e->clamped)
                continue;

            // The value is cast to the field's own type before set is called. The cast to int is
            // exact because 1e9 fits. Types not named here fall through without a call.
            std::visit (
                [&] (auto field)
                {
                    using Field = decltype (field);

                    if constexpr (std::is_same_v<Field, int AppSettings::*>)
                        settings->set (field, (int) (sign * big));
                    else if constexpr (std::is_same_v<Field, float AppSettings::*>)
                        settings->set (field, (float) (sign * big), false);
                    else if constexpr (std::is_same_v<Field, double AppSettings::*>)
                        settings->set (field, sign * big);
                },
                key.field);

            expectValue (*e, valueOf (*settings, key), sign > 0 ? e->high : e->low);
        }

        // These setters take a level and a value, as an array element cannot be named by a member
        // pointer of the kinds used above.
        for (int level = 0; level < 5; ++level)
        {
            settings->setGridSubPct (level, (float) (sign * big));
            settings->setGridAppear (level, (float) (sign * big));
            EXPECT_FLOAT_EQ (settings->gridSubPct[(size_t) level], sign > 0 ? 1.0f : 0.0f) << level;
            EXPECT_FLOAT_EQ (settings->gridAppear[(size_t) level], sign > 0 ? 4000.0f : 8.0f) << level;
        }
    }
}
