/*
 * Checks how the setters treat a value before they store and save it: out-of-range numbers are
 * brought into range, non-finite ones are ignored, and lists and paths are tidied. The tests call
 * a setter, look at the field in memory, and then look at the saved JSON, the file's text or its
 * inode to learn whether a save took place. Setting a field normally saves at once; passing false
 * as the last argument of set() changes memory alone.
 */
#include "tests/settings/AppSettingsFixture.h"

#include <limits>

using namespace quirkstave;

using SettingsSetters = SettingsFixture;

TEST_F (SettingsSetters, ApplyTheLoadRuleAndSave)
{
    const auto settings = open ();

    // All but "q" are outside what the fields accept. Some land on the nearest limit: 500 becomes
    // 200, 0 becomes 1, 9.0 becomes 2.0 and 10 becomes 28. The JSON is checked too, so the
    // corrected value is what gets saved.
    settings->set (&AppSettings::uiScale, 500);
    settings->set (&AppSettings::keyAnalysisBars, 5);
    settings->set (&AppSettings::exportBendRange, 0);
    settings->set (&AppSettings::noteShadingDepth, 9.0f);
    settings->set (&AppSettings::followOffset, 7.0);
    settings->set (&AppSettings::stampAuditionKey, juce::String ("q"));
    settings->setPianoKeyUserWidth (10);
    settings->setRightClickMode (4);

    EXPECT_EQ (settings->uiScale, 200);
    EXPECT_EQ (settings->keyAnalysisBars, 4);
    EXPECT_EQ (settings->exportBendRange, 1);
    EXPECT_FLOAT_EQ (settings->noteShadingDepth, 2.0f);
    EXPECT_DOUBLE_EQ (settings->followOffset, 4.0);
    EXPECT_EQ (settings->pianoKeyUserWidth, 28);
    EXPECT_EQ (settings->rightClickMode, 1);

    const auto json = savedJson ();
    EXPECT_EQ ((int) json["uiScale"], 200);
    EXPECT_EQ (json["stampAuditionKey"].toString (), "q");
    EXPECT_EQ ((int) json["rightClickMode"], 1);

    // A negative width becomes 0 and is not raised to 28 as the width of 10 was, so 0 stands apart
    // from the range of real widths.
    settings->setPianoKeyUserWidth (-3);
    EXPECT_EQ (settings->pianoKeyUserWidth, 0);
}

TEST_F (SettingsSetters, FloatSlidersMaySaveOnlyOnRelease)
{
    const auto settings = open ();
    // A save that changes something puts a new file in place of the old, so the inode number tells
    // whether one happened.
    const auto before = inode ();

    // Without saving, the range still applies in memory: 0.01 is raised to 0.05, and 3.0 is cut to
    // 1.0.
    settings->set (&AppSettings::brushSimplify, 0.01f, false);
    settings->set (&AppSettings::cameraShake, 3.0f, false);
    EXPECT_FLOAT_EQ (settings->brushSimplify, 0.05f);
    EXPECT_FLOAT_EQ (settings->cameraShake, 1.0f);
    EXPECT_EQ (inode (), before);

    settings->set (&AppSettings::brushSimplify, 0.5f, true);
    EXPECT_NE (inode (), before);
}

TEST_F (SettingsSetters, BrushColoursKeepSixNewestWithoutRepeats)
{
    const auto settings = open ();

    // After 1 to 7 the list is 7, 6, 5, 4, 3, 2, the oldest having dropped out. The second 3 moves
    // to the front instead of being added again. The final 0 becomes the current colour but does
    // not enter the list.
    for (juce::uint32 c : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 3u, 0u})
        settings->setBrushColour (c);

    EXPECT_EQ (settings->brushColour, 0u);
    EXPECT_EQ (settings->brushRecentColours, (juce::Array<juce::uint32>{3, 7, 6, 5, 4, 2}));
    EXPECT_EQ (savedJson ()["brushRecentColours"].size (), 6);
}

