/*
 * Lists tuning presets under category tabs, previews in text how the selected one would retune the
 * given notes, and imports or deletes saved tunings. presets holds the built-ins followed by the
 * saved ones; selectedPreset and the rows of each tab are indexes into it, so every rebuild makes
 * older indexes stale. resized computes the rectangles that paint and the mouse handlers share. A
 * change of selection therefore ends in afterListChange, which refreshes preview, layout and
 * picture together. The list, tabs, Auto toggle and import button are drawn and hit-tested by
 * hand, not child components.
 */
#include "gui/tools/tuning/TuneDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"
#include "tools/tuning/TuningApply.h"
#include "tools/tuning/TuningFiles.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Drops the fraction. Layout sums truncate each part separately, which is not the same as
// truncating the total: at scale 1.35, fl (48 * s) + fl (28 * s) is 64 + 37 = 101, while fl (76 *
// s) is 102. Keep the parts split the same way wherever two places must line up.
int fl (double v)
{
    return (int) v;
}

// The cast selects JUCE's byte overload; the float one expects 0 to 1. An alpha of 0x40 is 64 of
// 255, about a quarter.
juce::Colour withAlphaByte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

// currentCategoryEntries returns a reference, so its empty answer needs an object that outlives
// the call.
const std::vector<std::pair<juce::String, int>> noEntries;

juce::String rule ()
{
    // The bytes are UTF-8 and need this wrapper, since juce::String's plain char constructor
    // expects ASCII.
    return juce::String (juce::CharPointer_UTF8 ("\xe2\x94\x80\xe2\x94\x80"));
}

void styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (appFont (13.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffcbd5e1));
}
} // namespace

TuneDialog::TuneDialog () : ToolDialog ("Tune")
{
    styleLabel (rootLabel, "Root");
    styleLabel (refLabel, "Ref:");
    addAndMakeVisible (rootLabel);
    addAndMakeVisible (refLabel);

    // Ids start at 1 because a ComboBox uses 0 for "nothing selected"; refreshPreview subtracts 1
    // to get 0 for C up to 11 for B.
    int id = 1;
    for (const auto* name : {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"})
        rootSelector.addItem (name, id++);
    // Asynchronous, so the change arrives on the message loop after the constructor has ended,
    // when onChange is set and the presets are loaded. That builds the first preview.
    rootSelector.setSelectedId (1, juce::sendNotificationAsync);
    rootSelector.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1e293b));
    rootSelector.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    rootSelector.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff475569));
    rootSelector.onChange = [this] { refreshPreview (); };
    addAndMakeVisible (rootSelector);

    previewBox.setMultiLine (true, true);
    previewBox.setReadOnly (true);
    previewBox.setScrollbarsShown (true);
    previewBox.setFont (appFont (12.0f));
    previewBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0d1117));
    previewBox.setColour (juce::TextEditor::textColourId, juce::Colour (0xffe2e8f0));
    previewBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff334155));
    addAndMakeVisible (previewBox);

    referenceField.setText ("440.0", false);
    referenceField.setFont (appFont (13.0f));
    referenceField.setJustification (juce::Justification::centred);
    referenceField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1e293b));
    referenceField.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    referenceField.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff475569));
    referenceField.setColour (juce::TextEditor::focusedOutlineColourId, Theme::get ().accent ());
    // The filter still lets through text such as "4.4.0", so commitReference has to cope with a
    // failed parse.
    referenceField.setInputRestrictions (6, "0123456789.");
    referenceField.onReturnKey = [this]
    {
        commitReference ();
        // Giving up focus leads to onFocusLost, which commits a second time from the text the
        // first pass wrote. Typing 440.27 sets 440.27 first and then the displayed 440.3.
        referenceField.giveAwayKeyboardFocus ();
    };
    referenceField.onFocusLost = [this] { commitReference (); };
    addAndMakeVisible (referenceField);

    applyButton.setGlowColour (Theme::get ().accent ());
    cancelButton.setGlowColour (juce::Colour (0xffef4444));
    applyButton.onClick = [this] { apply (); };
    cancelButton.onClick = [this] { cancel (); };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);

    builtInPresets = builtInTuningPresets ();
    savedPresets = readTuningFile ();
    // Joins the two lists above, so both must be filled first.
    rebuildCategories ();
    autoRoot = true;
}

TuneDialog::~TuneDialog () = default;

