/*
 * Draws the page that asks the user about an extension before it is turned on, and builds a
 * plain-text request for a review of its code. The panel works from its own const copy of the
 * extension's info: paint lays the page out from top to bottom by carrying one y position down it,
 * while resized pins the three buttons to the bottom edge. Clicks only go out through the
 * callbacks, so turning the extension on is the owner's work. buildReviewPrompt stands apart from
 * the panel and reads the listed files from disk at the moment it is called.
 */
#include "gui/extensions/library/ReviewExtensionPanel.h"

#include "appearance/Theme.h"
#include "gui/extensions/library/AboutExtensionsPanel.h"
#include "gui/kit/UiFonts.h"
#include "settings/RegularFile.h"

namespace quirkstave
{

namespace
{
// The layout wraps only between words, and a path is one word: one wider than the line breaks
// after its last "/" that fits (anywhere when none does), so the whole path stays on the page.
juce::String breakOverlongWords (const juce::String& text, const juce::Font& font, float width)
{
    juce::String out;
    auto rest = text;
    while (rest.isNotEmpty ())
    {
        const int space = rest.indexOfAnyOf (" \t\n");
        const auto word = space < 0 ? rest : rest.substring (0, space);
        rest = space < 0 ? juce::String () : rest.substring (space);
        // The gap is copied as it stands, so line breaks already in the text survive. Each turn
        // takes a word or a gap off rest, which ends the loop even when the text starts with a
        // space and the first word is empty.
        const int gap = rest.length () - rest.trimStart ().length ();
        auto piece = word;
        while (piece.length () > 1 && font.getStringWidthFloat (piece) > width)
        {
            // At least one character is taken per line, so a width too small for any character
            // still ends the loop.
            int fits = 1;
            while (fits < piece.length () && font.getStringWidthFloat (piece.substring (0, fits + 1)) <= width)
                ++fits;
            // With "/home/user/ext" and room for 8 characters, "/home/us" fits, its last slash is
            // at index 5, and the line becomes "/home/". A slash at index 0 does not count, as it
            // would leave "/" alone on a line.
            const int slash = piece.substring (0, fits).lastIndexOfChar ('/');
            const int cut = slash > 0 ? slash + 1 : fits;
            out << piece.substring (0, cut) << "\n";
            piece = piece.substring (cut);
        }
        out << piece << rest.substring (0, gap);
        rest = rest.substring (gap);
    }
    return out;
}
} // namespace

ReviewExtensionPanel::ReviewExtensionPanel (const Info& reviewed) : info (reviewed)
{
    showFilesButton.setGlowColour (juce::Colour (0xff64748b));
    notNowButton.setGlowColour (juce::Colour (0xff64748b));
    turnOnButton.setPrimary (true);
    turnOnButton.setGlowColour (Theme::get ().accent ());
    // The callbacks are looked up at the click, not here, so the owner can set them after
    // construction. Calling an empty std::function throws, hence the test in each handler.
    showFilesButton.onClick = [this]
    {
        if (onShowFiles)
            onShowFiles ();
    };
    notNowButton.onClick = [this]
    {
        if (onNotNow)
            onNotNow ();
    };
    turnOnButton.onClick = [this]
    {
        if (onTurnOn)
            onTurnOn ();
    };
    addAndMakeVisible (showFilesButton);
    addAndMakeVisible (notNowButton);
    addAndMakeVisible (turnOnButton);
}

ReviewExtensionPanel::~ReviewExtensionPanel () = default;

void ReviewExtensionPanel::resized ()
{
    const int w = getWidth (), y = getHeight () - 48;
    // The 52 px are two side margins of 18 and two gaps of 8. The first two buttons take 30% and
    // 28% of what is left, and Turn On takes the remainder, so rounding never moves its right
    // edge. At w = 452 the widths are 120, 112 and 168, and the last button ends at 434.
    const int c = (w * 30 - 1560) / 100, d = (w * 28 - 1456) / 100;
    showFilesButton.setBounds (18, y, c, 30);
    notNowButton.setBounds (c + 26, y, d, 30);
    turnOnButton.setBounds (c + d + 34, y, w - d - c - 52, 30);
}

juce::String ReviewExtensionPanel::filesLine (const Info& i)
{
    const int count = i.files.size ();
    juce::String line;
    // Whole KB, rounded down but never below 1: 2047 bytes and 0 bytes both read "1 KB".
    line << count << (count == 1 ? " file, " : " files, ") << juce::jmax ((juce::uint64) 1, i.totalBytes / 1024)
         << " KB: ";
    juce::StringArray shown;
    for (int k = 0; k < std::min (count, 6); ++k)
        shown.add (i.files[k]);
    line << shown.joinIntoString (", ");
    // Eight files show six paths and " and 2 more".
    if (count > 6)
        line << " and " << (count - 6) << " more";
    return line;
}

void ReviewExtensionPanel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth ();
    const auto accent = Theme::get ().accent ();
    g.setColour (juce::Colour (0xf70a0e16));
    g.fillRect (getLocalBounds ());
    g.setColour (juce::Colour (0xff334155));
    g.drawRect (getLocalBounds (), 1);

    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (appBoldFont (15.0f));
    g.drawFittedText ("Review: " + info.name + (info.version.isNotEmpty () ? "  " + info.version : juce::String ()), 18,
                      12, getWidth () - 36, 22, juce::Justification::centredLeft, 1, 0.8f);
    g.setColour (juce::Colour (0xffd4a72c));
    g.setFont (appFont (10.5f));
    // The middle dot is written as UTF-8 bytes, so the literal has to go through CharPointer_UTF8;
    // a juce::String made straight from a char pointer expects plain ASCII.
    g.drawText (juce::String (juce::CharPointer_UTF8 (info.changedSinceTrusted
                                                          ? "CHANGED SINCE YOU TURNED IT ON  \xc2\xb7  NOT RUNNING"
                                                          : "NEW EXTENSION  \xc2\xb7  NOT RUNNING")),
                18, 34, getWidth () - 36, 16, juce::Justification::centredLeft, true);