TEST_F (SettingsSetters, GridOpacityResetAndSketchFolder)
{
    const auto settings = open ();

    settings->setGridOpacity (1.5f, "Dark");
    EXPECT_FLOAT_EQ (settings->gridOpacity, 1.0f);
    EXPECT_FLOAT_EQ (settings->themeGridOpacity["Dark"], 1.0f);

    settings->autoGridDensity = 2;
    settings->gridDetail = 1.9f;
    settings->setGridAppear (2, 1.0f);
    // The saved entries run from gridSubPct0 to gridSubPct4, so index 7 names none of them.
    settings->setGridSubPct (7, 0.5f);
    EXPECT_FLOAT_EQ (settings->gridAppear[2], 8.0f);
    settings->resetGrid ();
    EXPECT_EQ (settings->autoGridDensity, 1);
    EXPECT_FLOAT_EQ (settings->gridDetail, 1.0f);
    EXPECT_FLOAT_EQ (settings->gridAppear[2], 220.0f);
    EXPECT_FLOAT_EQ (settings->gridOpacity, 1.0f) << "the bar-line opacity is not part of the grid reset";

    const auto sketches = home.path ().getChildFile ("Documents/Sketches");
    sketches.createDirectory ();
    settings->setLastSketchDirectory (sketches.getFullPathName ());
    EXPECT_EQ (settings->lastSketchDirectory, sketches);
    // This file does not exist: a path that is no folder stands for a sketch, and its parent is
    // kept.
    settings->setLastSketchDirectory (sketches.getChildFile ("song.qv").getFullPathName ());
    EXPECT_EQ (settings->lastSketchDirectory, sketches);
    EXPECT_EQ (savedJson ()["lastSketchDirectory"].toString (), sketches.getFullPathName ());

    // A relative path has no fixed folder to belong to, so the last good one stays.
    settings->setLastSketchDirectory ("relative.qv");
    EXPECT_EQ (settings->lastSketchDirectory, sketches);
}

// Clamping passes NaN on, and a file holding NaN would be read back as the default at the next
// start: a value that is no number leaves the old one and is not saved.
TEST_F (SettingsSetters, NonFiniteValuesAreIgnored)
{
    const auto settings = open ();
    settings->set (&AppSettings::noteShadingDepth, 1.5f);
    settings->set (&AppSettings::followOffset, 2.0);
    settings->set (&AppSettings::quickDetuneSpread, 0.25);
    settings->set (&AppSettings::cameraShake, 0.5f, false);
    settings->setGridSubPct (2, 0.5f);
    settings->setGridAppear (3, 600.0f);
    settings->setGridOpacity (0.4f, "Night");
    // Taken after the valid values are in, so one comparison of the text shows that none of the
    // bad calls below wrote anything.
    const auto saved = file.loadFileAsString ();

    // The infinities matter as much as NaN: clamping would turn them into a limit, such as 2.0 for
    // noteShadingDepth, whereas 1.5 has to stay.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN (), std::numeric_limits<double>::infinity (),
                             -std::numeric_limits<double>::infinity ()})
    {
        SCOPED_TRACE (bad);
        settings->set (&AppSettings::noteShadingDepth, (float) bad);
        settings->set (&AppSettings::cameraShake, (float) bad, false);
        settings->set (&AppSettings::followOffset, bad);
        settings->set (&AppSettings::quickDetuneSpread, bad);
        settings->setGridSubPct (2, (float) bad);
        settings->setGridAppear (3, (float) bad);
        settings->setGridOpacity ((float) bad, "Night");

        EXPECT_FLOAT_EQ (settings->noteShadingDepth, 1.5f);
        EXPECT_FLOAT_EQ (settings->cameraShake, 0.5f);
        EXPECT_DOUBLE_EQ (settings->followOffset, 2.0);
        EXPECT_DOUBLE_EQ (settings->quickDetuneSpread, 0.25);
        EXPECT_FLOAT_EQ (settings->gridSubPct[2], 0.5f);
        EXPECT_FLOAT_EQ (settings->gridAppear[3], 600.0f);
        EXPECT_FLOAT_EQ (settings->gridOpacity, 0.4f);
        EXPECT_FLOAT_EQ (settings->themeGridOpacity["Night"], 0.4f);
        EXPECT_EQ (file.loadFileAsString (), saved);
    }
}
