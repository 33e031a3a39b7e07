/*
 * Runs the modal in which the user sets the section, tempo, channel, FFT detail and target layer
 * of an audio scan, and hands these to addScanLayer. The paint stores the rectangles of the
 * controls in the shared ScanDialogState and the mouse functions test against them, so what can be
 * clicked is what was last painted. A worker reads the waveform and posts it back to the message
 * thread, where a token drops results that come too late. Scan, Cancel and a press outside the
 * panel all end in finishScanAudioDialog. The bool results of the mouse functions tell the caller
 * whether the dialog took the event.
 */
#include "gui/roll/RollScanDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollView.h"
#include "gui/roll/RollPanelHelpers.h"
#include "gui/roll/RollScanLayers.h"
#include "gui/roll/ScanPanelPainters.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/ThreadContract.h"
#include "model/WorkerPool.h"
#include "processor/RollHost.h"
#include "settings/RegularAudioFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace quirkstave
{

// Creates the state on first use, so the dialog's functions can take a reference without a null
// check. The state stays with scans after the dialog closes.
ScanDialogState& scanDialogState (RollScanLayers& scans)
{
    if (scans.dialog == nullptr)
        scans.dialog = std::make_shared<ScanDialogState> ();
    return *scans.dialog;
}

juce::String formatScanTime (double seconds)
{
    // A negative, infinite or NaN time shows as 0:00.0. Otherwise the seconds are padded to four
    // characters: 65.5 becomes 1:05.5.
    seconds = std::isfinite (seconds) ? juce::jmax (0.0, seconds) : 0.0;
    const auto minutes = (long long) (seconds / 60.0);
    const double rest = seconds - (double) minutes * 60.0;
    return juce::String (minutes) + ":" + juce::String::formatted ("%04.1f", rest);
}

namespace
{
// Indexed by segment from left to right, as detailLabels is. The stored id is not the position:
// the first segment, 512, has id 4, and 1K has id 0.
constexpr std::array<int, 6> detailIds{4, 0, 1, 2, 3, 5};
constexpr std::array<const char*, 6> detailLabels{"512", "1K", "2K", "4K", "8K", "BLND"};
} // namespace

int scanDetailIdOfSegment (int segment) noexcept
{
    return detailIds[(size_t) juce::jlimit (0, 5, segment)];
}

int scanSegmentOfDetailId (int id) noexcept
{
    // Searches the table backwards; an id that is not in it falls to the first segment.
    for (int i = 0; i < 6; ++i)
        if (detailIds[(size_t) i] == id)
            return i;
    return 0;
}

juce::String scanDetailHint (int id)
{
    // Ordered by segment like detailLabels, not by id, which is why the id is converted before the
    // lookup.
    static const char* const hints[] = {"Voice, whistle, leads - sharpest motion", "Balanced - most melodic sources",
                                        "Finer pitch, slower - sustained parts",   "Bass and drones",
                                        "Deep bass - very time-smeared",           "Full mixes - softens moving pitch"};
    return hints[scanSegmentOfDetailId (id)];
}

// Reduces the file to peakCount bins, each the loudest absolute sample of its stretch over the
// channels read. An unreadable or empty file gives 0 seconds and an empty peak list, not a null
// one. A read that fails halfway keeps the peaks found so far, while the length still comes from
// the file's header.
ScanWaveform readScanWaveformPeaks (const juce::String& path)
{
    ScanWaveform result;
    auto peaks = std::make_shared<std::vector<float>> ();
    // The result shares the vector that is filled below, so each return carries whatever has been
    // written by then.
    result.peaks = peaks;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    const auto reader = createRegularFileReader (formats, juce::File (path));
    if (reader == nullptr || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0))
        return result;
    const auto length = (juce::int64) reader->lengthInSamples;
    peaks->assign ((size_t) ScanDialogState::peakCount, 0.0f);
    // A header may claim any number of channels: the buffer holds at most 64 of them.
    const int channels = juce::jlimit (1, 64, (int) reader->numChannels);
    constexpr int block = 65536;
    juce::AudioBuffer<float> buffer (channels, block);
    for (juce::int64 at = 0; at < length;)
    {
        // The last block is usually shorter than the buffer, and reading past the end would add
        // samples that are not in the file.
        const int n = (int) juce::jmin ((juce::int64) block, length - at);
        if (! reader->read (&buffer, 0, n, at, true, true))
            break;
        // Spreads the samples evenly over the bins: with 600 bins and 480000 samples a bin covers
        // 800 of them, so sample 1600 falls into bin 2. A file with fewer samples than bins leaves
        // some bins at 0.
        for (int i = 0; i < n; ++i)
        {
            float m = 0.0f;
            for (int c = 0; c < channels; ++c)
                m = juce::jmax (m, std::abs (buffer.getSample (c, i)));
            // 64-bit: p * 600 passes 32 bits in a long file.
            const auto bin = (size_t) juce::jmin<juce::int64> ((at + i) * ScanDialogState::peakCount / length,
                                                               ScanDialogState::peakCount - 1);
            if (m > (*peaks)[bin])
                (*peaks)[bin] = m;
        }
        at += n;
    }
    result.seconds = (double) length / reader->sampleRate;
    return result;
}

