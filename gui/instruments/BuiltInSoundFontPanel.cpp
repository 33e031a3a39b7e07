/*
 * Presents a SoundFont player's presets and settings, and keeps in step with the player by polling
 * it rather than by callbacks. Clicks, the slider and dropped files write to the player;
 * followPlayer then reads its state back and rebuilds the list only when the font path or the
 * preset count differs from what is shown. The player is a plain pointer that the panel does not
 * own, so it must outlive its attachment, and attach with null ends it. resized and paint share
 * the same margins and fontLineTop, and paint passes on the segment rectangles that mouseUp tests.
 */
#include "gui/instruments/BuiltInSoundFontPanel.h"

#include "gui/instruments/BuiltInSynthPanel.h"

#include "gui/kit/UiFonts.h"
#include "instruments/soundfont/SoundFontPlayer.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// The list's model keeps no copy of its own: it reads the panel's listed vector at each call, so
// followPlayer must call updateContent after changing that vector.
struct BuiltInSoundFontPanel::PresetRows : public juce::ListBoxModel
{
    explicit PresetRows (BuiltInSoundFontPanel& p) : panel (p) {}
    int getNumRows () override { return (int) panel.listed.size (); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool) override
    {
        // A ListBox may ask for rows past the end of the model to fill its visible height, so
        // those are left unpainted instead of being looked up.
        if (row < 0 || row >= (int) panel.listed.size ())
            return;
        const auto& preset = panel.listed[(size_t) row];
        // The player counts presets in the font's order while rows are sorted by name, so the
        // stored index is compared and not the row.
        const bool playing = panel.player != nullptr && panel.player->getPresetIndex () == preset.index;
        if (playing)
        {
            g.setColour (juce::Colour (0x3322c55e));
            g.fillRect (0, 0, width, height);
            g.setColour (juce::Colour (0xff22c55e));
            g.fillRect (0, 0, 3, height);
        }
        g.setFont (appFont (12.0f));
        g.setColour (playing ? juce::Colour (0xffe6eaf0) : juce::Colour (0xffa8b8ce));
        g.drawText (preset.name, 20, 0, width - 24, height, juce::Justification::centredLeft, true);
    }
    void listBoxItemClicked (int row, const juce::MouseEvent&) override { panel.chooseRow (row); }
    BuiltInSoundFontPanel& panel;
};

BuiltInSoundFontPanel::BuiltInSoundFontPanel () : rows (std::make_unique<PresetRows> (*this))
{
    setWantsKeyboardFocus (true);
    loadButton.onClick = [this] { chooseFontFile (); };
    gearButton.setTooltip ("SoundFont options");
    gearButton.onClick = [this]
    {
        // The menu answers asynchronously, possibly after the panel is deleted; the SafePointer
        // then reads as null and the result is dropped.
        juce::Component::SafePointer<BuiltInSoundFontPanel> safe (this);
        auto done = [safe] (int result)
        {
            if (safe != nullptr)
                safe->onGearMenuResult (result);
        };
        if (menuLauncher)
            menuLauncher (gearMenu (), std::move (done));
        else
            gearMenu ().showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&gearButton), std::move (done));
    };
    crossfade.setRange (0.0, 1.0, 0.0);
    crossfade.setTooltip ("Crossfade between recordings while bending (50 to 300 ms)");
    crossfade.onValueChange = [this]
    {
        if (player != nullptr)
            player->setCrossfadeMs (crossfadeForPosition (crossfade.getValue ()));
    };
    presetList.setModel (rows.get ());
    presetList.setRowHeight (22);
    presetList.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff0a0e18));
    addAndMakeVisible (loadButton);
    addAndMakeVisible (gearButton);
    addAndMakeVisible (crossfade);
    addAndMakeVisible (presetList);
}

BuiltInSoundFontPanel::~BuiltInSoundFontPanel ()
{
    stopTimer ();
    // presetList is declared before rows and so is destroyed after it; clearing the model here
    // keeps the list from holding a pointer to a deleted object.
    presetList.setModel (nullptr);
}

void BuiltInSoundFontPanel::attach (SoundFontPlayer* playerToEdit)
{
    player = playerToEdit;
    // Values that no real state matches force a full refresh: even with no font the count is 0,
    // which differs from -1, so the list of a previous player is always cleared.
    shownFont.clear ();
    shownPreset = shownVoices = shownCount = -1;
    followPlayer ();
    if (player != nullptr)
        startTimer (100);
    else
        stopTimer ();
}

float BuiltInSoundFontPanel::crossfadeForPosition (double position) noexcept
{
    // Position 0.5 gives 50 + 125 = 175 ms; positions outside 0..1 are held at 50 or 300.
    // followPlayer holds the inverse of this formula, so the two must change together.
    return (float) juce::jlimit (50.0, 300.0, 50.0 + 250.0 * position);
}

