/*
 * Shows the current take as a row with its name and a small bar overview, and hands the file over
 * when it is dragged or double-clicked. A timer runs poll, which compares the path of the existing
 * take with the one last shown and, when it differs, reads new peaks and repaints. Painting takes
 * its bars from those stored peaks, while the file itself is looked up afresh through existingTake
 * for each paint and gesture, so a deleted take is no longer offered even before the next poll.
 */
#include "gui/voice/TakeDragRow.h"

#include "gui/kit/UiFonts.h"
#include "gui/kit/VoiceStyle.h"
#include "settings/DesktopOpen.h"
#include "settings/RegularAudioFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace quirkstave
{

TakeDragRow::TakeDragRow (std::function<juce::String ()> takePath) : source (std::move (takePath))
{
    // The false argument tells JUCE that the target may not move the file, so a drop leaves the
    // take in place.
    dragOut = [] (const juce::File& file)
    { juce::DragAndDropContainer::performExternalDragDropOfFiles ({file.getFullPathName ()}, false); };
    reveal = [] (const juce::File& file) { openWithDesktop (file.getParentDirectory ().getFullPathName ()); };
    startTimer (500);
}

TakeDragRow::~TakeDragRow () = default;

void TakeDragRow::setTakePathSource (std::function<juce::String ()> takePathSource)
{
    source = std::move (takePathSource);
}

juce::String TakeDragRow::takeFile () const
{
    return existingTake ().getFullPathName ();
}

// The one gate for all users of the path. An unset source, an empty or relative path and a missing
// file all come back as an empty File, which callers test for.
juce::File TakeDragRow::existingTake () const
{
    const auto path = source ? source () : juce::String ();
    if (path.isEmpty () || ! juce::File::isAbsolutePath (path))
        return {};
    const juce::File file (path);
    return file.existsAsFile () ? file : juce::File ();
}

std::vector<float> TakeDragRow::readPeaks (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    // A file that cannot be opened or holds no samples yields an empty list, which paint shows as
    // a box without bars.
    const auto reader = createRegularFileReader (formats, file);
    if (reader == nullptr || reader->lengthInSamples < 1)
        return {};
    const auto length = reader->lengthInSamples;
    std::vector<float> result (90, 0.0f);
    juce::AudioBuffer<float> buffer (1, 256);
    for (int i = 0; i < 90; ++i)
    {
        // With 90000 samples, bar 1 reads samples 1000 to 1255 and skips the rest of its
        // ninetieth, so the cost stays the same for long takes. Files shorter than 90 windows are
        // read with overlap.
        const auto start = (juce::int64) ((double) i / 90.0 * (double) length);
        const int n = (int) std::min<juce::int64> (length - start, 256);
        if (n <= 0)
            break;
        buffer.clear ();
        // Only the left channel is read. A failed read leaves that bar at 0 and goes on with the
        // next.
        if (! reader->read (&buffer, 0, n, start, true, false))
            continue;
        const auto range = buffer.findMinMax (0, 0, n);
        result[(size_t) i] = std::max (std::abs (range.getStart ()), std::abs (range.getEnd ()));
    }
    return result;
}

void TakeDragRow::poll ()
{
    // Only an existing file counts, so a take that appears under a path already asked for is read.
    const auto path = takeFile ();
    if (path == shownTakePath)
        return;
    shownTakePath = path;
    peaks.clear ();
    if (path.isNotEmpty ())
        peaks = readPeaks (juce::File (path));
    repaint ();
}

void TakeDragRow::paint (juce::Graphics& g)
{
    const float w = (float) getWidth (), h = (float) getHeight ();
    VoiceStyle::drawCard (g, {0.0f, 0.0f, w, h}, false, false, juce::Colour ());
    const auto file = existingTake ();
    if (file == juce::File ())
    {
        g.setColour (juce::Colour (0xff64748b));
        g.setFont (appBoldFont (11.0f));
        g.drawText ("No audio take yet", getLocalBounds (), juce::Justification::centred, true);
        return;
    }
    const float boxWidth = std::min ({w * 0.4f, 120.0f, w});
    const juce::Rectangle<float> box (w - boxWidth + 3.0f, 3.0f, std::max (boxWidth - 6.0f, 0.0f),
                                      std::max (h - 6.0f, 0.0f));
    g.setColour (juce::Colour (0xff0b1322));
    g.fillRoundedRectangle (box, 2.0f);
    if (! peaks.empty ())
    {
        const float most = *std::max_element (peaks.begin (), peaks.end ());
        const bool silent = most < 0.001f;
        // Scales the loudest bar to full height: a maximum of 0.25 gives a factor of 4. At or
        // below 0.001 nothing is amplified, so near silence is not blown up to look like a take.
        const float k = most > 0.001f ? 1.0f / most : 1.0f;
        const float bw = box.getWidth () / (float) peaks.size (), half = box.getHeight () / 2.0f, centre = half + 3.0f;
        g.setColour (juce::Colour (silent ? 0xff64748bu : 0xaa38bdf8u));
        for (size_t i = 0; i < peaks.size (); ++i)
        {
            // The floor of 0.5 draws a line one pixel high even where the peak is 0.
            const float a = std::max (k * peaks[i] * (half - 1.0f), 0.5f);
            g.fillRect (box.getX () + (float) i * bw, centre - a, std::max (bw - 0.5f, 1.0f), 2.0f * a);
        }
        if (silent)
        {
            g.setFont (appBoldFont (8.0f));
            g.drawText ("silent", box, juce::Justification::centred, true);
        }
    }
    const float handle = std::min (w - boxWidth, 20.0f);
    g.setColour (juce::Colour (0xff22c55e));
    g.setFont (appBoldFont (11.0f));
    g.drawText (juce::String::fromUTF8 ("\xe2\x86\x93"), juce::Rectangle<float> (0.0f, 0.0f, handle, h),
                juce::Justification::centred, true);
    g.setColour (juce::Colour (0xffcbd5e1));
    g.drawText (file.getFileName () + "  - drag out",
                juce::Rectangle<float> (handle + 4.0f, 0.0f, std::max (w - boxWidth - handle - 8.0f, 0.0f), h),
                juce::Justification::centredLeft, true);
}

void TakeDragRow::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (existingTake () != juce::File () ? juce::MouseCursor::DraggingHandCursor
                                                     : juce::MouseCursor::NormalCursor);
}

void TakeDragRow::mouseDrag (const juce::MouseEvent& e)
{
    // One drag per press: the system's drag takes over the pointer until it ends.
    if (dragging || e.mouseWasClicked ())
        return;
    if (const auto file = existingTake (); file != juce::File () && dragOut)
    {
        // Set before the call, so that drag events arriving while it runs are turned away; the
        // next mouse press clears it.
        dragging = true;
        dragOut (file);
    }
}

void TakeDragRow::mouseDoubleClick (const juce::MouseEvent&)
{
    if (const auto file = existingTake (); file != juce::File () && reveal)
        reveal (file);
}

} // namespace quirkstave
