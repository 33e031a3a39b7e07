/*
 * Draws a render's progress while it runs and, for a finished one, a card whose file can be
 * dragged out, saved elsewhere or shown in its folder. The progress view polls a shared atomic on
 * a timer, so whoever writes the value needs no call into the interface. On the card, painting,
 * hovering and clicking use the same bounds functions, and mouse moves store the hover state that
 * the next paint reads. A press in the drag area followed by enough movement makes a copy on disk
 * and hands it to the drag. Two free functions word the format summary and settle the extension of
 * a chosen name.
 */
#include "gui/editor/AudioExportCard.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"

#include <cmath>

namespace quirkstave
{

// Keeps a reference to the atomic, not its value, so the atomic must outlive this component. The
// scan flag only picks the caption.
ExportProgressComp::ExportProgressComp (const std::atomic<float>& p, bool scan) : progress (p), forScan (scan)
{
    setSize (360, 62);
    startTimer (66);
}

void ExportProgressComp::paint (juce::Graphics& g)
{
    // Loaded once per paint so that the percentage and the bar show the same value; the clamp
    // keeps the bar inside its track.
    const float p = juce::jlimit (0.0f, 1.0f, progress.load ());
    const float w = (float) getWidth ();
    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (appBoldFont (12.5f));
    g.drawText (juce::String (forScan ? "Rendering for Scan - " : "Rendering offline - ")
                    + juce::String (juce::roundToInt (p * 100.0f)) + "%",
                juce::Rectangle<float> (10.0f, 2.0f, w - 20.0f, 16.0f), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff0b1322));
    g.fillRoundedRectangle (10.0f, 24.0f, w - 20.0f, 13.0f, 6.5f);
    g.setColour (juce::Colour (0xff22c55e));
    // The fill is never narrower than its height of 13, which keeps both ends fully round. At the
    // initial width of 360 the track is 340 wide: progress 0.5 fills 170, while 0.02 would give
    // 6.8 and is drawn as 13.
    g.fillRoundedRectangle (10.0f, 24.0f, juce::jmax (13.0f, (w - 20.0f) * p), 13.0f, 6.5f);
    g.setColour (juce::Colour (0xff64748b));
    g.setFont (appFont (10.0f));
    g.drawText ("Faster than realtime when the synth allows it.",
                juce::Rectangle<float> (10.0f, 44.0f, w - 20.0f, 14.0f), juce::Justification::centredLeft, false);
}

AudioExportResultComp::AudioExportResultComp (juce::File f, juce::String duration, juce::String size, juce::String desc,
                                              juce::String info)
    : file (std::move (f)), durationText (std::move (duration)), sizeText (std::move (size)),
      description (std::move (desc)), infoLine (std::move (info))
{
    setSize (380, 190);
    // The false argument tells the receiving program that it may not move the file, so the file
    // stays where it is after a drop.
    startFileDrag = [this] (const juce::File& what)
    { juce::DragAndDropContainer::performExternalDragDropOfFiles ({what.getFullPathName ()}, false, this); };
    runProgram = runOutsideProgram;
}

namespace
{
void drawCardButton (juce::Graphics& g, juce::Rectangle<float> b, const juce::String& label, bool highlighted)
{
    // The skin's button tones where it has them, so a custom skin reaches these buttons too.
    const auto& theme = Theme::get ();
    // Inset by half a pixel on each side so that the 0.9 wide outline stays within the button's
    // bounds; the lower limit of zero guards against negative sizes when the card is very small.
    const auto shape =
        makeRoundedRectPath ({b.getX () + 0.5f, b.getY () + 0.5f, juce::jmax (0.0f, b.getWidth () - 1.0f),
                              juce::jmax (0.0f, b.getHeight () - 1.0f)},
                             4.0f, 6.0f);
    g.setGradientFill (juce::ColourGradient (theme.buttonColour (juce::Colour (0xff0a0e18), highlighted), 0.0f,
                                             b.getY (), theme.buttonBorderColour (juce::Colour (0xff050810)), 0.0f,
                                             b.getBottom (), false));
    g.fillPath (shape);
    g.setColour (theme.buttonOverlayColour (juce::Colour (0x15ffffff)));
    g.fillRect (b.getX () + 6.0f, b.getY () + 0.5f, b.getWidth () - 12.0f, 1.0f);
    g.setColour (highlighted ? theme.accent ().withAlpha ((juce::uint8) 204)
                             : theme.buttonHoverColour (juce::Colour (0xff475569)));
    g.strokePath (shape, juce::PathStrokeType (0.9f));
    g.setColour (highlighted ? juce::Colours::white : juce::Colour (0xffe2e8f0));
    g.setFont (makeUiFont (11.0f));
    g.drawText (label, b, juce::Justification::centred, true);
}
} // namespace