bool BuiltInSoundFontPanel::loadFontFile (const juce::File& file)
{
    if (player == nullptr)
        return false;
    juce::String error;
    const bool ok = player->loadFont (file, error);
    // A success clears the text of an earlier failure, which fontLine would otherwise keep showing
    // in place of the font's name.
    loadError = ok ? juce::String () : "Could not load: " + error;
    followPlayer ();
    repaint ();
    return ok;
}

juce::PopupMenu BuiltInSoundFontPanel::gearMenu ()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Reset controls  (level 0 dB, pressure off, bend Auto, Resample, Smooth)");
    menu.addItem (2, "Unload SoundFont");
    return menu;
}

// The results are the item ids from gearMenu. A menu dismissed without a choice gives 0, which
// matches neither branch and merely refreshes the view.
void BuiltInSoundFontPanel::onGearMenuResult (int result)
{
    if (player == nullptr)
        return;
    if (result == 1)
    {
        player->setLevelDb (0.0f);
        player->setPressureToVolume (0.0f);
        player->setBendAuto (true);
        player->setPitchMode (0);
        player->setBendMode (0);
        player->setCrossfadeMs (50.0f);
        // Position 0 stands for the 50 ms set just above; without a notification the slider does
        // not write it to the player a second time.
        crossfade.setValue (0.0, juce::dontSendNotification);
    }
    else if (result == 2)
    {
        player->unloadFont ();
        loadError.clear ();
    }
    followPlayer ();
    repaint ();
}

void BuiltInSoundFontPanel::chooseRow (int row)
{
    if (player == nullptr || row < 0 || row >= (int) listed.size ())
        return;
    player->selectPreset (listed[(size_t) row].index);
    presetList.repaint ();
}

juce::String BuiltInSoundFontPanel::fontLine () const
{
    if (loadError.isNotEmpty ())
        return loadError;
    return player != nullptr && player->isFontLoaded () ? player->getFontName () : juce::String ("No SoundFont loaded");
}

juce::String BuiltInSoundFontPanel::footerLine () const
{
    const int count = player != nullptr && player->isFontLoaded () ? player->getPresetCount () : 0;
    const int voices = player != nullptr ? player->getActiveVoiceCount () : 0;
    return juce::String (count) + (count == 1 ? " preset" : " presets") + juce::String::fromUTF8 ("  \xc2\xb7  Voices ")
           + juce::String (voices) + " / " + juce::String (maxVoices);
}

void BuiltInSoundFontPanel::followPlayer ()
{
    const bool loaded = player != nullptr && player->isFontLoaded ();
    const auto font = loaded ? player->getLoadedFilePath () : juce::String ();
    const int count = loaded ? player->getPresetCount () : 0;
    if (font != shownFont || count != shownCount)
    {
        shownFont = font;
        shownCount = count;
        listed.clear ();
        if (loaded)
        {
            const auto names = player->getPresetNames ();
            // The index is stored before sorting, because afterwards the row no longer tells the
            // preset's place in the font.
            for (int i = 0; i < names.size (); ++i)
                listed.push_back ({names[i], i});
            // Natural comparison puts "Piano 2" before "Piano 10", and the stable sort leaves
            // presets with equal names in the font's order.
            std::stable_sort (listed.begin (), listed.end (),
                              [] (const ListedPreset& a, const ListedPreset& b)
                              { return a.name.compareNatural (b.name) < 0; });
        }
        presetList.updateContent ();
        presetList.repaint ();
        repaint ();
    }
    if (player != nullptr)
    {
        // Turns milliseconds back into a position, so 175 ms becomes 0.5. Sending no notification
        // stops this read from returning to the player as an edit.
        crossfade.setValue ((player->getCrossfadeMs () - 50.0) / 250.0, juce::dontSendNotification);
        if (const int preset = player->getPresetIndex (); preset != shownPreset)
        {
            shownPreset = preset;
            presetList.repaint ();
        }
        if (const int voices = player->getActiveVoiceCount (); voices != shownVoices)
        {
            shownVoices = voices;
            repaint (getLocalBounds ().removeFromBottom (28));
        }
    }
}

void BuiltInSoundFontPanel::timerCallback ()
{
    if (player == nullptr)
        return stopTimer ();
    player->releaseRetiredFonts (); // the player keeps them while an offline render holds it
    followPlayer ();
    if (! isShowing ())
        stopTimer (); // a hidden panel rests (the processor frees retired fonts too); its next paint polls again
}

void BuiltInSoundFontPanel::chooseFontFile ()
{
    juce::Component::SafePointer<BuiltInSoundFontPanel> safe (this);
    auto done = [safe] (const juce::File& file)
    {
        // A cancelled dialog yields an empty File, which is ignored, as is a folder.
        if (safe != nullptr && file != juce::File () && ! file.isDirectory ())
            safe->loadFontFile (file);
    };
    if (chooserOverride)
    {
        chooserOverride (std::move (done));
        return;
    }
    // Held in a member because the dialog is asynchronous: a local chooser would be destroyed on
    // return, closing the dialog.
    chooser = std::make_unique<juce::FileChooser> ("Load a SoundFont", juce::File (), "*.sf2");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [done] (const juce::FileChooser& c) { done (c.getResult ()); });
}