// Empties the section and the peaks at once, so the dialog shows that it is reading, and lets a
// worker decode the file. The worker touches neither the roll nor scans; the fields are written in
// the posted callback, on the message thread.
void startScanWaveformRead (const RollPointerContext& roll, RollScanLayers& scans, const juce::String& path)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& d = scanDialogState (scans);
    // Marks this read as the current one. If file A starts with token 1 and file B with token 2,
    // the result of A arrives with an old token and is dropped, whichever read ends first.
    const int token = ++d.token;
    d.peaks = nullptr;
    d.seconds = d.sectionStart = d.sectionEnd = 0.0;
    d.drag = 0;
    // The roll owns scans: while the roll is there, so are they.
    juce::Component::SafePointer<juce::Component> safe (&roll.surface);
    auto* layers = &scans;
    WorkerPool::process ().submit (
        [safe, layers, path, token]
        {
            auto read = std::make_shared<ScanWaveform> (readScanWaveformPeaks (path));
            juce::MessageManager::callAsync (
                [safe, layers, token, read]
                {
                    // The order of the checks matters: layers is a plain pointer that is valid
                    // just while the roll exists, so the roll is tested before anything is read
                    // through layers.
                    auto* r = safe.getComponent ();
                    if (r == nullptr || layers->dialog == nullptr || layers->dialog->token != token)
                        return;
                    auto& state = *layers->dialog;
                    state.peaks = read->peaks;
                    state.seconds = read->seconds;
                    state.sectionStart = 0.0;
                    // A new file starts with its whole length as the section.
                    state.sectionEnd = read->seconds;
                    r->repaint ();
                });
        });
}

//============================================================================== paint
namespace
{
bool isStandalone (const RollPointerContext& roll)
{
    // Without a host the answer is false, so the tempo row is then left out as in a plugin.
    return roll.host () != nullptr && ! roll.host ()->isPlugin ();
}

bool hasActiveLayer (RollScanLayers& scans)
{
    return scans.currentLayer () != nullptr;
}

float stripX (const ScanDialogState& d, double seconds)
{
    // Divides by the length, so callers make sure of peaksIn or a length above 0 first. On a strip
    // from x 100 with width 348, second 15 of 60 lies at 187.
    return d.areas.strip.getX () + d.areas.strip.getWidth () * (float) (seconds / d.seconds);
}

double stripTime (const ScanDialogState& d, float x)
{
    const auto& s = d.areas.strip;
    // The inverse of stripX, held within the file: a pointer beyond an end of the strip gives 0 or
    // the full length. The width is taken as at least 1, so an empty strip does not divide by
    // zero.
    return juce::jlimit (0.0, d.seconds, (double) ((x - s.getX ()) / juce::jmax (1.0f, s.getWidth ())) * d.seconds);
}

// Joined segments: only the outer corners of the first and the last are rounded.
void drawSegments (juce::Graphics& g, std::vector<juce::Rectangle<float>> rects, const juce::StringArray& labels,
                   int selected, int disabled, float fontHeight, float u)
{
    const auto accent = Theme::get ().accent ();
    const float corner = 6.0f * u;
    for (int i = 0; i < (int) rects.size (); ++i)
    {
        const auto r = rects[(size_t) i];
        juce::Path shape;
        const bool first = i == 0, last = i == (int) rects.size () - 1;
        shape.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), corner, corner, first, last,
                                   first, last);
        juce::Colour fill (0x10ffffff), outline (0x24ffffff), text (0xff8fa0b5);
        // Disabled wins over selected; an index of -1 for either matches no segment.
        if (i == disabled)
            fill = juce::Colour (0x08000000), outline = juce::Colour (0x10ffffff), text = juce::Colour (0xff46556b);
        else if (i == selected)
            fill = accent.withAlpha (0.18f), outline = accent.withAlpha (0.85f), text = juce::Colours::white;
        g.setColour (fill);
        g.fillPath (shape);
        g.setColour (outline);
        g.strokePath (shape, juce::PathStrokeType (1.0f));
        g.setColour (text);
        g.setFont (makeUiFont (fontHeight));
        g.drawFittedText (labels[i], r.toNearestInt (), juce::Justification::centred, 1);
    }
}

