/*
 * Shows a panel over the roll that names, tags and stores the selected notes as a stamp. open ()
 * copies the notes into pendingStamp and creates the text field; typing and chip presses then
 * change only the pending name and tags. storePendingStamp () hands the result to the library and
 * closes the panel if that worked. Painting and hit testing both take their rectangles from layout
 * (), so what is drawn is what can be pressed.
 */
#include "gui/roll/pointer/SaveAsPatternPanel.h"

#include "appearance/Theme.h"
#include "gui/paint/RollFonts.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollPanels.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"

namespace quirkstave
{

namespace
{
constexpr float panelWidth = 320.0f, panelHeight = 370.0f, margin = 20.0f;
constexpr float chipHeight = 18.0f, chipGap = 4.0f, chipRowStep = 20.0f;
constexpr juce::uint32 labelGrey = 0xff94a3b8, chipFill = 0xff0f0f14, chipOutline = 0xff252530;

juce::Font chipFont (bool bold = false)
{
    return RollFonts::installed (1.0f).get (bold ? RollFonts::appBold : RollFonts::app, 9.0f);
}

juce::Font appFont (float height, bool bold = false)
{
    return RollFonts::installed (1.0f).get (bold ? RollFonts::appBold : RollFonts::app, height);
}
} // namespace

// The tag prompt's callback watches this flag through a weak reference, because the prompt may be
// answered after the panel is gone.
SaveAsPatternPanel::~SaveAsPatternPanel ()
{
    *alive = false;
}

// A library set on the panel wins over the shared one. Chips, default name and saving all come
// through here, so they work on the same library.
StampLibrary& SaveAsPatternPanel::lib () const
{
    return library != nullptr ? *library : stampLibrary ();
}

bool SaveAsPatternPanel::isOpen () const noexcept
{
    return ctx.panels.saveAsPatternOpen;
}

// Nothing is cached: the result follows the surface's size, the library's tags and the chosen
// tags, and has to be fetched again after any of them changes.
SaveAsPatternPanel::Layout SaveAsPatternPanel::layout () const
{
    Layout l;
    const auto bounds = ctx.surface.getLocalBounds ().toFloat ();
    l.panel = juce::Rectangle<float> (panelWidth, panelHeight).withCentre (bounds.getCentre ());
    const float left = l.panel.getX () + margin, right = l.panel.getRight () - margin;
    l.nameField = {left, l.panel.getY () + 128.0f, panelWidth - 2.0f * margin, 24.0f};

    const auto regular = chipFont (), bold = chipFont (true);
    float x = left, y = l.nameField.getY () + 48.0f;
    // A chosen tag is drawn bold, so its chip is measured so.
    const auto place = [&] (const juce::String& text, bool chosen)
    {
        const float w = (chosen ? bold : regular).getStringWidthFloat (text) + 12.0f;
        // A chip that would pass the right margin starts a new row: in the 280 px row, a 60 px
        // chip at 230 would end at 290, so it wraps. The test on x keeps a chip wider than the row
        // from leaving an empty row above it.
        if (x > left && x + w > right)
            x = left, y += chipRowStep;
        l.tagChips.push_back ({x, y, w, chipHeight});
        x += w + chipGap;
    };
    for (const auto& tag : lib ().tagList)
    {
        place (tag, pendingStampTags.contains (tag));
        // chipTags runs parallel to tagChips, so a chip's index is also its tag's index.
        l.chipTags.add (tag);
    }
    // Placed last and without a tag, so its index equals chipTags.size (); press () and the
    // painting recognise it by that. It also means tagChips is never empty.
    place ("+ Add", false);

    // Two buttons share the inner width with 8 px between them: (320 - 40 - 8) / 2 = 136 each.
    const float buttonWidth = (panelWidth - 2.0f * margin - 8.0f) / 2.0f;
    const float buttonY = l.panel.getY () + 324.0f;
    l.cancel = {left, buttonY, buttonWidth, 30.0f};
    l.save = {left + buttonWidth + 8.0f, buttonY, buttonWidth, 30.0f};
    return l;
}

bool SaveAsPatternPanel::open ()
{
    // From the sequence itself, in its order: the roll's copy may not have caught up with an edit.
    std::vector<NoteData> selected;
    for (auto& note : ctx.edits.sequence ().getNotesCopy ())
        if (ctx.view.isNoteSelected (note.id))
            selected.push_back (std::move (note));
    // With nothing selected the panel does not open, and no pending state has been touched yet.
    if (selected.empty ())
        return false;
    pendingStamp = Stamp::fromNotes (selected);
    // The name and tags of an earlier visit are dropped, so each opening starts blank.
    pendingStampName = {};
    pendingStampTags.clear ();
    ctx.panels.saveAsPatternOpen = true;

    nameField = std::make_unique<juce::TextEditor> ("stampName");
    nameField->setMultiLine (false);
    nameField->setTextToShowWhenEmpty ("Enter pattern name...", juce::Colour (0xff64748b));
    const auto accent = Theme::get ().accent ();
    nameField->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0d1117));
    nameField->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff3d4a62));
    nameField->setColour (juce::TextEditor::focusedOutlineColourId, accent);
    nameField->setColour (juce::CaretComponent::caretColourId, accent);
    nameField->setColour (juce::TextEditor::textColourId, juce::Colour (0xffe2e8f0));
    nameField->setFont (appFont (12.0f));
    nameField->setIndents (6, 0);
    nameField->onTextChange = [this] { pendingStampName = nameField->getText (); };
    nameField->onReturnKey = [this] { storePendingStamp (); };
    nameField->setBounds (layout ().nameField.toNearestInt ());
    ctx.surface.addAndMakeVisible (*nameField);
    // JUCE expects a component to be on screen when it asks for the focus. If the surface is not
    // showing yet, the painting code asks later.
    if (ctx.surface.isShowing ())
        nameField->grabKeyboardFocus ();
    ctx.surface.repaint ();
    return true;
}