void AudioExportResultComp::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const float w = (float) getWidth ();
    g.setColour (theme.playColour ());
    g.fillEllipse (2.0f, 6.0f, 8.0f, 8.0f);
    g.setColour (juce::Colour (0xffcbd5e1));
    g.setFont (appFont (11.0f));
    const juce::String dot = juce::String ("  ") + juce::String::charToString ((juce::juce_wchar) 0x00b7) + "  ";
    g.drawText (durationText + dot + sizeText + dot + description,
                juce::Rectangle<float> (16.0f, 0.0f, w - 16.0f, 20.0f), juce::Justification::centredLeft, true);

    const auto accent = theme.accent ();
    // The gradient runs from 26 to 118, the top and bottom of dragAreaBounds (26 + 92). These
    // numbers, and those of the outline and icon below, are written out, so they must change
    // together with that function.
    juce::ColourGradient fill (dragAreaHover ? accent.withAlpha (0.14f) : juce::Colour (0xe0101820), 0.0f, 26.0f,
                               dragAreaHover ? accent.withAlpha (0.06f) : juce::Colour (0xf0060a12), 0.0f, 118.0f,
                               false);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (dragAreaBounds ().toFloat (), 6.0f);
    g.setColour (dragAreaHover ? accent : juce::Colour (0xff334155));
    g.drawRoundedRectangle (0.5f, 26.5f, juce::jmax (w - 1.0f, 0.0f), 91.0f, 6.0f, dragAreaHover ? 1.4f : 1.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (6.0f, 26.0f, w - 12.0f, 1.0f);

    const float cx = w / 2.0f;
    juce::Path icon;
    // Three separate strokes: the arrow's shaft, its head, and the line beneath it.
    icon.startNewSubPath (cx, 58.0f);
    icon.lineTo (cx, 40.0f);
    icon.startNewSubPath (cx - 7.0f, 47.0f);
    icon.lineTo (cx, 40.0f);
    icon.lineTo (cx + 7.0f, 47.0f);
    icon.startNewSubPath (cx - 12.0f, 62.0f);
    icon.lineTo (cx + 12.0f, 62.0f);
    g.setColour (dragAreaHover ? accent : juce::Colour (0xff94a3b8));
    g.strokePath (icon, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (dragAreaHover ? juce::Colours::white : juce::Colour (0xffe2e8f0));
    g.setFont (appBoldFont (13.0f));
    g.drawText ("Drag to DAW", juce::Rectangle<float> (0.0f, 70.0f, w, 18.0f), juce::Justification::centred, false);
    g.setColour (juce::Colour (0xff64748b));
    g.setFont (appFont (10.0f));
    g.drawText ("Drop it on your DAW's arrangement or sample browser", juce::Rectangle<float> (0.0f, 90.0f, w, 14.0f),
                juce::Justification::centred, false);
    g.setFont (appFont (9.5f));
    g.drawText (infoLine, juce::Rectangle<float> (0.0f, 126.0f, w, 14.0f), juce::Justification::centredLeft, true);

    drawCardButton (g, saveAsButtonBounds ().toFloat (), "SAVE AS...", buttonHover == 1);
    drawCardButton (g, showInFolderButtonBounds ().toFloat (), "SHOW IN FOLDER", buttonHover == 2);
}

void AudioExportResultComp::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ();
    const bool overDrag = dragAreaBounds ().contains (p);
    // 0 is no button, 1 SAVE AS and 2 SHOW IN FOLDER; paint compares against the same numbers.
    const int overButton = saveAsButtonBounds ().contains (p) ? 1 : showInFolderButtonBounds ().contains (p) ? 2 : 0;
    // Mouse moves arrive in quick succession, so the cursor and the repaint are touched only when
    // the hovered part changes.
    if (overDrag == dragAreaHover && overButton == buttonHover)
        return;
    dragAreaHover = overDrag;
    buttonHover = overButton;
    setMouseCursor (overButton != 0 ? juce::MouseCursor::PointingHandCursor
                    : overDrag      ? juce::MouseCursor::DraggingHandCursor
                                    : juce::MouseCursor::NormalCursor);
    repaint ();
}