    float y = 60.0f;
    // Draws at the current y and returns the y below the text. It does not move y itself, so each
    // caller has to assign the result and add its own spacing.
    auto paragraph = [&] (const juce::String& text, const juce::Font& font, juce::Colour colour)
    {
        juce::AttributedString attributed;
        attributed.append (text, font, colour);
        return y + drawPageParagraph (g, attributed, 18.0f, y, w - 36.0f);
    };
    if (info.description.isNotEmpty ())
    {
        const auto text = info.description.length () <= 300 ? info.description
                                                            : info.description.substring (0, 300).trimEnd () + "...";
        y = paragraph (text, appFont (11.5f), juce::Colour (0xffcbd5e1)) + 6.0f;
    }
    // Wrapped whole: the files and the folder are what the page is there to show.
    const auto small = appFont (10.5f);
    y = paragraph (breakOverlongWords (filesLine (info), small, w - 36.0f), small, juce::Colour (0xff64748b)) + 2.0f;
    y = paragraph (breakOverlongWords (info.folder, small, w - 36.0f), small, juce::Colour (0xff64748b)) + 14.0f;

    // Two equal columns with 20 px between them inside the 18 px margins. At w = 452 each is 198
    // wide, and the right one starts at cw + 38 = 236.
    const float cw = (w - 36.0f - 20.0f) / 2.0f;
    const float left =
        drawPageColumn (g, 18.0f, y, cw, "AN EXTENSION CAN", accent,
                        {"Read and change the notes in the open pattern - every change can be undone",
                         "When you apply it: change the tempo, key or loop, add patterns, name rows, copy text",
                         "Save a file where you choose it", "Keep its own small settings"},
                        6.0f);
    const float right =
        drawPageColumn (g, cw + 38.0f, y, cw, "IT CAN'T", juce::Colour (0xff64748b),
                        {"Open your files, folders or other apps", "Use the internet",
                         "Run in the background or while you play", "Show anything outside its own panel"},
                        6.0f);
    // The columns can wrap to different heights, so the page goes on below the taller one.
    y = std::max (left, right) + 10.0f;
    // The one permission this page spells out; the two columns above are the same for every
    // extension.
    if (info.permissions.contains ("clipboard"))
    {
        g.setColour (juce::Colour (0xfff59e0b));
        g.setFont (appBoldFont (10.5f));
        g.drawText ("THIS ONE ALSO ASKS TO", juce::Rectangle<float> (18.0f, y, w - 36.0f, 14.0f),
                    juce::Justification::centredLeft, true);
        y += 18.0f;
        y = paragraph (
                "Read what you copied (the clipboard) - only when you press one of its buttons, run it, or Apply",
                appFont (11.0f), juce::Colour (0xfffcd34d))
            + 12.0f;
    }
    juce::AttributedString warning;
    warning.setWordWrap (juce::AttributedString::byWord);
    warning.append ("Only turn on extensions from people you trust. ", appBoldFont (11.0f), juce::Colour (0xffe2e8f0));
    warning.append ("Read its code first (Show Files) before you turn it on. Quirkstave never asks for passwords, "
                    "licence keys or payment inside an extension.",
                    appFont (11.0f), juce::Colour (0xffcbd5e1));
    juce::TextLayout layout;
    // The text is laid out before the box is drawn because the box takes its height from it: 10 px
    // above and 10 below. The width leaves 12 px on the left, clear of the 3 px bar, and 8 on the
    // right.
    layout.createLayout (warning, w - 56.0f);
    const float h = layout.getHeight ();
    warningBounds = {18.0f, y, w - 36.0f, h + 20.0f};
    g.setColour (juce::Colour (0x1ad4a72c));
    g.fillRect (warningBounds);
    g.setColour (juce::Colour (0xffd4a72c));
    g.fillRect (18.0f, y, 3.0f, h + 20.0f);
    layout.draw (g, {30.0f, y + 10.0f, w - 56.0f, h});
}

// The file list comes from info, but sizes and contents are read now. Each listed path gets its
// own heading, also when its content is left out, so the reader can see that something was there.
juce::String buildReviewPrompt (const ReviewExtensionPanel::Info& info)
{
    juce::String prompt =
        "Please review this Quirkstave extension before I turn it on. Look for mistakes, anything that could damage "
        "or lose my notes, anything misleading (labels that ask for passwords, keys or payment), deliberately "
        "confusing or hidden code, and anything that tries to get outside the extension sandbox. Say plainly "
        "whether it looks safe to turn on.\n\n";
    prompt << "Extension: " << info.name << " (" << info.id << ") " << info.version << "\n";
    for (const auto& path : info.files)
    {
        const auto file = juce::File (info.folder).getChildFile (path);
        const auto size = std::max ((juce::int64) 0, file.getSize ());
        prompt << "\n===== " << path << " =====\n";
        // The extension alone decides what counts as text; other files are named with their size
        // only.
        if (file.hasFileExtension (".js;.json;.md;.txt;.ts"))
        {
            juce::String text;
            // The limit is 512 KB per file, with no limit on the whole prompt. The same number
            // goes to loadRegularText as its own limit.
            if (size > 524288)
                prompt << "(" << size / 1024 << " KB - too large to include)\n";
            else if (loadRegularText (file, 524288, text))
                prompt << text << "\n";
            else
                prompt << "(not readable as a file)\n";
        }
        else
            prompt << "(" << size << " bytes, not text)\n";
    }
    return prompt;
}

} // namespace quirkstave
