#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/TuningSnapModal.h"

#include "gui/tools/equation/EquationDialog.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/TempHome.h"

#include "tests/support/InkRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

using namespace quirkstave;

namespace
{
/** The rows of an area that hold some light ink, from the first such row to the last. */
int panelInkHeight (const juce::Image& image, juce::Rectangle<float> area)
{
    return test::inkHeight (image, area.getSmallestIntegerContainer (), 0.6f);
}

/** A roll of its own in a home of its own, on an empty sequence in the first skin, with a plug-in's
    host: each case opens its panel alone. */
struct Rig
{
    test::TempHome home;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    test::FakeRollHost host;

    Rig ()
    {
        Theme::get ().setSkinIndex (0);
        roll.menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
        roll.setHost (&host);
    }
    ~Rig () { roll.setHost (nullptr); }
};

/** A panel the roll paints, how it is opened, and where one of its white titles lies at scale k;
    or a tool window of its own, painted alone. */
struct PanelCase
{
    const char* name;
    std::function<void (PianoRollEditor&)> open;
    std::function<juce::Rectangle<float> (PianoRollEditor&, float k)> title;
    std::function<std::pair<juce::Image, juce::Rectangle<float>> (float k)> window = {};
};

const std::vector<PanelCase>& panelCases ()
{
    static const std::vector<PanelCase> cases{
        {"Link", [] (PianoRollEditor& roll) { roll.panels.linkPanelOpen = true; },
         [] (PianoRollEditor& roll, float)
         {
             // "Quirkstave Link": the card itself keeps its size.
             const auto c = roll.link.linkPanelBounds;
             return juce::Rectangle<float> (c.getX () + 16.0f, c.getY () + 2.0f, 230.0f, 42.0f);
         }},
        {"Playback Settings", [] (PianoRollEditor& roll) { roll.panels.playbackSettingsOpen = true; },
         [] (PianoRollEditor& roll, float k)
         {
             const auto f = roll.settingsModals.playback.frame;
             return juce::Rectangle<float> (f.getX () + 20.0f * k, f.getY () + 14.0f * k, f.getWidth () - 70.0f * k,
                                            34.0f * k);
         }},
        {"States", [] (PianoRollEditor& roll) { roll.panels.statesPanelOpen = true; },
         [] (PianoRollEditor& roll, float k)
         {
             // "STATES", right of the clock and left of "+ LOG".
             const auto p = roll.states.panelRect;
             return juce::Rectangle<float> (p.getX () + 34.0f * k, p.getY () + 4.0f * k, 110.0f * k, 28.0f * k);
         }},
        {"Tuning Snap", [] (PianoRollEditor& roll) { roll.tuningSnap.open (); },
         [] (PianoRollEditor& roll, float k)
         {
             // "TUNING SNAP", left of its ON / OFF badge.
             const auto p = roll.tuningSnap.modal ().panel;
             return juce::Rectangle<float> (p.getX () + 18.0f * k, p.getY () + 12.0f * k, 140.0f * k, 34.0f * k);
         }},
        {"Set Pitch",
         [] (PianoRollEditor& roll)
         {
             NoteData n;
             n.nn = 60;
             n.len = 2.0;
             for (int i = 0; i < 3; ++i)
             {
                 PitchPoint p;
                 p.t = i / 2.0;
                 n.PP.push_back (p);
             }
             const int id = roll.getSequence ().addNote (n);
             roll.syncFromModel ();
             roll.pointEditing.showSetPitchPanel ({{id, 1}}, {});
         },
         [] (PianoRollEditor& roll, float k)
         {
             const auto p = roll.pointEditing.rects.panel;
             return juce::Rectangle<float> (p.getX () + 20.0f * k, p.getY () + 10.0f * k, 200.0f * k, 34.0f * k);
         }},
        {"Equation",
         {},
         {},
         [] (float k)
         {
             EquationDialog dialog (EquationGen::Settings{});
             dialog.setSize (juce::roundToInt (460.0f * k), dialog.wantedHeight ());
             juce::Image image (juce::Image::ARGB, dialog.getWidth (), dialog.getHeight (), true);
             {
                 juce::Graphics g (image);
                 dialog.paintEntireComponent (g, false);
             }
             // "EQUATION", left of its subtitle.
             return std::pair (image, juce::Rectangle<float> (14.0f * k, 6.0f * k, 66.0f * k, 30.0f * k));
         }},
    };
    return cases;
}
} // namespace

// The font functions take the interface scale themselves: at twice the scale a panel's title is
// twice as tall, not four times.
TEST (RollPanelTexts, AtTwiceTheScaleEachPanelsTitleIsTwiceAsTall)
{
    for (const auto& c : panelCases ())
    {
        int heights[2] = {};
        for (const int percent : {100, 200})
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (percent) + " %");
            const test::UiScale scale (percent);
            ASSERT_EQ (AppSettings::instance ().uiScalePercent (), percent);
            const float k = (float) percent / 100.0f;
            const juce::ScopedJuceInitialiser_GUI gui;
            juce::Image image;
            juce::Rectangle<float> area;
            if (c.window)
                std::tie (image, area) = c.window (k);
            else
            {
                Rig rig;
                auto& roll = rig.roll;
                roll.setBounds (0, 0, juce::roundToInt (1200.0f * k), juce::roundToInt (800.0f * k));
                c.open (roll);
                test::paintRoll (roll);
                image = test::paintRoll (roll);
                area = c.title (roll, k);
            }
            ASSERT_FALSE (area.isEmpty ());
            heights[percent / 100 - 1] = panelInkHeight (image, area);
        }
        SCOPED_TRACE (c.name);
        EXPECT_GT (heights[0], 5);
        EXPECT_NEAR ((double) heights[1] / std::max (heights[0], 1), 2.0, 0.35)
            << "at 100 %: " << heights[0] << ", at 200 %: " << heights[1];
    }
}
