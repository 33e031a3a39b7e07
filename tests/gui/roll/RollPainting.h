#pragma once

#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tests/appearance/AppearanceTestSupport.h"

#include <gtest/gtest.h>

namespace quirkstave::test
{

/** The roll painted into a software image at a device-pixel scale, as a window would paint it. */
inline juce::Image paintRoll (PianoRollEditor& roll, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, (int) (roll.getWidth () * scale), (int) (roll.getHeight () * scale), true,
                       juce::SoftwareImageType ());
    juce::Graphics g (image);
    if (scale != 1.0f)
        g.addTransform (juce::AffineTransform::scale (scale));
    roll.paint (g);
    return image;
}

/** Sets the interface scale (as a plug-in's percent) for its lifetime. */
struct UiScale
{
    explicit UiScale (int percent)
    {
        auto& s = AppSettings::instance ();
        context = s.pluginContext;
        saved = s.uiScalePlugin;
        s.pluginContext = true;
        s.uiScalePlugin = percent;
    }
    ~UiScale ()
    {
        auto& s = AppSettings::instance ();
        s.pluginContext = context;
        s.uiScalePlugin = saved;
    }
    UiScale (const UiScale&) = delete;
    UiScale& operator= (const UiScale&) = delete;
    bool context;
    int saved;
};

/** How many pixels of two pictures of one size differ in any channel. */
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight (); ++y)
        for (int x = 0; x < a.getWidth (); ++x)
            n += a.getPixelAt (x, y).getARGB () != b.getPixelAt (x, y).getARGB () ? 1 : 0;
    return n;
}

/** A note at key 60 over beats 0 to 4 with a pitch LFO over its first beat, that LFO edited in the
    roll; the note's id. */
inline int addEditedLfoNote (NoteSequence& sequence, PianoRollEditor& roll)
{
    const int id = sequence.addNoteAt (60, 0.0, 4.0);
    PitchLfo lfo;
    lfo.t0 = 0.0, lfo.t1 = 1.0, lfo.cy = 4.0, lfo.dp = 0.5;
    sequence.addPitchLfo (id, lfo);
    roll.syncFromModel ();
    roll.rollView.lfo.lfoEditNoteId = id, roll.rollView.lfo.lfoEditIndex = 0;
    return id;
}

/** A roll of its own 1200 x 700 on an empty sequence, in the first skin of a fresh theme. */
struct RollFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    FreshTheme freshTheme;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};

    RollFixture ()
    {
        roll.setBounds (0, 0, 1200, 700);
        // A menu the roll opens is only recorded: a real pop-up needs a window manager's atoms,
        // which a bare virtual X server lacks. Fixtures that look at menus install their own.
        roll.menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
    }

    juce::Image paintOnce () { return paintRoll (roll); }
};

} // namespace quirkstave::test