std::vector<juce::Rectangle<float>> rowOfSegments (float right, float top, float w, float h, int count)
{
    std::vector<juce::Rectangle<float>> rects;
    // Builds from the right edge so that rows with different counts line up there: right 628,
    // width 76 and 3 segments start at 400, 476 and 552.
    const float left = right - w * (float) count;
    for (int i = 0; i < count; ++i)
        rects.emplace_back (left + w * (float) i, top, w, h);
    return rects;
}

void drawStrip (juce::Graphics& g, const ScanDialogState& d, float u)
{
    const auto accent = Theme::get ().accent ();
    const auto s = d.areas.strip;
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRoundedRectangle (s, 7.0f * u);
    g.setColour (juce::Colour (0xff3d4a60));
    g.drawRoundedRectangle (s.reduced (0.5f), 7.0f * u, 1.0f);
    if (! d.peaksIn ())
    {
        g.setColour (juce::Colour (0xff5f7089));
        g.setFont (appFont (11.0f));
        g.drawFittedText ("waveform", s.toNearestInt (), juce::Justification::centred, 1);
        return;
    }
    // Needs the file's length, so it comes after the early return for a waveform that is still
    // being read.
    const float xs = stripX (d, d.sectionStart), xe = stripX (d, d.sectionEnd);
    g.setColour (accent.withAlpha (0.1f));
    g.fillRect (juce::Rectangle<float> (xs, s.getY () + 1.0f, juce::jmax (1.0f, xe - xs), s.getHeight () - 2.0f));
    const auto& peaks = *d.peaks;
    // The bars are at least a pixel wide. On a strip of 348 pixels 600 peaks step by 0.58, so
    // neighbours overlap instead of leaving gaps.
    const float step = s.getWidth () / (float) peaks.size (), barWidth = juce::jmax (step, 1.0f);
    const float half = s.getHeight () / 2.0f - 4.0f, mid = s.getCentreY ();
    for (size_t i = 0; i < peaks.size (); ++i)
    {
        const float x = s.getX () + (float) i * step, centre = x + barWidth / 2.0f;
        // Samples beyond full scale are cut to 1 so that a bar stays within the strip, and silence
        // still draws a thin line.
        const float h = juce::jmax (1.0f, juce::jlimit (0.0f, 1.0f, peaks[i]) * half);
        // The bar's centre decides whether it counts as inside the section, so a bar under a
        // handle has one colour.
        g.setColour (centre > xs && centre < xe ? accent.withAlpha (0.85f) : juce::Colour (0x30ffffff));
        g.fillRect (x, mid - h, barWidth, 2.0f * h);
    }
    const auto handle = scanBrightened (accent, 0.2f);
    for (const float x : {xs, xe})
    {
        g.setColour (handle);
        g.fillRoundedRectangle (x - 3.0f * u, s.getY (), 6.0f * u, s.getHeight (), 3.0f * u);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        for (int k = -1; k <= 1; ++k)
            g.fillEllipse (x - 1.0f * u, mid + (float) k * 5.0f * u - 1.0f * u, 2.0f * u, 2.0f * u);
    }
    const auto caption = formatScanTime (d.sectionStart) + " - " + formatScanTime (d.sectionEnd) + "   ("
                         + juce::String (d.sectionEnd - d.sectionStart, 1) + " s of " + juce::String (d.seconds, 1)
                         + " s)";
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.setFont (appBoldFont (10.5f));
    g.drawFittedText (
        caption,
        juce::Rectangle<float> (s.getX () + 8.0f * u, s.getY () + 2.0f * u, s.getWidth () - 16.0f * u, 14.0f * u)
            .toNearestInt (),
        juce::Justification::centredRight, 1);
}
} // namespace

