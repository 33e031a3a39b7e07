/*
 * Shows a page that explains extensions and lets the user copy a plain-text guide or open the
 * Extensions folder. The text is laid out from the top, each block starting where the measured
 * height of the last one ends, while the divider, footer and buttons are placed from the bottom
 * edge. Copying sets a flag that the next paint reads to change the footer. The Close button and
 * Escape both end in onClose, so what closing does is up to whoever sets it.
 */
#include "gui/extensions/library/AboutExtensionsPanel.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"

namespace quirkstave
{

juce::String buildDeveloperGuide (const juce::String& appVersion)
{
    juce::String guide;
    guide << "Quirkstave Extensions - developer guide (API level " << extensionApiLevel << ", Quirkstave " << appVersion
          << ")\n"
          << "Everything needed to write an extension: what it is and the rules (Guide), the complete API (qvz.d.ts),\n"
          << "and two working example tools (velocity-shape; step-grid, which draws its own canvas - API level 2).\n"
          << "An extension is a folder in the Extensions folder holding\n"
          << "manifest.json and main.js; Quirkstave reloads it when a file in it is saved.\n";
    // Each text follows under its own ===== line, in the order the list gives. AGENTS.md is headed
    // Guide because the introduction above refers to it by that word; the others keep their names.
    for (const auto& [name, text] : builtInExtensionTexts ())
        guide << "\n===== " << (name == "AGENTS.md" ? juce::String ("Guide") : name) << " =====\n" << text;
    return guide;
}

// Measures and draws in one go, so a caller can add the returned height to its y to place what
// comes next. It works on a copy because the word wrap has to be set and the caller's text is
// const.
float drawPageParagraph (juce::Graphics& g, const juce::AttributedString& text, float x, float y, float width)
{
    juce::AttributedString wrapped (text);
    wrapped.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    // A panel narrower than its margins would give a zero or negative width; the layout gets at
    // least 1.
    layout.createLayout (wrapped, std::max (width, 1.0f));
    layout.draw (g, {x, y, width, layout.getHeight ()});
    return layout.getHeight ();
}

// The items start 20 px below y, and each moves the next down by its wrapped height plus itemGap.
// With y 100, a gap of 7 and two items 14 px high, the tops are 120 and 141 and the result is 162,
// so the gap after the last item is included. An empty list returns y + 20.
float drawPageColumn (juce::Graphics& g, float x, float y, float width, const juce::String& heading,
                      juce::Colour headingColour, const juce::StringArray& items, float itemGap)
{
    g.setColour (headingColour);
    g.setFont (appBoldFont (10.5f));
    g.drawText (heading, juce::Rectangle<float> (x, y, width, 14.0f), juce::Justification::centredLeft, true);
    float top = y + 20.0f;
    for (const auto& item : items)
    {
        g.setColour (headingColour);
        g.fillRect (x, top + 5.0f, 4.0f, 4.0f);
        juce::AttributedString text;
        text.append (item, appFont (11.0f), juce::Colour (0xff94a3b8));
        top += drawPageParagraph (g, text, x + 12.0f, top, width - 12.0f) + itemGap;
    }
    return top;
}

AboutExtensionsPanel::AboutExtensionsPanel (juce::String appVersion) : version (std::move (appVersion))
{
    // Without keyboard focus the panel would not receive the Escape that keyPressed handles.
    setWantsKeyboardFocus (true);
    runProgram = runOutsideProgram;
    copyButton.setPrimary (true);
    copyButton.setGlowColour (Theme::get ().accent ());
    folderButton.setGlowColour (juce::Colour (0xff64748b));
    closeButton.setGlowColour (juce::Colour (0xff64748b));
    copyButton.onClick = [this] { copyDeveloperGuide (); };
    folderButton.onClick = [this] { revealExtensionsFolder (); };
    // onClose is looked up at the click, so it can be set after construction, and a panel without
    // one ignores the button.
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose ();
    };
    addAndMakeVisible (copyButton);
    addAndMakeVisible (folderButton);
    addAndMakeVisible (closeButton);
}

AboutExtensionsPanel::~AboutExtensionsPanel () = default;

void AboutExtensionsPanel::copyDeveloperGuide ()
{
    juce::SystemClipboard::copyTextToClipboard (buildDeveloperGuide (version));
    // Nothing sets this back, so the footer keeps its copied message for as long as the panel
    // exists.
    guideCopied = true;
    repaint ();
}

void AboutExtensionsPanel::revealExtensionsFolder ()
{
    const auto folder = checkedChild (documentsDataFolder (), "Extensions");
    // Made before it is shown, so that a first visit has a folder to open; an existing folder is
    // left as it is.
    folder.createDirectory ();
    revealInFileManager (folder, runProgram, folder);
}