void BuiltInSoundFontPanel::resized ()
{
    header.fit ((float) getWidth (), (float) getHeight (), BuiltInSynthPanel::designWidth,
                BuiltInSynthPanel::designHeight);
    const auto local = [this] (juce::Rectangle<float> design)
    {
        return juce::Rectangle<float>::leftTopRightBottom (
                   header.toLocal (design.getTopLeft ()).x, header.toLocal (design.getTopLeft ()).y,
                   header.toLocal (design.getBottomRight ()).x, header.toLocal (design.getBottomRight ()).y)
            .toNearestInt ();
    };
    // The buttons start at the panel's left margin, at the selector's height and scale.
    const auto shift = [this] (juce::Rectangle<int> r) { return r.withX (r.getX () - (int) header.offsetX + 16); };
    loadButton.setBounds (shift (local ({0.0f, 9.0f, 140.0f, 24.0f})));
    gearButton.setBounds (shift (local ({148.0f, 10.0f, 22.0f, 22.0f})));
    auto area = getLocalBounds ().reduced (16, 12);
    // The font line starts at y 46 (12 margin + 34) or, when the header is scaled up, 4 pixels
    // below design height 38, whichever is lower on the panel, so the header never covers it.
    fontLineTop = std::max (area.getY () + 34, (int) std::ceil (header.toLocal ({0.0f, 38.0f}).y) + 4);
    area.setTop (fontLineTop + 34);
    auto footer = area.removeFromBottom (28);
    // The slider's share is at most 220 pixels or half the footer, less 80 on its left for the
    // label that paint draws. A 600 pixel wide panel has a 568 pixel footer, so the slider gets
    // 140.
    crossfade.setBounds (footer.removeFromRight (std::min (220, footer.getWidth () / 2)).withTrimmedLeft (80));
    area.removeFromBottom (6);
    presetList.setBounds (area);
}

void BuiltInSoundFontPanel::paint (juce::Graphics& g)
{
    if (player != nullptr && ! isTimerRunning ())
        startTimer (100);
    g.fillAll (juce::Colour (0xff0c1120));
    {
        // The header's transform must end with this block, since everything drawn after it is in
        // the panel's own pixels.
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (header.transform ());
        drawSegmentedSelector (g, 700.0f, 9.0f, 2, scaledUiFont (makeUiFont (11.0f)), &segments);
    }
    const auto area = getLocalBounds ().reduced (16, 12);
    g.setFont (appBoldFont (15.0f));
    g.setColour (loadError.isNotEmpty () ? juce::Colour (0xfff87171) : juce::Colour (0xffe6eaf0));
    g.drawText (fontLine (), area.getX (), fontLineTop, area.getWidth (), 28, juce::Justification::centredLeft, true);
    // The same 28 pixel strip that resized takes for the footer; the text keeps to its left half
    // and so stays clear of the slider and its label.
    const auto footer = area.withTop (area.getBottom () - 28);
    g.setFont (appFont (11.5f));
    g.setColour (juce::Colour (0xff8496ad));
    g.drawText (footerLine (), footer.withWidth (footer.getWidth () / 2), juce::Justification::centredLeft, true);
    g.drawText ("CROSSFADE", crossfade.getBounds ().withX (crossfade.getX () - 80).withWidth (76),
                juce::Justification::centredRight, false);
}

void BuiltInSoundFontPanel::mouseUp (const juce::MouseEvent& e)
{
    // The segments are kept in design units, so the click is converted before the test. They are
    // empty until the first paint and then contain no point; segment 2 is this panel itself and is
    // ignored.
    const auto p = header.toDesign (e.position);
    for (int i = 0; i < 3; ++i)
        if (segments[(size_t) i].contains (p) && i != 2 && onSelectInstrument)
            onSelectInstrument (i);
}

bool BuiltInSoundFontPanel::keyPressed (const juce::KeyPress& key)
{
    return handlePanelSpaceKey (*this, key);
}

bool BuiltInSoundFontPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One matching file is enough to accept a mixed drop, whatever the case of its extension;
    // filesDropped then loads the first match and ignores the rest.
    for (const auto& f : files)
        if (f.endsWithIgnoreCase (".sf2"))
            return true;
    return false;
}

void BuiltInSoundFontPanel::filesDropped (const juce::StringArray& files, int, int)
{
    for (const auto& f : files)
        if (f.endsWithIgnoreCase (".sf2"))
        {
            loadFontFile (juce::File (f));
            return;
        }
}

} // namespace quirkstave