// Draws the dialog from top to bottom with rowTop as the running position, and records each
// control's rectangle as it goes. The layout is in units of u, the roll's UI scale. A row that
// changes height must be matched in the heights of both the dialog and the card.
void paintScanAudioDialog (const RollPointerContext& roll, RollScanLayers& scans, juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& d = scanDialogState (scans);
    // Cleared before the early return, so a closed dialog leaves no rectangles behind and a
    // control that is not painted this time cannot be hit.
    d.areas = {};
    if (! scans.dialogOpen)
        return;
    const float u = roll.view.geometry.uiScale;
    const auto accent = Theme::get ().accent ();
    const bool standalone = isStandalone (roll);
    // Counts the rows of 44 units; the Section row adds its own 62. The fifth, the tempo switch,
    // is there in the standalone alone. At scale 1 the dialog is 44 * 5 + 276 + 62 = 558 high with
    // it and 514 without.
    const int rows = standalone ? 5 : 4;

    g.fillAll (juce::Colour (0xb8000208));
    const float w = 720.0f * u, h = (44.0f * (float) rows + 276.0f + 62.0f) * u;
    const auto dialog =
        juce::Rectangle<float> (w, h).withCentre (roll.surface.getLocalBounds ().toFloat ().getCentre ());
    d.areas.dialog = dialog;
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xf20e1220), dialog.getY (),
                                                       juce::Colour (0xf2060a12), dialog.getBottom ()));
    g.fillRoundedRectangle (dialog, 10.0f * u);
    g.setColour (juce::Colour (0xff39465e));
    g.drawRoundedRectangle (dialog.reduced (0.5f), 10.0f * u, 1.0f);

    const float x = dialog.getX () + 30.0f * u;
    float y = dialog.getY () + 24.0f * u;
    auto text = [&g] (const juce::String& s, juce::Rectangle<float> r, juce::Justification j)
    { g.drawFittedText (s, r.toNearestInt (), j, 1); };
    g.setColour (juce::Colours::white);
    g.setFont (makeUiFont (20.0f));
    text ("Scan Audio", {x, y, 660.0f * u, 26.0f * u}, juce::Justification::centredLeft);
    y += 34.0f * u;
    g.setColour (scanBrightened (accent, 0.2f));
    g.setFont (appBoldFont (14.0f));
    // Keeps what follows the last backslash, for a Windows path on a platform where that is not a
    // separator. A name without one stays whole.
    const auto fileName = juce::File (scans.dialogPath).getFileName ().fromLastOccurrenceOf ("\\", false, false);
    text (fileName, {x, y, 660.0f * u, 20.0f * u}, juce::Justification::centredLeft);
    y += 28.0f * u;
    g.setColour (juce::Colour (0xffa9b6c8));
    g.setFont (appFont (13.0f));
    text ("Maps the file's frequencies onto the roll as a spectrogram. Long files take a moment.",
          {x, y, 660.0f * u, 18.0f * u}, juce::Justification::centredLeft);
    y += 32.0f * u;

    const auto card = juce::Rectangle<float> (x, y, 660.0f * u, (44.0f * (float) rows + 62.0f + 20.0f) * u);
    g.setColour (juce::Colour (0x2e000000));
    g.fillRoundedRectangle (card, 8.0f * u);
    g.setColour (juce::Colour (0x14ffffff));
    g.drawRoundedRectangle (card.reduced (0.5f), 8.0f * u, 1.0f);
    const float cx = card.getX () + 16.0f * u, right = cx + 628.0f * u;
    float rowTop = card.getY () + 10.0f * u;

    auto label = [&] (const juce::String& name, const juce::String& hint)
    { drawScanRowLabel (g, cx, rowTop, u, name, hint); };

    // Section.
    label ("Section", d.peaksIn () ? "Drag an end, or the middle. Double-click resets." : "Reading the file...");
    d.areas.strip = {cx + 280.0f * u, rowTop + 4.0f * u, 348.0f * u, 46.0f * u};
    drawStrip (g, d, u);
    rowTop += 62.0f * u;

    // Audio BPM.
    label ("Audio BPM", "Empty = project tempo. Set it if the audio has its own.");
    d.areas.bpmBox = {right - 124.0f * u, rowTop + 4.0f * u, 124.0f * u, 34.0f * u};
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRoundedRectangle (d.areas.bpmBox, 7.0f * u);
    const bool focused = scans.bpmField != nullptr && (scans.bpmField->hasKeyboardFocus (true));
    g.setColour (focused ? accent : juce::Colour (0xff3d4a60));
    g.drawRoundedRectangle (d.areas.bpmBox.reduced (0.5f), 7.0f * u, focused ? 1.4f : 1.0f);
    if (auto* field = scans.bpmField.get ())
    {
        // The text field is a real child component, so the paint moves it along with its drawn
        // box. It is touched just when the bounds differ, as moving a component asks for another
        // repaint.
        const auto inner = d.areas.bpmBox.reduced (6.0f * u, 4.0f * u).toNearestInt ();
        if (field->getBounds () != inner)
            field->setBounds (inner);
    }
    rowTop += 44.0f * u;

    // Channel.
    label ("Channel", "A part living in one side scans cleaner alone.");
    const auto channels = rowOfSegments (right, rowTop + 6.0f * u, 76.0f * u, 30.0f * u, 3);
    drawSegments (g, channels, {"Mono", "Left", "Right"}, juce::jlimit (0, 2, scans.channel), -1, 12.5f, u);
    // The counts given to rowOfSegments, here 3 and below 6 and 2, must fit the arrays in areas,
    // which the mouse code walks with the same counts.
    std::copy (channels.begin (), channels.end (), d.areas.channels.begin ());
    rowTop += 44.0f * u;

    // Detail.
    label ("Detail (FFT)", scanDetailHint (scans.fftDetail));
    const auto details = rowOfSegments (right, rowTop + 6.0f * u, 54.0f * u, 30.0f * u, 6);
    juce::StringArray detailTexts;
    for (const auto* l : detailLabels)
        detailTexts.add (l);
    drawSegments (g, details, detailTexts, scanSegmentOfDetailId (scans.fftDetail), -1, 11.5f, u);
    std::copy (details.begin (), details.end (), d.areas.details.begin ());
    rowTop += 44.0f * u;

    // Add as.
    label ("Add as", "Keep both for A/B, or replace the selected layer.");
    const auto addAs = rowOfSegments (right, rowTop + 6.0f * u, 116.0f * u, 30.0f * u, 2);
    // Without an active layer the second segment is greyed and the first is shown as chosen.
    // addAsNew itself is not changed, so the earlier choice shows again once a layer is active.
    const bool canReplace = hasActiveLayer (scans);
    drawSegments (g, addAs, {"New layer", "Replace active"}, scans.addAsNew || ! canReplace ? 0 : 1,
                  canReplace ? -1 : 1, 11.5f, u);
    std::copy (addAs.begin (), addAs.end (), d.areas.addAs.begin ());
    rowTop += 44.0f * u;

    if (standalone)
    {
        label ("Match project tempo", "Sets Quirkstave's transport to this BPM.");
        const auto track = juce::Rectangle<float> (right - 38.0f * u, rowTop + 11.0f * u, 38.0f * u, 19.0f * u);
        const bool on = scans.bpmFromName;
        g.setColour (on ? accent.withAlpha (0.85f) : juce::Colour (0x26ffffff));
        g.fillRoundedRectangle (track, track.getHeight () / 2.0f);
        const float knob = 15.0f * u;
        const float kx = on ? track.getRight () - 2.0f * u - knob : track.getX () + 2.0f * u;
        g.setColour (on ? juce::Colours::white : juce::Colour (0xff8b99ad));
        g.fillEllipse (kx, track.getCentreY () - knob / 2.0f, knob, knob);
        // The clickable area reaches 8 units past the drawn track on each side, as the track is
        // just 19 high.
        d.areas.matchSwitch = track.expanded (8.0f * u);
    }

    // Buttons.
    const float bottom = dialog.getBottom () - 22.0f * u;
    // The buttons are placed from the dialog's lower right corner, Cancel to the left of Scan, so
    // they do not depend on where the rows end.
    d.areas.scan = {dialog.getRight () - 30.0f * u - 110.0f * u, bottom - 36.0f * u, 110.0f * u, 36.0f * u};
    d.areas.cancel = {d.areas.scan.getX () - 12.0f * u - 96.0f * u, bottom - 36.0f * u, 96.0f * u, 36.0f * u};
    g.setColour (juce::Colour (0x14ffffff));
    g.fillRoundedRectangle (d.areas.cancel, 7.0f * u);
    g.setColour (juce::Colour (0x2effffff));
    g.drawRoundedRectangle (d.areas.cancel.reduced (0.5f), 7.0f * u, 1.0f);
    g.setColour (juce::Colour (0xffb8c4d6));
    g.setFont (makeUiFont (13.5f));
    text ("Cancel", d.areas.cancel, juce::Justification::centred);
    g.setGradientFill (juce::ColourGradient::vertical (scanDarkened (accent, 0.05f), d.areas.scan.getY (),
                                                       scanDarkened (accent, 0.4f), d.areas.scan.getBottom ()));
    g.fillRoundedRectangle (d.areas.scan, 7.0f * u);
    g.setColour (scanDarkened (accent, 0.55f));
    g.drawRoundedRectangle (d.areas.scan.reduced (0.5f), 7.0f * u, 1.0f);
    g.setColour (juce::Colours::white);
    text ("Scan", d.areas.scan, juce::Justification::centred);
}