// Stores nothing. The pending stamp stays in memory until the next open () replaces it.
void SaveAsPatternPanel::closeSaveAsPatternPanel ()
{
    ctx.panels.saveAsPatternOpen = false;
    nameField.reset ();
    ctx.surface.repaint ();
}

// While the panel is open each press returns true, even one that hits nothing, so the caller can
// keep it from the roll beneath. A press outside the panel closes it without saving.
bool SaveAsPatternPanel::press (juce::Point<float> p)
{
    if (! isOpen ())
        return false;
    const auto l = layout ();
    if (! l.panel.contains (p))
    {
        closeSaveAsPatternPanel ();
        return true;
    }
    for (int i = 0; i < (int) l.tagChips.size (); ++i)
        if (l.tagChips[(size_t) i].contains (p))
        {
            if (i == l.chipTags.size ())
            {
                askForTag ();
            }
            else
            {
                const auto& tag = l.chipTags[i];
                // A second press on a chosen chip takes the tag off again.
                if (const int at = pendingStampTags.indexOf (tag); at >= 0)
                    pendingStampTags.remove (at);
                else
                    pendingStampTags.add (tag);
            }
            ctx.surface.repaint ();
            return true;
        }
    if (l.cancel.contains (p))
        closeSaveAsPatternPanel ();
    else if (l.save.contains (p))
        storePendingStamp ();
    else if (nameField != nullptr && l.nameField.contains (p) && ctx.surface.isShowing ())
        nameField->grabKeyboardFocus ();
    return true;
}

void SaveAsPatternPanel::askForTag ()
{
    // Only a weak reference goes into the callback; holding alive itself would keep it from
    // expiring for as long as the prompt exists.
    std::weak_ptr<bool> living = alive;
    auto add = [this, living] (const juce::String& text)
    {
        if (living.expired ())
            return;
        // As typed: the library lower-cases its own list when the pattern is saved.
        if (const auto tag = text.trim (); tag.isNotEmpty ())
            pendingStampTags.add (tag);
        ctx.surface.repaint ();
    };
    // The roll's own prompt, drawn over it like every other question it asks.
    toolWindows.showConfirmDialog ("Add Tag", "A word to find this pattern by in the browser.", "Add", {}, "Tag",
                                   std::move (add));
}

// Reached from the Save button and from Return in the name field.
void SaveAsPatternPanel::storePendingStamp ()
{
    auto& target = lib ();
    auto name = nameField != nullptr ? nameField->getText () : juce::String ();
    // Only an empty name gets the default, numbered one above the library's size: with 7 stamps
    // stored it is "Pattern 8".
    if (name.isEmpty ())
        name = "Pattern " + juce::String (target.size () + 1);
    pendingStamp.name = name;
    pendingStamp.tags = pendingStampTags;
    if (const auto saved = target.saveStamp (pendingStamp); saved.failed ())
    {
        // The panel stays so that nothing typed is lost.
        ctx.edits.showToast (saved.getErrorMessage (), 4000);
        return;
    }
    // With this tool active the view switches to the patterns and selects the last one. The size
    // is read after the save, so 8 stamps give index 7, and the new stamp is taken to be at the
    // end.
    if (ctx.view.currentTool == 5)
    {
        patternsViewShown = true;
        selectedPatternIndex = target.size () - 1;
    }
    closeSaveAsPatternPanel ();
}