//==============================================================================
void TuneDialog::setNotes (std::vector<NoteData> shown)
{
    notes = std::move (shown);
    // Lowest first, which makes front () the bass used below and sets the line order of the
    // previews without beat headings. Notes of equal nn keep the order they came in.
    std::stable_sort (notes.begin (), notes.end (), [] (const NoteData& a, const NoteData& b) { return a.nn < b.nn; });
    // The selector follows the lowest note: nn 64 gives 4 + 1 = id 5, E. Adding 12 before the
    // second modulo handles negatives, so -1 gives 11 and id 12, B. No notification is sent
    // because refreshPreview is called directly below, which also covers an empty list.
    if (! notes.empty ())
        rootSelector.setSelectedId (((notes.front ().nn % 12) + 12) % 12 + 1, juce::dontSendNotification);
    refreshPreview ();
}

// Null when the index is out of range. The pointer goes into presets, so it must not be kept
// across rebuildCategories.
const TuningPreset* TuneDialog::selectedPresetPointer () const noexcept
{
    return selectedPreset >= 0 && selectedPreset < (int) presets.size () ? &presets[(size_t) selectedPreset] : nullptr;
}

// Hands out a copy that survives a later rebuild, or a default-constructed preset when nothing is
// selected.
TuningPreset TuneDialog::chosenPreset () const
{
    const auto* p = selectedPresetPointer ();
    return p != nullptr ? *p : TuningPreset{};
}

// False without a selection, which also hides the root controls.
bool TuneDialog::selectedIsRootDependent () const noexcept
{
    const auto* p = selectedPresetPointer ();
    return p != nullptr && p->rootDependent;
}