//============================================================================== mouse
bool scanDialogMouseDown (const RollPointerContext& roll, RollScanLayers& scans, juce::Point<float> p)
{
    if (! scans.dialogOpen)
        return false;
    auto& d = scanDialogState (scans);
    // Set before any control is tested: Scan, Cancel or a press outside closes the dialog at once,
    // and the drag and release of that same press must still be kept from the roll.
    d.pressTaken = true;
    const auto& a = d.areas;
    const float u = roll.view.geometry.uiScale;
    if (a.matchSwitch.contains (p))
    {
        scans.bpmFromName = ! scans.bpmFromName;
        roll.surface.repaint ();
        return true;
    }
    for (int i = 0; i < 3; ++i)
        if (a.channels[(size_t) i].contains (p))
        {
            scans.channel = i;
            roll.surface.repaint ();
            return true;
        }
    for (int j = 0; j < 6; ++j)
        if (a.details[(size_t) j].contains (p))
        {
            scans.fftDetail = scanDetailIdOfSegment (j);
            roll.surface.repaint ();
            return true;
        }
    for (int k = 0; k < 2; ++k)
        if (a.addAs[(size_t) k].contains (p))
        {
            if (k == 0)
                scans.addAsNew = true;
            else if (hasActiveLayer (scans))
                scans.addAsNew = false;
            roll.surface.repaint ();
            return true;
        }
    if (a.strip.contains (p) && d.peaksIn ())
    {
        const float xs = stripX (d, d.sectionStart), xe = stripX (d, d.sectionEnd), tolerance = 9.0f * u;
        // The shortest section a drag can leave, a tenth of a second, or the whole file if that is
        // shorter.
        const double m = juce::jmin (0.1, d.seconds);
        // The drag modes are 1 for the start, 2 for the end and 3 for the whole section. The ends
        // are tested first, so their grab zones win over the middle, and the start wins where both
        // zones overlap.
        if (std::abs (p.x - xs) <= tolerance)
            d.drag = 1;
        else if (std::abs (p.x - xe) <= tolerance)
            d.drag = 2;
        else if (p.x > xs && p.x < xe)
        {
            d.drag = 3;
            // Remembers where in the section the pointer took hold, so the section does not jump
            // when it starts to move.
            d.grabX = p.x - xs;
        }
        else
        {
            // A press outside the section brings the nearer end to the pointer and goes on
            // dragging it. With a section of 10 to 20 s, a press at 5 s moves the start there, and
            // one at 40 s moves the end.
            const double t = stripTime (d, p.x);
            if (std::abs (p.x - xe) > std::abs (p.x - xs))
            {
                d.sectionStart = juce::jmax (0.0, juce::jmin (t, d.sectionEnd - m));
                d.drag = 1;
            }
            else
            {
                d.sectionEnd = juce::jmin (d.seconds, juce::jmax (t, d.sectionStart + m));
                d.drag = 2;
            }
        }
        roll.surface.repaint ();
        return true;
    }
    // Comes after the controls. A press on the panel that hits nothing is still taken, while one
    // outside the panel cancels.
    if (a.scan.contains (p))
        finishScanAudioDialog (roll, scans, true);
    else if (a.cancel.contains (p) || ! a.dialog.contains (p))
        finishScanAudioDialog (roll, scans, false);
    return true;
}

