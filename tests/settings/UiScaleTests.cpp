/*
 * Checks which stored value becomes the UI scale in use, where a newly chosen scale is saved, and
 * how entries for plug-in windows are found and kept. The tests set the public fields of the
 * opened settings directly and then compare results or the saved JSON. For the scale,
 * pluginContext decides which fields count, so it has to be set before a scale is read or chosen.
 */
#include "tests/settings/AppSettingsFixture.h"

using namespace quirkstave;

using UiScale = SettingsFixture;

TEST_F (UiScale, EffectiveScaleInPluginAndStandalone)
{
    struct Case
    {
        bool plugin;
        // -1 means that no scale has been stored for plug-ins.
        int uiScalePlugin;
        bool chosen;
        int uiScale, fit, pluginDefault;
        int expected;
    };

    // In a plug-in a stored uiScalePlugin wins, as with 80. Without one, a chosen uiScale is used
    // but held to the fit: 175 with a fit of 150 gives 150, and 125 stays 125. If none was chosen,
    // the plug-in default applies, with 50 raised to 75. Standalone ignores the fit, so 150 stays
    // 150 with a fit of 100.
    const Case cases[] = {
        {true, -1, false, 100, 100, 125, 125}, {true, -1, true, 175, 150, 100, 150},
        {true, -1, true, 125, 150, 100, 125},  {true, 80, true, 175, 150, 125, 80},
        {true, 80, false, 100, 100, 200, 80},  {false, 100, true, 150, 100, 100, 150},
        {true, -1, false, 100, 100, 50, 75},   {true, -1, true, 200, 300, 100, 200},
    };

    const auto settings = open ();

    for (const auto& c : cases)
    {
        settings->pluginContext = c.plugin;
        settings->uiScalePlugin = c.uiScalePlugin;
        settings->uiScaleChosen = c.chosen;
        settings->uiScale = c.uiScale;
        settings->uiScaleFit = c.fit;
        settings->uiScaleDefault = c.pluginDefault;

        EXPECT_EQ (settings->uiScalePercent (), c.expected) << c.plugin << " " << c.uiScalePlugin << " " << c.uiScale;
        EXPECT_FLOAT_EQ (uiScaleFactor (*settings), (float) c.expected / 100.0f);
        EXPECT_FLOAT_EQ (currentUiScale (*settings), uiScaleFactor (*settings));
    }
}

TEST_F (UiScale, ChoosingAScaleStoresItWhereItBelongs)
{
    const auto settings = open ();

    // 250 is past the range and is stored as 200.
    EXPECT_TRUE (settings->setUiScalePercent (250));
    EXPECT_EQ (settings->uiScale, 200);
    EXPECT_TRUE (settings->uiScaleChosen);
    EXPECT_EQ ((int) savedJson ()["uiScale"], 200);

    const auto before = inode ();
    EXPECT_FALSE (settings->setUiScalePercent (200));
    EXPECT_EQ (inode (), before) << "choosing the current scale again does not save";

    settings->pluginContext = true;
    // With no scale chosen or stored for plug-ins, the default of 200 is the one in use. Asking
    // for 300 returns true although the stored result is also 200, so the request is compared
    // before it is limited.
    settings->uiScaleChosen = false;
    settings->uiScaleDefault = 200;
    EXPECT_TRUE (settings->setUiScalePercent (300)) << "a request past the range differs from the scale in use";
    EXPECT_EQ (settings->uiScalePlugin, 200) << "and stores the largest scale";
    EXPECT_EQ ((int) savedJson ()["uiScalePlugin"], 200);
    // Clears the 200 stored for plug-ins, so the 150 checked below can only come from the next
    // call.
    settings->uiScalePlugin = -1;
    settings->uiScaleChosen = true;
    settings->pluginContext = false;

    settings->pluginContext = true;
    settings->uiScaleDefault = 125;
    EXPECT_TRUE (settings->setUiScalePercent (150));
    EXPECT_EQ (settings->uiScalePlugin, 150);
    EXPECT_EQ (settings->uiScale, 200) << "a plug-in leaves the standalone scale alone";
    EXPECT_EQ ((int) savedJson ()["uiScalePlugin"], 150);
}

TEST_F (UiScale, PluginWindowEntries)
{
    const auto settings = open ();

    EXPECT_EQ (settings->pluginWindowEntry ("Serum", false), nullptr);
    // True creates the entry if it is missing; the lookup with false just before found nothing and
    // must not have added one.
    auto* entry = settings->pluginWindowEntry ("  Serum ", true);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (settings->pluginWindowEntry ("serum", false), entry) << "case and blanks do not matter";
    EXPECT_EQ (settings->pluginWindowEntry ("SERUM", true), entry);

    // A blank name never gets an entry, even when one is asked for, so such a plug-in can only
    // follow the general default.
    for (const char* blank : {"", "   "})
    {
        EXPECT_EQ (settings->pluginWindowEntry (blank, true), nullptr);

        for (const bool detached : {true, false})
        {
            settings->synthOpensDetached = detached;
            EXPECT_EQ (settings->opensPluginDetached (blank), detached);
        }
    }

    settings->synthOpensDetached = false;
    EXPECT_FALSE (settings->opensPluginDetached ("Serum")) << "an entry without \"docked\" follows the default";

    settings->synthOpensDetached = true;
    // The pointer leads to the entry held by the settings, so a change made through it counts at
    // once and is written by the save below, under the trimmed lower-case name.
    entry->setProperty ("docked", true);
    EXPECT_FALSE (settings->opensPluginDetached ("SERUM")) << "docked wins over the default";
    entry->setProperty ("docked", false);
    EXPECT_TRUE (settings->opensPluginDetached ("serum"));

    entry->setProperty ("w", 640);
    ASSERT_TRUE (settings->save ());
    EXPECT_EQ ((int) savedJson ()["synthViews"]["serum"]["w"], 640);
}