// Rebuilds the combined list, the tabs and the rows of each tab from builtInPresets and
// savedPresets. currentCategory is left alone although the tabs may have moved, and the selection
// returns to the first preset, so callers wanting another one set it afterwards.
void TuneDialog::rebuildCategories ()
{
    presets.clear ();
    categories.clear ();
    categoryEntries.clear ();
    presets.insert (presets.end (), builtInPresets.begin (), builtInPresets.end ());
    presets.insert (presets.end (), savedPresets.begin (), savedPresets.end ());

    std::vector<juce::String> names;
    for (const auto& p : presets)
        if (std::find (names.begin (), names.end (), p.category) == names.end ())
            names.push_back (p.category);
    // Tab order is by name and case-sensitive, independent of the order in which the presets were
    // loaded.
    std::sort (names.begin (), names.end (),
               [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    for (const auto& n : names)
        categories.add (n);
    // Parallel to categories: entry i holds the rows of tab i.
    categoryEntries.resize ((size_t) categories.size ());

    // Each row pairs the name with the index in presets. Walking presets in order keeps built-ins
    // above saved tunings within a tab. indexOf finds a match each time, since each category was
    // added above.
    for (int i = 0; i < (int) presets.size (); ++i)
        categoryEntries[(size_t) categories.indexOf (presets[(size_t) i].category)].emplace_back (
            presets[(size_t) i].name, i);

    // With no presets the old index stays, and selectedPresetPointer's range check then yields
    // null.
    if (! presets.empty ())
        selectedPreset = 0;
}

const std::vector<std::pair<juce::String, int>>& TuneDialog::currentCategoryEntries () const
{
    // The index can lie past the end after a reload has removed a category, hence the check.
    return currentCategory >= 0 && currentCategory < (int) categoryEntries.size ()
               ? categoryEntries[(size_t) currentCategory]
               : noEntries;
}

int TuneDialog::rowHeight () const
{
    // A whole number of pixels, shared by rowRect and the scroll limit so that both agree on the
    // list's length.
    return fl (currentUiScale () * (float) rowHeightUnscaled);
}

//==============================================================================
void TuneDialog::refreshPreview ()
{
    const auto* preset = selectedPresetPointer ();
    if (preset == nullptr)
        return;

    const int root = rootId () - 1;
    // Finding the root from the notes takes at least two of them; a single note uses the
    // selector's root even while Auto is on.
    const bool bassRoot = autoRoot && ! fixedRootOnly && preset->rootDependent && notes.size () >= 2;
    const bool anyPoints =
        std::any_of (notes.begin (), notes.end (), [] (const NoteData& n) { return ! n.PP.empty (); });
    // Only the beat-grouped branch passes a pitch; the other two pass -1.
    auto line = [&] (const NoteData& note, int lineRoot, int pitch)
    { return retuneDirectionText (note, *preset, lineRoot, referenceHz, pitch) + "\n"; };
    juce::String text;

    if (bassRoot && anyPoints)
    {
        struct Event
        {
            double beat;
            int pitch;
            // Points into notes, which stays unchanged for as long as the events exist.
            const NoteData* note;
        };
        std::vector<Event> events;
        for (const auto& n : notes)
        {
            // A note with an empty PP contributes one event at its start; otherwise each entry
            // becomes an event. With start 4, len 2 and p.t 0.5 the beat is 5, and nn 60 with p.p
            // 1.6 rounds to pitch 62.
            if (n.PP.empty ())
                events.push_back ({n.start, n.nn, &n});
            else
                for (const auto& p : n.PP)
                    events.push_back ({n.start + p.t * n.len, juce::roundToInt (n.nn + p.p), &n});
        }
        // Beats within 0.01 count as one chord, read from the bass up.
        std::stable_sort (events.begin (), events.end (),
                          [] (const Event& a, const Event& b)
                          {
                              if (std::abs (a.beat - b.beat) > 0.01)
                                  return a.beat < b.beat;
                              return a.pitch < b.pitch;
                          });
        // Far from ordinary beats, so the first event gets a heading.
        double lastHeading = -999.0;
        for (const auto& e : events)
        {
            const auto& n = *e.note;
            // True for an event at the very end of its note: start 4 and len 2 give it for beat 6.
            // The 1e-9 absorbs rounding in start + t * len, and a note of zero length does not
            // qualify.
            const bool endInclusive = n.len > 0.0 && e.beat >= n.start + n.len - 1e-9;
            const int eventRoot = soundingPitchAt (notes, e.beat, n.id, 0.0, endInclusive);
            // A heading is written once per group and shows the root of the group's first event.
            // After a heading at beat 1.0, an event at 1.005 stays under it and one at 1.02 starts
            // another.
            if (std::abs (e.beat - lastHeading) > 0.01)
            {
                text << rule () << " Beat " << juce::String (e.beat, 1) << ": Root " << sharpPitchClassName (eventRoot)
                     << " " << rule () << "\n";
                lastHeading = e.beat;
            }
            text << line (n, eventRoot, e.pitch);
        }
    }
    else if (bassRoot)
    {
        // The root is asked for at each note's own start, so notes in one preview may be measured
        // from different roots.
        for (const auto& n : notes)
            text << line (n, soundingPitchAt (notes, n.start, n.id, 0.0, false), -1);
    }
    else
    {
        for (const auto& n : notes)
            text << line (n, root, -1);
    }

    previewBox.setText (text, false);
}

void TuneDialog::commitReference ()
{
    double value = 0.0;
    // A failed parse counts as 0, which the clamp below lifts to 200.0; an entry of 1000 becomes
    // 600.0.
    if (! readFiniteNumber (referenceField.getText ().trim (), value))
        value = 0.0;
    referenceHz = juce::jlimit (200.0, 600.0, value);
    // Writes back the value actually in force, rounded to one decimal, so a clamped entry is
    // visible to the user.
    referenceField.setText (juce::String (referenceHz, 1), false);
    refreshPreview ();
    repaint ();
}

//==============================================================================
void TuneDialog::reloadSaved ()
{
    savedPresets = readTuningFile (tuningsFolderOverride);
    rebuildCategories ();
}

void TuneDialog::selectCustomTab ()
{
    // The tab exists only while some preset has the category "Custom"; without one the current tab
    // index stays as it was.
    if (const int custom = categories.indexOf ("Custom"); custom >= 0)
        currentCategory = custom;
}

// To be called after the selection or the tabs change. resized is called by hand because JUCE
// calls it only for a new size, while tab widths and the visibility of the root controls depend on
// the presets.
void TuneDialog::afterListChange ()
{
    refreshPreview ();
    resized ();
    repaint ();
}

void TuneDialog::deleteSavedTuning (int presetIndex)
{
    // Only saved tunings can be deleted; a stale or built-in index is ignored.
    if (presetIndex < 0 || presetIndex >= (int) presets.size () || presets[(size_t) presetIndex].builtIn)
        return;

    // The file the tuning was read from: two tunings of one name live in two files.
    const juce::File file (presets[(size_t) presetIndex].filePath);
    // The chain stops early for an empty path or a file already gone, so only a real failure to
    // delete is reported. In every case the reload below shows what is on disk.
    if (presets[(size_t) presetIndex].filePath.isNotEmpty () && file.existsAsFile () && ! file.deleteFile () && onToast)
        onToast ("Could not delete " + file.getFileName (), 3000);

    reloadSaved ();
    selectCustomTab ();
    // If the last custom tuning went, its tab is gone and the same index may now mean another
    // category, or lie past the end. The latter gives no rows, and the first preset is chosen
    // instead.
    const auto& rows = currentCategoryEntries ();
    if (! rows.empty ())
        selectedPreset = rows.front ().second;
    else if (! presets.empty ())
        selectedPreset = 0;
    // The list may have become shorter, so an old offset could leave it scrolled past its end.
    listScroll = 0.0f;
    afterListChange ();
}

// Parses the file, stores it as a tuning file and then selects it from the reloaded list. Both
// failures return before the reload, leaving list and selection as they were.
void TuneDialog::importScalaFile (const juce::File& file)
{
    if (file == juce::File () || ! file.existsAsFile ())
        return;

    auto preset = loadScalaFile (file);
    // A file without one readable degree is refused with a message: saving it would report an
    // empty tuning as a success.
    if (preset.scaleCents.empty ())
    {
        if (onToast)
            onToast ("Not a readable Scala file: " + file.getFileName (), 3000);
        return;
    }

    juce::File written;
    // written receives the path of the stored file, which the search below uses to recognise the
    // new entry.
    const auto result = writeTuningFile (preset, &written, tuningsFolderOverride);
    if (result.failed ())
    {
        if (onToast)
            onToast (result.getErrorMessage (), 3000);
        return;
    }

    reloadSaved ();
    selectCustomTab ();
    // A built-in of that name comes first in the list and is the one chosen; otherwise the file it
    // went to, since another saved tuning may carry the same name.
    int chosen = -1;
    for (int i = 0; i < (int) presets.size () && chosen < 0; ++i)
        if (presets[(size_t) i].builtIn && presets[(size_t) i].name == preset.name)
            chosen = i;
    for (int i = 0; i < (int) presets.size () && chosen < 0; ++i)
        if (! presets[(size_t) i].builtIn && juce::File (presets[(size_t) i].filePath) == written)
            chosen = i;
    // Without a match the first preset stays selected, as rebuildCategories left it.
    if (chosen >= 0)
        selectedPreset = chosen;
    afterListChange ();
}

void TuneDialog::openScalaChooser ()
{
    // Held in a member because launchAsync returns at once and the chooser has to live until the
    // user answers.
    chooser = std::make_unique<juce::FileChooser> ("Import Scala Tuning File", juce::File (), "*.scl");
    // Becomes null if the dialog is destroyed before the callback runs.
    juce::Component::SafePointer<TuneDialog> alive (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [alive] (const juce::FileChooser& fc)
                          {
                              // Cancelling yields an empty File, which fails existsAsFile, so
                              // nothing is imported.
                              if (alive != nullptr && fc.getResult ().existsAsFile ())
                                  alive->importScalaFile (fc.getResult ());
                          });
}

//==============================================================================
std::vector<juce::Rectangle<float>> TuneDialog::tabRects () const
{
    const float s = currentUiScale ();
    std::vector<juce::Rectangle<float>> rects;
    float x = (float) fl (12 * s);
    for (const float w : tabWidths)
    {
        rects.emplace_back (x, (float) tabsTop, w, 22.0f * s);
        x += w + 4.0f * s;
    }
    return rects;
}

// The rectangle of row j with scrolling applied, not clipped, so it can lie outside listBox and
// callers test for that. At scale 1 with a list top of 76, a scroll of 30 and a row height of 24,
// row 2 starts at 76 + 2 - 30 + 48 = 96.
juce::Rectangle<float> TuneDialog::rowRect (int j) const
{
    const float s = currentUiScale ();
    const float h = (float) rowHeight ();
    return {listBox.getX () + 2.0f * s, listBox.getY () + 2.0f * s - listScroll + (float) j * h,
            listBox.getWidth () - 4.0f * s, h};
}

// Places the controls from the top down and the buttons from the bottom up; the preview gets the
// height left between. At scale 1 the list starts at 76, the first divider is at 170, the root row
// at 178 and the second divider at 210.
void TuneDialog::resized ()
{
    const float s = currentUiScale ();
    const int W = getWidth (), H = getHeight ();
    const int pad = fl (12 * s);

    tabsTop = fl (48 * s);
    tabWidths.clear ();
    const auto tabFont = appFont (12.0f);
    for (const auto& name : categories)
        tabWidths.push_back (tabFont.getStringWidthFloat (name) + 16.0f * s);

    const int listTop = fl (48 * s) + fl (28 * s);
    listBox = juce::Rectangle<int> (pad, listTop, W - 2 * pad, fl (90 * s)).toFloat ();
    dividerY1 = listTop + fl (90 * s) + fl (4 * s);
    rowTop = dividerY1 + fl (8 * s);

    const bool rootDependent = selectedIsRootDependent ();
    const bool showsAuto = rootDependent && ! fixedRootOnly;
    // The selector gives way to Auto while that is on. With fixedRootOnly set there is no Auto
    // toggle, so the selector shows whatever autoRoot says.
    const bool selectorShown = rootDependent && ! (autoRoot && showsAuto);
    rootLabel.setVisible (rootDependent);
    rootLabel.setBounds (pad, rowTop, fl (36 * s), fl (26 * s));
    autoRect = {(float) (pad + fl (38 * s)), (float) rowTop, 50.0f * s, 22.0f * s};
    rootSelector.setVisible (selectorShown);
    rootSelector.setBounds (pad + fl (38 * s) + fl (54 * s), rowTop, fl (70 * s), fl (26 * s));

    int refX = pad;
    // The reference controls move left into space the root controls leave free: at scale 1 refX is
    // 12 without a root, 106 with Auto alone and 178 with the selector shown.
    if (rootDependent)
        refX = selectorShown ? pad + fl (38 * s) + fl (54 * s) + fl (74 * s) : pad + fl (38 * s) + fl (56 * s);
    refLabel.setBounds (refX, rowTop, fl (30 * s), fl (26 * s));
    referenceField.setBounds (refX + fl (32 * s), rowTop + fl (2 * s), fl (58 * s), fl (26 * s) - fl (4 * s));

    dividerY2 = rowTop + fl (26 * s) + fl (6 * s);
    buttonsTop = H - fl (14 * s) - fl (32 * s);
    previewBox.setBounds (pad, dividerY2 + fl (6 * s), W - 2 * pad, buttonsTop - fl (8 * s) - (dividerY2 + fl (6 * s)));
    applyButton.setBounds (W - pad - 2 * fl (100 * s) - fl (6 * s), buttonsTop, fl (100 * s), fl (32 * s));
    cancelButton.setBounds (W - pad - fl (100 * s), buttonsTop, fl (100 * s), fl (32 * s));

    const float importWidth = std::max (appBoldFont (12.0f).getStringWidthFloat ("Import .scl") + 20.0f * s, 90.0f * s);
    // Centred vertically against the taller buttons: at scale 1, (32 - 26) / 2 puts it 3 pixels
    // below their top.
    importRect = {(float) pad, (float) buttonsTop + ((float) fl (32 * s) - 26.0f * s) / 2.0f, importWidth, 26.0f * s};
}

void TuneDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const int W = getWidth ();
    const int pad = fl (12 * s);
    const auto accent = Theme::get ().accent ();
    const auto bounds = getLocalBounds ().toFloat ();

    g.setColour (juce::Colour (0xf0101828));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    g.setFont (appBoldFont (18.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Tune Points", juce::Rectangle<int> (pad, fl (8 * s), W - 2 * pad, fl (22 * s)),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0x40ffffff));
    // Grip dots, three across and two down, inside the top strip that mouseDown treats as the drag
    // handle.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            g.fillEllipse ((float) W - 36.0f * s + 8.0f * s * (float) i, 12.0f * s + 6.0f * s * (float) j, 3.0f * s,
                           3.0f * s);

    g.setFont (appFont (12.0f));
    g.setColour (accent);
    g.drawText ("Apply microtonal tuning to selected notes",
                juce::Rectangle<int> (pad, fl (30 * s), W - 2 * pad, fl (16 * s)), juce::Justification::centredLeft,
                true);

    const auto tabs = tabRects ();
    for (int i = 0; i < (int) tabs.size () && i < categories.size (); ++i)
    {
        const bool current = i == currentCategory;
        g.setColour (current ? withAlphaByte (accent, 0x40) : juce::Colour (0xff1e293b));
        g.fillRoundedRectangle (tabs[(size_t) i], 3.0f);
        g.setColour (current ? accent : juce::Colour (0xff475569));
        g.drawRoundedRectangle (tabs[(size_t) i], 3.0f, current ? 1.0f : 0.5f);
        g.setColour (current ? juce::Colours::white : juce::Colour (0xffcbd5e1));
        g.setFont (appFont (12.0f));
        g.drawText (categories[i], tabs[(size_t) i], juce::Justification::centred, false);
    }

    g.setColour (juce::Colour (0xff0f172a));
    g.fillRoundedRectangle (listBox, 3.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (listBox, 3.0f, 0.5f);

    const auto& rows = currentCategoryEntries ();
    // juce::StringArray returns an empty string for an index out of range, so a missing tab simply
    // does not count as "Custom".
    const bool customTab = categories[currentCategory] == "Custom";
    if (rows.empty ())
    {
        g.setFont (appFont (10.0f));
        g.setColour (juce::Colour (0xff64748b));
        g.drawText (customTab ? "No custom tunings. Import a .scl file below." : "No presets in this category.",
                    listBox, juce::Justification::centred, false);
    }
    else
    {
        // Clips partly scrolled rows to the box. The saved state is restored at the end of this
        // block, so the controls drawn later are not cut off.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (listBox.getSmallestIntegerContainer ());
        for (int j = 0; j < (int) rows.size (); ++j)
        {
            const auto row = rowRect (j);
            if (! row.intersects (listBox))
                continue;
            // Compared by index into presets, not by row or name, so two tunings of the same name
            // are not both highlighted.
            const bool selected = rows[(size_t) j].second == selectedPreset;
            if (selected)
            {
                g.setColour (withAlphaByte (accent, 0x33));
                g.fillRoundedRectangle (row, 3.0f);
                g.setColour (accent);
                g.drawRoundedRectangle (row, 3.0f, 0.5f);
            }
            else if (j % 2 == 1)
            {
                g.setColour (juce::Colour (0x08ffffff));
                g.fillRoundedRectangle (row, 3.0f);
            }
            g.setColour (selected ? juce::Colours::white : juce::Colour (0xffe2e8f0));
            g.setFont (appFont (12.0f));
            // The extra 18 * s keeps a long name from running under the delete cross.
            const float rightFree = 8.0f * s + (customTab ? 18.0f * s : 0.0f);
            g.drawText (rows[(size_t) j].first, row.withTrimmedLeft (8.0f * s).withTrimmedRight (rightFree),
                        juce::Justification::centredLeft, true);
            if (customTab)
            {
                // The same centre as the hit square in mouseDown; move both together.
                const float cx = row.getRight () - 13.0f * s, cy = row.getCentreY ();
                g.setColour (juce::Colour (0xff64748b));
                g.drawLine (cx - 4.0f * s, cy - 4.0f * s, cx + 4.0f * s, cy + 4.0f * s, 1.2f * s);
                g.drawLine (cx + 4.0f * s, cy - 4.0f * s, cx - 4.0f * s, cy + 4.0f * s, 1.2f * s);
            }
        }
    }

    // The same condition guards the click in mouseDown and the cursor in mouseMove, so a hidden
    // toggle does not react.
    if (selectedIsRootDependent () && ! fixedRootOnly)
    {
        g.setColour (autoRoot ? withAlphaByte (accent, 0x40) : juce::Colour (0xff1e293b));
        g.fillRoundedRectangle (autoRect, 3.0f);
        g.setColour (autoRoot ? accent : juce::Colour (0xff475569));
        g.drawRoundedRectangle (autoRect, 3.0f, autoRoot ? 1.0f : 0.5f);
        g.setColour (autoRoot ? juce::Colours::white : juce::Colour (0xff94a3b8));
        g.setFont (appFont (12.0f));
        g.drawText ("Auto", autoRect, juce::Justification::centred, false);
    }

    g.setColour (withAlphaByte (accent, 0x33));
    for (const int y : {dividerY1, dividerY2})
        if (y >= 1)
        {
            g.fillRect (pad, y, W - 2 * pad, 1);
            g.fillRect (pad, y + fl (2 * s), W - 2 * pad, 1);
        }

    g.setColour (juce::Colour (0xff1e293b));
    g.fillRoundedRectangle (importRect, 3.0f);
    g.setColour (withAlphaByte (accent, 0x99));
    g.drawRoundedRectangle (importRect, 3.0f, 1.0f);
    g.setFont (appBoldFont (12.0f));
    g.setColour (accent);
    g.drawText ("Import .scl", importRect, juce::Justification::centred, false);
}

//==============================================================================
void TuneDialog::mouseDown (const juce::MouseEvent& e)
{
    const float s = currentUiScale ();
    const auto at = e.position;
    draggingWindow = false;

    // Tested first, so the top strip drags the dialog whatever else lies there.
    if (at.y < 34.0f * s)
    {
        draggingWindow = true;
        dragger.startDraggingComponent (this, e);
        return;
    }

    const auto tabs = tabRects ();
    for (int i = 0; i < (int) tabs.size (); ++i)
        if (tabs[(size_t) i].contains (at))
        {
            currentCategory = i;
            listScroll = 0.0f;
            // A tab without rows keeps the previous selection, and the preview goes on showing
            // that preset.
            if (const auto& rows = currentCategoryEntries (); ! rows.empty ())
                selectedPreset = rows.front ().second;
            afterListChange ();
            return;
        }

    if (listBox.contains (at))
    {
        const auto& rows = currentCategoryEntries ();
        const bool customTab = categories[currentCategory] == "Custom";
        for (int j = 0; j < (int) rows.size (); ++j)
        {
            const auto row = rowRect (j);
            if (! row.contains (at))
                continue;
            // The hit square is 26 * s wide around a cross drawn only 8 * s wide, which makes it
            // easier to hit.
            const auto cross = juce::Rectangle<float> (26.0f * s, 26.0f * s)
                                   .withCentre ({row.getRight () - 13.0f * s, row.getCentreY ()});
            // Tested before selection, so a press on the cross does not also select the row. A
            // right press anywhere on a custom row deletes as well.
            if (customTab && (cross.contains (at) || e.mods.isRightButtonDown ()))
            {
                deleteSavedTuning (rows[(size_t) j].second);
                // Deleting rebuilds categoryEntries, so rows no longer refers to valid data and
                // the loop must end here.
                return;
            }
            selectedPreset = rows[(size_t) j].second;
            afterListChange ();
            return;
        }
        return;
    }

    if (selectedIsRootDependent () && ! fixedRootOnly && autoRect.contains (at))
    {
        autoRoot = ! autoRoot;
        // Auto decides whether the selector is visible and where the reference field stands, so
        // the layout is redone along with the preview.
        resized ();
        refreshPreview ();
        repaint ();
        return;
    }

    if (importRect.contains (at))
        openScalaChooser ();
}

void TuneDialog::mouseDrag (const juce::MouseEvent& e)
{
    // Waits for a real drag, so a click on the strip with a slight tremor does not move the
    // dialog.
    if (draggingWindow && e.mouseWasDraggedSinceMouseDown ())
        dragger.dragComponent (this, e, nullptr);
}

void TuneDialog::mouseUp (const juce::MouseEvent&)
{
    draggingWindow = false;
}

void TuneDialog::mouseMove (const juce::MouseEvent& e)
{
    const float s = currentUiScale ();
    const auto at = e.position;
    auto shape = juce::MouseCursor::NormalCursor;
    const auto tabs = tabRects ();
    // Follows the order of tests in mouseDown, so the cursor announces what a press would do.
    if (at.y < 34.0f * s)
        shape = juce::MouseCursor::DraggingHandCursor;
    else if (std::any_of (tabs.begin (), tabs.end (), [at] (const auto& r) { return r.contains (at); })
             || listBox.contains (at) || importRect.contains (at)
             || (selectedIsRootDependent () && ! fixedRootOnly && autoRect.contains (at)))
        shape = juce::MouseCursor::PointingHandCursor;
    setMouseCursor (shape);
}

void TuneDialog::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! listBox.contains (e.position))
        return;
    const float s = currentUiScale ();
    // A positive deltaY moves the list back towards its top; 0.5 at scale 1 is 30 pixels.
    const float v = listScroll - wheel.deltaY * 60.0f * s;
    const float rows = (float) currentCategoryEntries ().size ();
    // The upper limit is the content height less the box, plus 4 * s for the 2 * s inset above and
    // below. Ten rows of 24 in a box of 90 at scale 1 allow 240 - 90 + 4 = 154. A list that fits
    // has limit 0 and does not scroll.
    listScroll =
        v < 0.0f ? 0.0f : std::min (v, std::max (0.0f, (float) rowHeight () * rows - listBox.getHeight () + 4.0f * s));
    repaint ();
}

} // namespace quirkstave