bool scanDialogMouseDrag (const RollPointerContext& roll, RollScanLayers& scans, juce::Point<float> p)
{
    auto& d = scanDialogState (scans);
    // When the press itself closed the dialog, the rest of its drag is still reported as taken.
    if (! scans.dialogOpen)
        return d.pressTaken;
    if (d.drag == 0 || ! d.peaksIn () || d.areas.strip.isEmpty ())
        return true;
    // The time is clamped to the file, so a drag may leave the strip and the end just stops at the
    // edge.
    const double t = stripTime (d, p.x), m = juce::jmin (0.1, d.seconds);
    if (d.drag == 1)
        d.sectionStart = juce::jlimit (0.0, juce::jmax (0.0, d.sectionEnd - m), t);
    else if (d.drag == 2)
        d.sectionEnd = juce::jlimit (juce::jmin (d.seconds, d.sectionStart + m), d.seconds, t);
    else
    {
        // Moves both ends together and keeps the length. A section of 10 s in a file of 60 s can
        // start at 50 s at the latest, so its end stays within the file.
        const double length = d.sectionEnd - d.sectionStart;
        const auto& s = d.areas.strip;
        d.sectionStart = juce::jlimit (0.0, juce::jmax (0.0, d.seconds - length),
                                       (double) ((p.x - d.grabX - s.getX ()) / s.getWidth ()) * d.seconds);
        d.sectionEnd = d.sectionStart + length;
    }
    roll.surface.repaint ();
    return true;
}