void SaveAsPatternPanel::drawSaveAsPatternPanel (juce::Graphics& g)
{
    if (! isOpen ())
        return;
    const auto l = layout ();
    const auto accent = Theme::get ().accent ();
    const float L = l.panel.getX (), T = l.panel.getY ();
    const float left = L + margin, width = panelWidth - 2.0f * margin;
    // Each text row uses the full inner width; the final true shortens text that does not fit with
    // an ellipsis.
    const auto line = [&] (const juce::String& text, float y, float height, juce::Font font, juce::Colour colour)
    {
        g.setFont (font);
        g.setColour (colour);
        g.drawText (text, juce::Rectangle<float> (left, y, width, height), juce::Justification::centredLeft, true);
    };

    // Dims the whole roll before the panel is drawn on top.
    g.fillAll (juce::Colour (0x99000000));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xf20e1220), 0.0f, T, juce::Colour (0xf2060a12), 0.0f,
                                             l.panel.getBottom (), false));
    g.fillRoundedRectangle (l.panel, 3.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (l.panel.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (juce::Rectangle<float> (L + 3.0f, T, panelWidth - 6.0f, 1.0f));

    line ("Save as Pattern", T + 16.0f, 18.0f, appFont (16.0f, true), juce::Colours::white);

    const juce::Rectangle<float> preview (left, T + 44.0f, width, 60.0f);
    // The thumbnail is rendered at the preview's size, 280 by 60, and only when it is marked
    // dirty, so ordinary repaints reuse the image.
    if (pendingStamp.thumbnailDirty)
        pendingStamp.renderThumbnail ((int) preview.getWidth (), (int) preview.getHeight (), accent);
    if (pendingStamp.thumbnail.isValid ())
    {
        g.setColour (juce::Colour (0xff0d1117));
        g.fillRoundedRectangle (preview, 3.0f);
        g.drawImage (pendingStamp.thumbnail, preview, juce::RectanglePlacement::stretchToFit);
        g.setColour (juce::Colour (chipOutline));
        g.drawRoundedRectangle (preview, 3.0f, 0.5f);
    }

    line ("Name", T + 112.0f, 14.0f, appFont (10.0f), juce::Colour (labelGrey));
    if (nameField != nullptr)
    {
        // The field is a child component, so it is moved on each paint to follow the panel when
        // the surface changes size. toFront (false) raises it without taking the focus.
        nameField->setBounds (l.nameField.toNearestInt ());
        nameField->toFront (false);
        // Takes the focus back on a repaint only while the name is empty; once something is typed,
        // the focus is left wherever the user puts it.
        if (! nameField->hasKeyboardFocus (false) && pendingStampName.isEmpty () && nameField->isShowing ())
            nameField->grabKeyboardFocus ();
    }
    line ("Tags", T + 160.0f, 14.0f, appFont (10.0f), juce::Colour (labelGrey));

    for (size_t i = 0; i < l.tagChips.size (); ++i)
    {
        const auto chip = l.tagChips[i];
        const bool add = (int) i == l.chipTags.size ();
        const auto text = add ? juce::String ("+ Add") : l.chipTags[(int) i];
        const bool on = ! add && pendingStampTags.contains (text);
        g.setColour (on ? accent.withAlpha (0.25f) : juce::Colour (chipFill));
        g.fillRoundedRectangle (chip, 3.0f);
        g.setColour (add ? accent.withAlpha (0.5f) : on ? accent : juce::Colour (chipOutline));
        g.drawRoundedRectangle (chip, 3.0f, on ? 1.0f : 0.5f);
        g.setFont (chipFont (on));
        g.setColour (add ? accent.withAlpha (0.7f) : on ? accent : juce::Colour (labelGrey));
        g.drawText (text, chip, juce::Justification::centred);
    }

    // The rows below hang from the last chip row: with one row of chips, at 176 from the panel's
    // top, the next text starts at 202, and each further row moves it down by 20. The buttons stay
    // at 324.
    float y = l.tagChips.back ().getY () + 26.0f;
    if (! pendingStampTags.isEmpty ())
    {
        // The one place where a tag typed in the prompt shows up if the library's list does not
        // hold it, since chips are made from that list alone.
        line ("Selected: " + pendingStampTags.joinIntoString (", "), y, 12.0f, appFont (9.0f), accent.withAlpha (0.6f));
        // The rows below move down only when this one is drawn, so no gap is left when no tag is
        // chosen.
        y += 16.0f;
    }
    line (juce::String (pendingStamp.noteCount) + " notes | " + juce::String (pendingStamp.totalBeats, 1) + " beats | "
              + juce::String (pendingStamp.pitchSpan) + "st span",
          y, 14.0f, appFont (9.5f), juce::Colour (labelGrey).withAlpha (0.6f));
    y += 18.0f;
    line ("> Pitch curves, MPE (Pressure/Slide/Pan) & velocity saved", y, 11.0f, appFont (8.5f),
          accent.withAlpha (0.45f));
    y += 12.0f;
    line ("Tip: Bake LFOs | Chops | Ramps before saving to preserve them", y, 11.0f, appFont (8.5f),
          juce::Colour (labelGrey).withAlpha (0.4f));

    g.setColour (juce::Colour (chipFill));
    g.fillRoundedRectangle (l.cancel, 3.0f);
    g.setColour (juce::Colour (chipOutline));
    g.drawRoundedRectangle (l.cancel, 3.0f, 0.5f);
    g.setFont (appFont (12.0f));
    g.setColour (juce::Colour (labelGrey));
    g.drawText ("Cancel", l.cancel, juce::Justification::centred);
    g.setColour (accent.withAlpha (0.25f));
    g.fillRoundedRectangle (l.save, 3.0f);
    g.setColour (accent);
    g.drawRoundedRectangle (l.save, 3.0f, 1.5f);
    g.setFont (appFont (12.0f, true));
    g.setColour (accent.brighter (0.3f));
    g.drawText ("Save", l.save, juce::Justification::centred);
}

} // namespace quirkstave