void AudioExportResultComp::mouseExit (const juce::MouseEvent&)
{
    if (dragAreaHover || buttonHover != 0)
    {
        dragAreaHover = false;
        buttonHover = 0;
        repaint ();
    }
}

void AudioExportResultComp::mouseDown (const juce::MouseEvent& e)
{
    // The buttons act on the press, not on the release. SHOW IN FOLDER reveals the rendered file
    // itself, even when a drag has already made a copy.
    const auto p = e.getPosition ();
    if (saveAsButtonBounds ().contains (p))
    {
        if (onSaveAs)
            onSaveAs ();
    }
    else if (showInFolderButtonBounds ().contains (p))
        revealInFileManager (file, runProgram);
}

void AudioExportResultComp::mouseDrag (const juce::MouseEvent& e)
{
    // One press starts at most one drag: the flag stays set through the further drag events until
    // mouseUp clears it.
    if (dragging)
        return;
    const auto d = e.getMouseDownPosition ();
    // The place of the press decides, not the current position, so a press on a button never turns
    // into a file drag. The rounded distance must exceed 4: a move by (3, 3) is 4.24, rounds to 4
    // and is ignored, while (4, 3) is 5 and starts the drag.
    if (! dragAreaBounds ().contains (d) || juce::roundToInt (d.getDistanceFrom (e.getPosition ())) <= 4)
        return;
    // Set before the file check, so a missing file is looked up once per press and not again on
    // every movement.
    dragging = true;
    if (! file.existsAsFile ())
        return;
    // A copy from an earlier drag is used again while it still exists, so repeated drags don't
    // fill the folder with duplicates.
    if (! dawCopy.existsAsFile ())
    {
        const auto renders = checkedChild (documentsDataFolder (), "Renders");
        if (renders.createDirectory ())
        {
            // Picks a name not yet taken, so an earlier render of the same name is not
            // overwritten.
            const auto target =
                renders.getNonexistentChildFile (file.getFileNameWithoutExtension (), file.getFileExtension (), false);
            // The copy is remembered only if it succeeded. After a failure here or in creating the
            // folder, the drag below falls back to the rendered file.
            if (file.copyFileTo (target))
                dawCopy = target;
        }
    }
    if (startFileDrag)
        startFileDrag (dawCopy.existsAsFile () ? dawCopy : file);
}

juce::String renderDescription (int bits, double rate, bool flac, bool normalise, bool includeEffects)
{
    // A depth of 32 is always worded as float; other depths are printed as the plain number.
    juce::String s = bits == 32 ? juce::String ("32-bit float") : juce::String (bits) + "-bit";
    const double k = rate / 1000.0;
    // 44100 is printed with one fixed decimal, as "44.1kHz"; other rates use the default number
    // format.
    s << " " << (rate == 44100.0 ? juce::String (k, 1) : juce::String (k)) << "kHz " << (flac ? "FLAC" : "WAV");
    if (normalise)
        s << ", normalized";
    if (! includeEffects)
        s << ", dry (no FX)";
    return s;
}

juce::File withRenderedExtension (juce::File chosen, const juce::String& extension)
{
    // The extension is expected without its dot, which is added for the comparison. With "wav",
    // "take.WAV" is returned unchanged and "take" becomes "take.wav". Whatever follows the last
    // dot counts as the extension, so "mix.v2" becomes "mix.wav".
    const auto name = chosen.getFileName ();
    const int dot = name.lastIndexOfChar ('.');
    const auto current = dot >= 0 ? name.substring (dot) : juce::String ();
    if (! current.equalsIgnoreCase ("." + extension))
        chosen = chosen.withFileExtension (extension);
    return chosen;
}

} // namespace quirkstave