bool scanDialogMouseUp (RollScanLayers& scans)
{
    auto& d = scanDialogState (scans);
    // Read before the flag is cleared, so the release of a press that closed the dialog counts as
    // taken too.
    const bool taken = scans.dialogOpen || d.pressTaken;
    d.pressTaken = false;
    d.drag = 0;
    return taken;
}

bool scanDialogDoubleClick (const RollPointerContext& roll, RollScanLayers& scans, juce::Point<float> p)
{
    if (! scans.dialogOpen)
        return false;
    auto& d = scanDialogState (scans);
    if (d.areas.strip.contains (p) && d.seconds > 0.0)
    {
        // Back to the whole file, which also undoes an end moved by the clicks themselves. No drag
        // is left to change it again.
        d.sectionStart = 0.0;
        d.sectionEnd = d.seconds;
        d.drag = 0;
        roll.surface.repaint ();
    }
    return true;
}

bool scanDialogHover (const RollPointerContext& roll, RollScanLayers& scans, juce::Point<float> p)
{
    if (! scans.dialogOpen)
        return false;
    auto& d = scanDialogState (scans);
    const auto& a = d.areas;
    // Follows the same areas and the same 9-unit tolerance as the press, so the cursor announces
    // what a press there would do. Changing one calls for changing the other.
    auto cursor = juce::MouseCursor::NormalCursor;
    auto any = [p] (const auto& rects)
    { return std::any_of (rects.begin (), rects.end (), [p] (const auto& r) { return r.contains (p); }); };
    if (a.scan.contains (p) || a.cancel.contains (p) || a.matchSwitch.contains (p) || any (a.channels)
        || any (a.details) || any (a.addAs))
        cursor = juce::MouseCursor::PointingHandCursor;
    else if (a.strip.contains (p) && d.seconds > 0.0)
    {
        const float tolerance = 9.0f * roll.view.geometry.uiScale;
        const float xs = stripX (d, d.sectionStart), xe = stripX (d, d.sectionEnd);
        if (std::abs (p.x - xs) <= tolerance || std::abs (p.x - xe) <= tolerance)
            cursor = juce::MouseCursor::LeftRightResizeCursor;
        else if (p.x > xs && p.x < xe)
            cursor = juce::MouseCursor::DraggingHandCursor;
        else
            cursor = juce::MouseCursor::PointingHandCursor;
    }
    roll.surface.setMouseCursor (cursor);
    return true;
}

