/*
 * Runs a modal-style panel, drawn on the piano roll, that turns the selected notes into a named,
 * tagged stamp in the stamp library. Opening snapshots the selection into one pending pattern;
 * presses then edit its tags, and saving adds the name and hands it to the library. Painting and
 * hit testing both recompute the same layout, so what is drawn is what reacts. The open flag lives
 * in the roll's panel state, while the name field is a real child editor that exists from opening
 * to closing.
 */
#include "roll/pointer/SaveAsPatternPanel.h"

#include "roll/PianoRollEditor.h"
#include "roll/paint/RollFonts.h"

namespace quirkstave
{

namespace
{
constexpr float panelWidth = 320.0f, panelHeight = 370.0f, margin = 20.0f;
constexpr float chipHeight = 18.0f, chipGap = 6.0f;

// Shared by the layout, which measures chip widths with it, and the painter. A different font in
// either would make the text miss its chip.
juce::Font chipFont ()
{
    return RollFonts::installed (1.0f).get (RollFonts::ui, 9.0f);
}
} // namespace

SaveAsPatternPanel::~SaveAsPatternPanel ()
{
    *alive = false;
}

// Looked up on each call, so the chips, the default name and the save all use the same library:
// the one set on the panel, or the shared one when none is set.
StampLibrary& SaveAsPatternPanel::lib () const
{
    return library != nullptr ? *library : stampLibrary ();
}

bool SaveAsPatternPanel::isOpen () const noexcept
{
    return roll.panels.saveAsPatternOpen;
}

// Computed afresh from the roll's bounds and the library's tags, so no rectangle is cached. The
// tag chips hold one entry more than the chip tags: the last is the "+ Add" chip, and press and
// paint recognise it by that index.
SaveAsPatternPanel::Layout SaveAsPatternPanel::layout () const
{
    Layout l;
    const auto bounds = roll.getLocalBounds ().toFloat ();
    l.panel = juce::Rectangle<float> (panelWidth, panelHeight).withCentre (bounds.getCentre ());
    const float left = l.panel.getX () + margin, right = l.panel.getRight () - margin;
    l.nameField = {left, l.panel.getY () + 128.0f, panelWidth - 2.0f * margin, 24.0f};

    const auto font = chipFont ();
    float x = left, y = l.nameField.getY () + 48.0f;
    const auto place = [&] (const juce::String& text)
    {
        const float w = font.getStringWidthFloat (text) + 12.0f;
        // Wraps to a new row when the chip would pass the right margin. The row is 280 wide, so
        // with chips of 100 the third would span 212 to 312 and drops 24 lower. The first test
        // keeps a chip wider than the row from wrapping off an empty one.
        if (x > left && x + w > right)
            x = left, y += chipHeight + chipGap;
        l.tagChips.push_back ({x, y, w, chipHeight});
        x += w + chipGap;
    };
    for (const auto& tag : lib ().tagList)
    {
        place (tag);
        l.chipTags.add (tag);
    }
    // Must stay after the loop: it adds a rectangle without a tag, which keeps the indices of the
    // other chips equal to their tags' indices.
    place ("+ Add");

    // Two equal buttons with a gap of 8 fill the width between the margins: (280 - 8) / 2 = 136
    // each.
    const float buttonWidth = (panelWidth - 2.0f * margin - 8.0f) / 2.0f;
    const float buttonY = l.panel.getBottom () - margin - 30.0f;
    l.cancel = {left, buttonY, buttonWidth, 30.0f};
    l.save = {left + buttonWidth + 8.0f, buttonY, buttonWidth, 30.0f};
    return l;
}

// Returns false with nothing changed when no note is selected. Otherwise the pattern is rebuilt
// from the notes, which drops any name and tags left from an earlier opening.
bool SaveAsPatternPanel::open ()
{
    std::vector<NoteData> selected;
    for (const auto& note : roll.rollView.notes)
        if (roll.rollView.isNoteSelected (note.id))
            selected.push_back (note);
    if (selected.empty ())
        return false;
    pattern = Stamp::fromNotes (selected);
    roll.panels.saveAsPatternOpen = true;

    nameField = std::make_unique<juce::TextEditor> ("Name");
    nameField->setTextToShowWhenEmpty ("Pattern " + juce::String (lib ().size () + 1), juce::Colours::grey);
    nameField->setBounds (layout ().nameField.toNearestInt ());
    roll.addAndMakeVisible (*nameField);
    // JUCE expects a component to be on screen when it takes the keyboard focus, so a roll that
    // isn't showing skips this.
    if (roll.isShowing ())
        nameField->grabKeyboardFocus ();
    roll.repaint ();
    return true;
}

// Destroying the editor also removes it from the roll's children. The typed name goes with it, so
// a caller that needs the text must read it first, as save does.
void SaveAsPatternPanel::close ()
{
    roll.panels.saveAsPatternOpen = false;
    nameField.reset ();
    roll.repaint ();
}

// While the panel is open every press is consumed, so none reaches the notes beneath it. A press
// outside the panel closes it without saving, just as Cancel does.
bool SaveAsPatternPanel::press (juce::Point<float> p)
{
    if (! isOpen ())
        return false;
    const auto l = layout ();
    if (! l.panel.contains (p))
    {
        close ();
        return true;
    }
    for (int i = 0; i < (int) l.tagChips.size (); ++i)
        if (l.tagChips[(size_t) i].contains (p))
        {
            // One past the last tag is the "+ Add" chip. With three tags, indices 0 to 2 toggle a
            // tag and index 3 asks for a new one.
            if (i == l.chipTags.size ())
            {
                askForTag ();
            }
            else
            {
                const auto& tag = l.chipTags[i];
                // Ignores case, as the painter's highlight does, so a chip that shows as on is
                // switched off by this press.
                if (pattern.tags.contains (tag, true))
                    pattern.tags.removeString (tag, true);
                else
                    pattern.tags.add (tag);
            }
            roll.repaint ();
            return true;
        }
    if (l.cancel.contains (p))
        close ();
    else if (l.save.contains (p))
        save ();
    else if (nameField != nullptr && roll.isShowing ())
        nameField->grabKeyboardFocus ();
    return true;
}

// Gets the tag text asynchronously, from the override when one is set, else from a dialog. Both
// receive the same add function, which trims the text and ignores an empty tag or one the pattern
// already has in another case.
void SaveAsPatternPanel::askForTag ()
{
    // The answer can arrive after the panel is gone. The weak pointer lets add find that out
    // before it touches any member.
    std::weak_ptr<bool> living = alive;
    auto add = [this, living] (const juce::String& text)
    {
        if (living.expired ())
            return;
        if (const auto tag = text.trim (); tag.isNotEmpty () && ! pattern.tags.contains (tag, true))
            pattern.tags.add (tag);
        roll.repaint ();
    };
    if (tagPromptOverride)
        return tagPromptOverride (add);

    auto* window = new juce::AlertWindow ("Add Tag", "A word to find this pattern by in the browser.",
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("tag", {}, "Tag");
    window->addButton ("Add", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Returns at once; the callback runs when the dialog is dismissed. The last argument has JUCE
    // delete the window after that callback, so reading its text there is valid and nothing here
    // deletes it.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [window, add] (int result)
                                 {
                                     if (result == 1)
                                         add (window->getTextEditorContents ("tag"));
                                 }),
                             true);
}

// An empty or blank name becomes a numbered one: with 4 stamps in the library it is "Pattern 5",
// the same rule as the placeholder set on opening.
void SaveAsPatternPanel::save ()
{
    auto& target = lib ();
    auto name = nameField != nullptr ? nameField->getText ().trim () : juce::String ();
    if (name.isEmpty ())
        name = "Pattern " + juce::String (target.size () + 1);
    pattern.name = name;
    if (const auto saved = target.saveStamp (pattern); saved.failed ())
    {
        // The panel stays so that nothing typed is lost.
        roll.showToast (saved.getErrorMessage (), 4000);
        return;
    }
    if (roll.getTool () == 5)
    {
        patternsViewShown = true;
        // Taken after the save, so the size already reflects it: with 7 stamps now in the library,
        // index 6 is selected.
        selectedPatternIndex = target.size () - 1;
    }
    close ();
}

void SaveAsPatternPanel::paint (juce::Graphics& g) const
{
    if (! isOpen ())
        return;
    const auto l = layout ();
    const auto fonts = RollFonts::installed (1.0f);
    g.setColour (juce::Colour (0xf01c1f26));
    g.fillRoundedRectangle (l.panel, 8.0f);
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.drawRoundedRectangle (l.panel.reduced (0.5f), 8.0f, 1.0f);

    const float left = l.panel.getX () + margin, width = panelWidth - 2.0f * margin;
    g.setColour (juce::Colours::white);
    g.setFont (fonts.get (RollFonts::appBold, 15.0f));
    g.drawText ("Save as Pattern", juce::Rectangle<float> (left, l.panel.getY () + 18.0f, width, 22.0f),
                juce::Justification::centredLeft);
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (fonts.get (RollFonts::app, 11.0f));
    const auto summary = juce::String (pattern.noteCount) + (pattern.noteCount == 1 ? " note, " : " notes, ")
                         + juce::String (pattern.totalBeats, 2) + " beats";
    g.drawText (summary, juce::Rectangle<float> (left, l.panel.getY () + 50.0f, width, 18.0f),
                juce::Justification::centredLeft);
    g.drawText ("Name", juce::Rectangle<float> (left, l.nameField.getY () - 20.0f, width, 16.0f),
                juce::Justification::centredLeft);
    g.drawText ("Tags", juce::Rectangle<float> (left, l.nameField.getY () + 28.0f, width, 16.0f),
                juce::Justification::centredLeft);

    g.setFont (chipFont ());
    for (size_t i = 0; i < l.tagChips.size (); ++i)
    {
        // The same index rule as in press. The "+ Add" chip has no tag behind it, so it must be
        // told apart before the tag list is read, and it is drawn as off.
        const bool add = (int) i == l.chipTags.size ();
        const auto text = add ? juce::String ("+ Add") : l.chipTags[(int) i];
        const bool on = ! add && pattern.tags.contains (text, true);
        g.setColour (on ? juce::Colour (0xff4a8cff) : juce::Colours::white.withAlpha (0.12f));
        g.fillRoundedRectangle (l.tagChips[i], 9.0f);
        g.setColour (juce::Colours::white.withAlpha (on ? 1.0f : 0.8f));
        g.drawText (text, l.tagChips[i], juce::Justification::centred);
    }

    g.setFont (fonts.get (RollFonts::appBold, 12.0f));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRoundedRectangle (l.cancel, 5.0f);
    g.setColour (juce::Colour (0xff4a8cff));
    g.fillRoundedRectangle (l.save, 5.0f);
    g.setColour (juce::Colours::white);
    g.drawText ("Cancel", l.cancel, juce::Justification::centred);
    g.drawText ("Save", l.save, juce::Justification::centred);
}

} // namespace quirkstave