// Three buttons share the width left after 52 px of margins and gaps, the first being wider for
// its longer label. At a width of 600, b is 182: the buttons span 18 to 230, 238 to 405 and 415 to
// 582. The last is placed from the right edge, so the remainder of the integer division falls into
// the gap before it.
void AboutExtensionsPanel::resized ()
{
    const int w = getWidth (), y = getHeight () - 48, b = (w - 52) / 3;
    copyButton.setBounds (18, y, b + 30, 30);
    folderButton.setBounds (b + 56, y, b - 15, 30);
    closeButton.setBounds (w - b - 3, y, b - 15, 30);
}

void AboutExtensionsPanel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth (), h = (float) getHeight ();
    const auto accent = Theme::get ().accent ();
    g.setColour (juce::Colour (0xf70a0e16));
    g.fillRect (getLocalBounds ());
    g.setColour (juce::Colour (0xff334155));
    g.drawRect (getLocalBounds (), 1);
    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (appBoldFont (15.0f));
    g.drawText ("About Extensions", juce::Rectangle<float> (18.0f, 12.0f, w - 36.0f, 22.0f),
                juce::Justification::centredLeft, true);
    g.setColour (accent);
    g.setFont (appFont (10.5f));
    // The literal holds bytes outside ASCII, so it has to be passed as UTF-8 explicitly; a plain
    // String constructor expects ASCII.
    g.drawText (juce::String (juce::CharPointer_UTF8 ("ADD-ON TOOLS  \xc2\xb7  API LEVEL "))
                    + juce::String (extensionApiLevel),
                juce::Rectangle<float> (18.0f, 34.0f, w - 36.0f, 16.0f), juce::Justification::centredLeft, true);
    float y = 60.0f;
    juce::AttributedString intro;
    intro.append (
        "Small tools anyone can write in JavaScript that add to Quirkstave's menus. If you can say what should "
        "happen to your notes as a rule, an extension can probably do it.",
        appFont (11.5f), juce::Colour (0xffcbd5e1));
    y += drawPageParagraph (g, intro, 18.0f, y, w - 36.0f) + 14.0f;
    // Two equal columns between 18 px margins with 20 px between them: a width of 600 gives 272
    // each, and the second starts at 272 + 38 = 310. Both start at the same y.
    const float cw = (w - 36.0f - 20.0f) / 2.0f;
    drawPageColumn (
        g, 18.0f, y, cw, "WHAT'S POSSIBLE", accent,
        {"Change notes: velocity, timing, length, pitch, fine tuning", "Draw curves: pitch bends, Pressure, Slide, Pan",
         "Make new notes from rules: patterns, chords, arps, variations",
         "A panel of sliders and switches with a live preview - Apply or Cancel",
         "Turn a file you pick into notes (text, JSON...)", "Save notes out in another format, for a device or app"},
        7.0f);
    drawPageColumn (g, cw + 38.0f, y, cw, "NOT POSSIBLE", juce::Colour (0xff64748b),
                    {"Make sound or process audio", "Run by itself in the background or react live while you play",
                     "Open your files or the internet on its own - only a file you pick",
                     "Change Quirkstave's own screens, settings or other apps"},
                    7.0f);
    // The bottom block is tied to resized: the footer starts at h - 94 and the buttons at h - 48,
    // leaving 46 px for the footer's lines. Moving one means moving the other.
    g.setColour (juce::Colour (0xff1e293b));
    g.fillRect (18.0f, h - 104.0f, w - 36.0f, 1.0f);
    juce::AttributedString footer;
    if (guideCopied)
        footer.append ("Copied: the full technical guide - rules, every API call and a working example. Paste it "
                       "wherever you write the code.",
                       appFont (10.5f), accent);
    else
        footer.append ("To build one: put its folder in the Extensions folder, then Reload Extensions. Copy Developer "
                       "Guide copies the full technical reference as plain text.",
                       appFont (10.5f), juce::Colour (0xff64748b));
    drawPageParagraph (g, footer, 18.0f, h - 94.0f, w - 36.0f);
    g.setColour (juce::Colour (0x40ffffff));
    // Six dots, three across and two down, ending 20 px from the right edge in the strip by which
    // the page is dragged.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            g.fillEllipse (w - 44.0f + 10.0f * (float) i, 16.0f + 8.0f * (float) j, 4.0f, 4.0f);
}

// This and the next three handlers only pass the mouse on to titleDrag, which carries the drag
// from press to release.
void AboutExtensionsPanel::mouseMove (const juce::MouseEvent& e)
{
    titleDrag.move (*this, e);
}

void AboutExtensionsPanel::mouseDown (const juce::MouseEvent& e)
{
    titleDrag.down (*this, e);
}

void AboutExtensionsPanel::mouseDrag (const juce::MouseEvent& e)
{
    titleDrag.drag (*this, e);
}

void AboutExtensionsPanel::mouseUp (const juce::MouseEvent&)
{
    titleDrag.up ();
}

// Escape counts as handled even when onClose is empty, so it does not travel on to a parent
// component; other keys return false and do.
bool AboutExtensionsPanel::keyPressed (const juce::KeyPress& key)
{
    if (isPlainEscape (key))
    {
        if (onClose)
            onClose ();
        return true;
    }
    return false;
}

} // namespace quirkstave