//============================================================================== finish
void finishScanAudioDialog (const RollPointerContext& roll, RollScanLayers& scans, bool scan)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& d = scanDialogState (scans);
    // Closed first, on both paths. pressTaken stays as it is, for the release that is still to
    // come.
    scans.dialogOpen = false;
    d.drag = 0;
    juce::String bpmText;
    // Moving the field out leaves scans.bpmField null before the field is hidden. Hiding a focused
    // component takes its focus away, and code that runs on that finds no field any more.
    if (auto field = std::move (scans.bpmField))
    {
        bpmText = field->getText ();
        field->setVisible (false);
        // The field may be what delivered the event that ends the dialog: it goes after it.
        auto* raw = field.release ();
        // Captured as a plain pointer because the posted callback must be copyable, which a lambda
        // holding a unique_ptr is not.
        juce::MessageManager::callAsync ([raw] { delete raw; });
    }
    const juce::File file (scans.dialogPath);
    // A cancel ends here, and so does a scan without a host or without an existing file; no layer
    // is added.
    if (! scan || roll.host () == nullptr || scans.dialogPath.isEmpty () || ! file.existsAsFile ())
    {
        roll.surface.repaint ();
        return;
    }
    // Empty text, text without a number and a negative number all become 0, which stands for the
    // project tempo.
    const double b = juce::jmax (0.0, bpmText.trim ().getDoubleValue ());
    const double live = roll.host ()->tempoBpm ();
    // The tempo of the project: the host's if it reports one above 0, else 120.
    double c = live > 0.0 ? live : 120.0;
    // The standalone test is repeated here, so a switch that was left on has no effect where its
    // row is not shown.
    if (scans.bpmFromName && b > 0.0 && isStandalone (roll))
    {
        if (scans.setTransportTempo)
            scans.setTransportTempo (b);
        c = b;
    }
    auto name = file.getFileName ().fromLastOccurrenceOf ("\\", false, false);
    double start = -1.0, end = -1.0;
    // A section is passed on just when it is longer than 0.05 s and cuts more than 0.01 s off
    // either end. From 5 to 12.5 s of 60, the name gains [0:05.0-0:12.5]. In other cases, such as
    // a waveform not yet read, start and end stay -1 and the name stays plain.
    if (d.seconds > 0.0 && d.sectionEnd > d.sectionStart + 0.05
        && (d.sectionStart > 0.01 || d.sectionEnd < d.seconds - 0.01))
    {
        name << " [" << formatScanTime (d.sectionStart) << "-" << formatScanTime (d.sectionEnd) << "]";
        start = d.sectionStart, end = d.sectionEnd;
    }
    // Asks again for an active layer, as addAsNew may still be false from a time when there was
    // one.
    const bool replace = ! scans.addAsNew && hasActiveLayer (scans);
    // Gets both tempos: c, the project's, and b, the audio's own, which is 0 when none was
    // entered.
    scans.addScanLayer (scans.dialogPath, c, 0.0, name, 0, replace, false, b, scans.channel, scans.fftDetail, start,
                        end);
    roll.surface.repaint ();
}

} // namespace quirkstave
