// The panel's paint pass: everything that is not a child control, drawn as a function of the
// layout's rectangles, the tick's live values and the engine's settings.
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/voice/PanelMath.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "voice/Decibels.h"

#include <algorithm>
#include <array>

namespace quirkstave
{
using namespace voicepanel;

namespace
{
// Must stay uncached: paint() compares a colour made from it with the one the page card was
// rendered in, and that is how a change of accent is noticed.
juce::Colour accent ()
{
    return Theme::get ().accent ();
}

const juce::Colour green (0xff22c55e), amber (0xffeab308), red (0xffef4444);

// Draws a row of segments as one card, with the selected one tinted. The segments come from
// segmentBounds(), and an index outside the list simply leaves none of them highlighted.
void drawSegmentedChoice (juce::Graphics& g, juce::Rectangle<int> area, const juce::StringArray& labels, int selected,
                          juce::Colour colour)
{
    VoiceStyle::drawCard (g, area.toFloat (), false, false, juce::Colour ());
    // An empty list leaves just the bare card.
    const int n = labels.size ();
    if (n == 0)
        return;
    for (int i = 0; i < n; ++i)
    {
        const auto seg = segmentBounds (area, i, n);
        if (i == selected)
        {
            const auto s = seg.toFloat ().reduced (1.5f);
            // The cast picks the overload that takes alpha as a byte, where 0x42 is 66 of 255,
            // about 26%. A plain int would be ambiguous between that overload and the one taking a
            // float.
            g.setColour (colour.withAlpha ((juce::uint8) 0x42));
            g.fillRoundedRectangle (s, 2.0f);
            g.setColour (colour.withAlpha ((juce::uint8) 0xb2));
            g.drawRoundedRectangle (s, 2.0f, 1.0f);
        }
        // The divider belongs to the segment on its right, so the first has none. It stops 2 px
        // short of the top and bottom, and the height test prevents a rectangle of negative
        // height.
        if (i > 0 && area.getHeight () - 4 > 0)
        {
            g.setColour (juce::Colour (0xff252530));
            g.fillRect (seg.getX (), area.getY () + 2, 1, area.getHeight () - 4);
        }
        g.setColour (juce::Colour (i == selected ? 0xffcbd5e1 : 0xff555568));
        g.setFont (appBoldFont (8.5f));
        g.drawText (labels[i], seg, juce::Justification::centred, true);
    }
}
} // namespace

// Renders the card into an image of the page's size and then reads the pixels back to describe its
// interior as runs of equal rows. An empty run list is a valid result and tells drawPageCard() to
// copy the whole image, so each early return must leave the list empty.
void VoicePanelPainter::renderPageCard (juce::Rectangle<int> page, juce::Colour cardColour)
{
    // An RGB image has no alpha and is created here without being cleared, so the background fill
    // below must cover it completely before the card is blended on top.
    pageCardCache = juce::Image (juce::Image::RGB, page.getWidth (), page.getHeight (), false);
    {
        juce::Graphics cg (pageCardCache);
        cg.fillAll (juce::Colour (0xff07070c));
        // Drawn at the origin, so the image does not depend on where the page sits. A page that
        // only moves needs no new rendering.
        VoiceStyle::drawCard (cg, page.withZeroOrigin ().toFloat (), true, false, cardColour);
    }
    // Recorded for the comparison in paint(), which renders again when the colour differs.
    pageCardColour = cardColour;
    pageCardRuns.clear ();
    const int w = page.getWidth (), h = page.getHeight ();
    // With no interior left between the edges there is nothing to scan, and the image is copied
    // whole.
    if (w <= 2 * pageCardEdge || h <= 2 * pageCardEdge)
        return;
    const juce::Image::BitmapData pixels (pageCardCache, juce::Image::BitmapData::readOnly);
    for (int y = pageCardEdge; y < h - pageCardEdge; ++y)
    {
        // The first interior pixel stands for its row, and the others are compared with it. One
        // mismatch anywhere gives up the runs altogether.
        const auto colour = pixels.getPixelColour (pageCardEdge, y);
        for (int x = pageCardEdge + 1; x < w - pageCardEdge; ++x)
            if (pixels.getPixelColour (x, y) != colour)
            {
                pageCardRuns.clear (); // not row by row after all: copied whole
                return;
            }
        // Ranges are half open. If rows 20 and 21 match and row 22 differs, the list gets {20, 22}
        // and {22, 23}. Since each row either extends the last run or starts a new one, the runs
        // cover the interior without gaps.
        if (! pageCardRuns.empty () && pageCardRuns.back ().colour == colour)
            pageCardRuns.back ().rows.setEnd (y + 1);
        else
            pageCardRuns.push_back ({{y, y + 1}, colour});
    }
}

// Expects the cached image to match the page's size, which paint() ensures by rendering first.
// Reproduces the image exactly, either by one copy or by copied edges and filled runs.
void VoicePanelPainter::drawPageCard (juce::Graphics& g, juce::Rectangle<int> page) const
{
    const int w = page.getWidth (), h = page.getHeight (), e = pageCardEdge;
    if (pageCardRuns.empty ())
    {
        g.drawImageAt (pageCardCache, page.getX (), page.getY ());
        return;
    }
    // Source and target have the same size, so the pixels are copied without scaling.
    const auto copy = [&] (int x, int y, int cw, int ch)
    { g.drawImage (pageCardCache, page.getX () + x, page.getY () + y, cw, ch, x, y, cw, ch); };
    // The top and bottom strips take the corners and the side strips cover only the rows between
    // them, so no pixel is copied twice.
    copy (0, 0, w, e);
    copy (0, h - e, w, e);
    copy (0, e, e, h - 2 * e);
    copy (w - e, e, e, h - 2 * e);
    for (const auto& run : pageCardRuns)
    {
        g.setColour (run.colour);
        // Run rows are counted from the image's top, so the page's own position is added here.
        g.fillRect (page.getX () + e, page.getY () + run.rows.getStart (), w - 2 * e, run.rows.getLength ());
    }
}

// The part of the level bar that holds the meter. The width taken off the right is the one
// paintLevelBar() gives to the numeric readout, so the two values must stay equal.
juce::Rectangle<float> VoicePanelPainter::meterArea () const
{
    auto row = panel.layout.levelBar;
    row.removeFromRight (panel.px (52));
    return row.toFloat ().reduced (2.0f, 2.5f);
}

// The order of the calls is the stacking order: background, source strip and input cards, the page
// card, then what lies on the page. Captions and tab contents must follow the card, since it is
// opaque when it comes from the cache.
void VoiceSettingsComponent::paint (juce::Graphics& g)
{
    // The page card is the largest gradient of the panel: drawn once per size and accent into an
    // opaque image over the panel's background, where pixels map one to one. Its vertical
    // gradient's rows fall into runs of one colour, filled as rectangles (cheaper than copying
    // them); only its edges are copied, and the background is filled only around it.
    const auto page = layout.page;
    const auto cardColour = accent ().withAlpha (0.45f);
    // Only at a scale of exactly 1 does an image pixel match a screen pixel. At other scales the
    // card is drawn directly, as it is for an empty page, which has no size to make an image from.
    const bool cachedCard = g.getInternalContext ().getPhysicalPixelScaleFactor () == 1.0f && ! page.isEmpty ();
    // Position is left out on purpose, since the image does not depend on it. Before the first
    // rendering the image is null and has width 0, which differs from a non-empty page, so the
    // first paint renders it.
    if (cachedCard
        && (painter.pageCardCache.getWidth () != page.getWidth ()
            || painter.pageCardCache.getHeight () != page.getHeight () || painter.pageCardColour != cardColour))
        painter.renderPageCard (page, cardColour);
    {
        // The exclusion must end with this block. If it lasted longer, the page card could not be
        // drawn into its own area.
        juce::Graphics::ScopedSaveState state (g);
        if (cachedCard)
            g.excludeClipRegion (page);
        g.fillAll (juce::Colour (0xff07070c));
    }
    paintSourceStrip (g);
    paintInputCards (g);
    if (cachedCard)
        painter.drawPageCard (g, page);
    else
        VoiceStyle::drawCard (g, page.toFloat (), true, false, cardColour);
    for (const auto& [rect, text] : layout.captions)
        VoiceStyle::drawLabel (g, rect, text, 1.0f);
    if (currentTab == outTab)
        painter.paintCaptureCells (g);
    for (const auto& [rect, text] : layout.sections)
        VoiceStyle::drawHeading (g, rect.withHeight (px (13)), text, 1.0f);

    if (currentTab == calTab)
        painter.paintCalPage (g);
    if (currentTab == trigTab)
        paintTriggerPage (g);
    if (currentTab == trackTab && ! layout.trackDisplay.isEmpty ())
    {
        VoiceStyle::drawInset (g, layout.trackDisplay.toFloat (), juce::Colour ());
        juce::Graphics::ScopedSaveState state (g);
        // Clips to the inside of the inset so the waveform cannot paint over its border. The clip
        // ends with this block.
        g.reduceClipRegion (layout.trackDisplay.reduced (2));
        paintWaveform (g, layout.trackDisplay.reduced (2));
    }
    if (! layout.statusLine.isEmpty ())
        painter.paintStatusLine (g);
    if (! layout.grip.isEmpty ())
    {
        // Dragging counts as well as hovering, because the pointer can leave the grip while it is
        // being dragged.
        const bool hot = pointer.gripHover || pointer.gripDragging;
        const auto grip = layout.grip.toFloat ();
        g.setColour (juce::Colour (hot ? 0xff3a3a48 : 0xff1c1c26));
        g.fillRect (grip.getX (), grip.getCentreY () - 0.5f, grip.getWidth (), 1.0f);
        g.setColour (hot ? accent () : juce::Colour (0xff555568));
        for (int k = -1; k <= 1; ++k)
            g.fillRect (std::floor (grip.getCentreX ()) - 1.5f + 6.0f * (float) k,
                        std::floor (grip.getCentreY ()) - 1.5f, 3.0f, 3.0f);
    }
    // Runs on every tab. Besides drawing, it refreshes the gate handle rectangles.
    painter.paintLevelBar (g);
    if (host.inputRecorder ().fileMode.load ())
        fileInput.paintFileStrip (g);
    // Under the child controls: the button that started the run stays in sight to stop it.
    painter.paintCalibrationPanel (g);
    if (currentTab == tuneTab)
        painter.paintTunePage (g);
    if (currentTab == routesTab)
        painter.paintRouteRows (g);
    g.setColour (juce::Colour (0x14ffffff));
    // Draws a thin separator 3 px above each of these controls, skipping those that are hidden or
    // have no size.
    for (juce::Component* c : std::initializer_list<juce::Component*>{&controls.presetBox, &roundTrip.roundTripButton,
                                                                      &controls.deviceButton})
        if (c->getWidth () > 0 && c->getHeight () > 0 && c->isVisible ())
            g.fillRect (c->getX (), c->getY () - 3, c->getWidth (), 1);
}

// Runs after the child components have been painted, so the fades also cover the controls inside
// the route rows. They appear only when the list can scroll and only at an end with more rows
// beyond it.
void VoiceSettingsComponent::paintOverChildren (juce::Graphics& g)
{
    if (currentTab != routesTab || routing.routeScrollMax <= 0 || layout.routeList.isEmpty ())
        return;
    const auto list = layout.routeList.toFloat ();
    const float h = (float) px (14);
    // Both colours share the same RGB and differ only in alpha, so the fade changes opacity
    // without passing through another tint.
    const juce::Colour dark (0xf207070c), clear (0x0007070c);
    // A scroll offset above 0 means rows are hidden above. At the top of the list this fade is
    // gone.
    if (routing.routeScroll > 0)
    {
        g.setGradientFill (juce::ColourGradient (dark, 0.0f, list.getY (), clear, 0.0f, list.getY () + h, false));
        g.fillRect (list.withHeight (h));
    }
    // Before the maximum offset there is still something below. Halfway down, both fades are
    // drawn.
    if (routing.routeScroll < routing.routeScrollMax)
    {
        g.setGradientFill (
            juce::ColourGradient (clear, 0.0f, list.getBottom () - h, dark, 0.0f, list.getBottom (), false));
        g.fillRect (list.withTop (list.getBottom () - h));
    }
}

void VoicePanelPainter::paintSourceStrip (juce::Graphics& g)
{
    if (panel.layout.sourceSwitch.isEmpty ())
        return;
    // The labels' order fixes the index: 0 is the microphone and 1 is file mode.
    drawSegmentedChoice (g, panel.layout.sourceSwitch, {"MIC", "FILE"},
                         panel.host.inputRecorder ().fileMode.load () ? 1 : 0, accent ());
    // Draws one on/off segment. Its state changes the fill, the dot and the text, and a segment
    // the layout left empty is skipped.
    const auto toggle = [&, this] (juce::Rectangle<int> area, bool on, juce::Colour colour, const char* text)
    {
        if (area.isEmpty ())
            return;
        VoiceStyle::drawCard (g, area.toFloat (), on, false, colour);
        if (on)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0x2e));
            g.fillRoundedRectangle (area.toFloat ().reduced (1.0f), 2.0f);
        }
        g.setColour (on ? colour : juce::Colour (0xff3a3a48));
        g.fillEllipse ((float) (area.getX () + panel.px (13) - 4), (float) (area.getY () + area.getHeight () / 2 - 4),
                       8.0f, 8.0f);
        g.setColour (juce::Colour (on ? 0xffcbd5e1 : 0xff555568));
        g.setFont (appBoldFont (8.5f));
        // The text begins after the dot, 20 scaled pixels in. A narrower segment would give a
        // negative width, so the width is held at 0.
        const int w = area.getWidth () - panel.px (20);
        g.drawText (text, area.getX () + panel.px (20), area.getY (), w < 1 ? 0 : w, area.getHeight (),
                    juce::Justification::centredLeft, true);
    };
    toggle (panel.layout.monitorSegment, panel.host.isPreviewMonitorOn (), accent (), "MONITOR");
    toggle (panel.layout.recordSegment, panel.host.isRecordArmed (), red, "RECORD");
}

// Draws the card's frame and, in its top band, a dot, the title and an optional value. The dot
// shows active and the value's colour shows lit, so the two can differ. The body below the band is
// left to the caller.
void VoicePanelPainter::paintCardHeader (juce::Graphics& g, juce::Rectangle<int> card, const juce::String& title,
                                         const juce::String& value, bool active, bool lit)
{
    VoiceStyle::drawCard (g, card.toFloat (), false, false, juce::Colour ());
    const int hh = panel.px (17);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff16161e), 0.0f, (float) card.getY (),
                                             juce::Colour (0xff101018), 0.0f, (float) (card.getY () + hh), false));
    // Stays one pixel inside the card so that its outline remains visible around the band.
    g.fillRect (card.getX () + 1, card.getY () + 1, card.getWidth () - 2, hh - 2);
    if (card.getWidth () > 2)
    {
        g.setColour (juce::Colour (0xff252530));
        g.fillRect (card.getX () + 1, card.getY () + hh, card.getWidth () - 2, 1);
    }
    const int d = panel.px (5);
    // Centres the dot in the band. At a scale of 1 the band is 17 high and the dot 5, so it starts
    // at 8 - 2 = 6 and its centre is at 8.5.
    const juce::Rectangle<float> dot ((float) (card.getX () + panel.px (6)), (float) (card.getY () + hh / 2 - d / 2),
                                      (float) d, (float) d);
    g.setColour (active ? accent () : juce::Colour (0xff2a2a36));
    g.fillEllipse (dot);
    if (active)
    {
        g.setColour (accent ().withAlpha ((juce::uint8) 0x40));
        g.fillEllipse (dot.expanded (2.0f));
    }
    const auto font = appBoldFont (9.0f);
    g.setFont (font);
    // Room is the width still free. Each piece takes at most what is left, so it cannot go below
    // zero on a narrow card. At a scale of 1 and a width of 100, room is 88, then 77 after the
    // dot. A title measuring 30 takes 34 and the gap 4, which leaves 39 for the value.
    int room = card.getWidth () - 2 * panel.px (6);
    int x = card.getX () + panel.px (6);
    const int lead = std::min (room, panel.px (11));
    x += lead, room -= lead;
    // Rounding up and adding a little slack keeps a title that fits from being shortened to an
    // ellipsis.
    const int titleWidth = std::min (room, panel.px (4) + (int) std::ceil (font.getStringWidthFloat (title)));
    g.setColour (juce::Colour (0xffa0aec0));
    g.drawText (title, x, card.getY (), titleWidth, hh, juce::Justification::centredLeft, true);
    x += titleWidth, room -= titleWidth;
    if (value.isNotEmpty ())
    {
        const int gap = std::min (room, panel.px (4));
        x += gap, room -= gap;
        g.setColour (lit ? accent () : juce::Colour (0xff555568));
        g.drawText (value, x, card.getY (), room, hh, juce::Justification::centredLeft, true);
    }
}

// Paints the splitters and the three live cards for audio, vowel and pitch. It also sets
// spectrumBounds, which must be reset on each paint before the spectrum may set it again.
void VoicePanelPainter::paintInputCards (juce::Graphics& g)
{
    // An empty audio card means the layout has placed none of the cards, so nothing else is
    // checked.
    if (panel.layout.audioCard.isEmpty ())
        return;
    for (int i = 0; i < 2; ++i)
    {
        const auto s = panel.layout.splitters[(size_t) i];
        if (s.isEmpty ())
            continue;
        // The drag index keeps the splitter lit when the pointer runs ahead of it.
        const bool hot = panel.pointer.splitterHover == i || panel.pointer.splitterDrag == i;
        g.setColour (juce::Colour (hot ? 0xff3a3a48 : 0xff1c1c26));
        g.fillRect ((float) s.getCentreX () - 0.5f, (float) (s.getY () + panel.px (4)), 1.0f,
                    (float) (s.getHeight () - panel.px (8)));
        g.setColour (hot ? accent () : juce::Colour (0xff555568));
        for (int k = -1; k <= 1; ++k)
            g.fillRect (std::floor ((float) s.getX () + (float) s.getWidth () / 2.0f) - 1.5f,
                        std::floor ((float) s.getY () + (float) s.getHeight () / 2.0f) - 1.5f + 6.0f * (float) k, 3.0f,
                        3.0f);
    }
    auto& recorder = panel.host.inputRecorder ();
    const float level = recorder.conditioning.level.load ();
    // The threshold of 0.00001 is -100 dB, so the logarithm is never taken of zero and the floor
    // is continuous with the values above it. A level of 0.1 gives -20 dB.
    const float db = level > 0.00001f ? std::max (20.0f * std::log10 (level), -100.0f) : -100.0f;
    const bool running = recorder.isRunning () || recorder.isAnalysisActive ();
    // The limit lies just above the -100 dB floor, so silence shows dashes and not a number.
    const bool shown = running && db > -99.0f;
    panel.paintCardHeader (g, panel.layout.audioCard, "Audio",
                           shown ? juce::String (juce::roundToInt (db)) + " dB" : "--",
                           panel.currentTab == VoiceSettingsComponent::inputTab, shown);
    VoiceStyle::drawInset (g, panel.layout.audioBody.toFloat (), juce::Colour ());
    panel.spectrumBounds = {}; // a card too small to draw in shows no spectrum to hover
    // The views draw 2 px inside the body, so 5 px is the smallest size that leaves a pixel to
    // draw in.
    if (panel.layout.audioBody.getWidth () >= 5 && panel.layout.audioBody.getHeight () >= 5)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (panel.layout.audioBody.reduced (2));
        if (panel.showSpectrum)
            panel.paintSpectrum (g, panel.layout.audioBody.reduced (2));
        else
            panel.paintWaveform (g, panel.layout.audioBody.reduced (2));
    }
    // With an empty value the header ignores the last argument. Only the frame and the inset are
    // drawn here for this card.
    panel.paintCardHeader (g, panel.layout.vowelCard, "Vowel", {},
                           panel.currentTab == VoiceSettingsComponent::routesTab, false);
    VoiceStyle::drawInset (g, panel.layout.vowelBody.toFloat (), juce::Colour ());
    auto& engine = panel.host.voiceEngine ();
    const float tuned = engine.displayOutput.load (), raw = engine.displayTracked.load ();
    // Shows the corrected pitch when there is one and the tracked pitch otherwise. A tuned value
    // of 0 with 220 tracked shows 220, and with both at 0 the value is not lit.
    const float p = tuned > 0.0f ? tuned : raw;
    panel.paintCardHeader (g, panel.layout.pitchCard, "Pitch", pitchCardText (p),
                           panel.currentTab == VoiceSettingsComponent::tuneTab
                               || panel.currentTab == VoiceSettingsComponent::outTab,
                           p > 0.0f);
    VoiceStyle::drawInset (g, panel.layout.pitchBody.toFloat (), juce::Colour ());
    if (panel.showPitchWheel)
        panel.paintPitchWheel (g, panel.layout.pitchBody.reduced (2));
    else
        panel.paintPitchRoll (g, panel.layout.pitchBody.reduced (1), 14.0f, cardRollCentre, false, true);
}

// Draws the most recent input as one column per pixel, coloured by level and greyed where the gate
// was closed, then adds the note events and the gate thresholds. The audio card and the TRACK page
// both use it, so it relies only on the rectangle it is given. It overwrites the shared scratch
// buffer.
void VoicePanelPainter::paintWaveform (juce::Graphics& g, juce::Rectangle<int> a)
{
    auto& recorder = panel.host.inputRecorder ();
    // The cap limits the work on very wide areas.
    const int count = juce::jlimit (1, 1600, a.getWidth ());
    const int n = waveformSampleCount (recorder.getSampleRate ());
    // With fewer than two samples or no area there is nothing to plot, and leaving here also
    // protects the divisions by n and by the width.
    if (n < 2 || a.isEmpty ())
        return;
    // The scratch buffer must hold at least n samples. Below, its first sample is taken as the one
    // at windowStart and its last as the newest.
    recorder.copyRecentInput (panel.readings.scratch.data (), n);
    // Samples per column: 4800 samples over 400 columns give 12. With fewer samples than columns
    // it is 1, and the columns past the last sample draw as a flat line.
    const int spc = std::max (1, n / count);
    // A full-scale sample reaches 46% of the height from the middle, so peaks stop just short of
    // the edges.
    const float y0 = (float) a.getY () + (float) a.getHeight () / 2.0f, H = 0.46f * (float) a.getHeight ();
    // The gate over the window: the sounding note now, undone back to the earliest event inside
    // the window, then replayed column by column.
    auto& voice = panel.host.voiceEngine ();
    // Signed, because early in a session the window can start before sample 0: with 1000 samples
    // counted and n = 4800, windowStart is -3800.
    const auto newest = (std::int64_t) recorder.inputSampleCount.load ();
    const auto windowStart = newest - n;
    std::array<VoiceEngine::NoteEvent, VoiceEngine::eventRingSize> gateEvents;
    const auto ringCount = voice.eventCount.load ();
    // Limited to what has been logged, to the number of columns and to 64. The local array has
    // eventRingSize entries, so that size must not drop below this cap.
    const auto taken = (int) std::min<std::uint32_t> (ringCount, (std::uint32_t) std::min (count, 64));
    // Walks back from the newest entry. With 10 events logged, k = 0 reads entry 9 and k = 1 entry
    // 8, each wrapped to the ring's size.
    for (int k = 0; k < taken; ++k)
        gateEvents[(size_t) k] =
            voice.events[(size_t) ((ringCount - 1 - (std::uint32_t) k) % (std::uint32_t) VoiceEngine::eventRingSize)];
    // The undo and the replay both depend on ascending positions. The replay stops at the first
    // event beyond its column, so one out of place would hold up those after it.
    std::sort (gateEvents.begin (), gateEvents.begin () + taken,
               [] (const auto& x, const auto& y) { return x.position < y.position; });
    bool open = voice.getCurrentNote () >= 0;
    // Goes backwards from the present state. Before a note-on (kind 1) the gate was closed, and
    // before a note-off or a change it was open. For an on followed by an off inside the window,
    // the off gives open and the on then gives closed, which is the state at the window's start.
    // Events at or before the start are not undone.
    for (int k = taken - 1; k >= 0; --k)
        if ((std::int64_t) gateEvents[(size_t) k].position > windowStart)
            open = gateEvents[(size_t) k].kind != 1;
    int applied = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto columnEnd = windowStart + std::min ((i + 1) * spc, n);
        // The index carries over from column to column, so each event is applied once. Only kind 0
        // closes the gate, and a note change keeps it open.
        for (; applied < taken && (std::int64_t) gateEvents[(size_t) applied].position <= columnEnd; ++applied)
            open = gateEvents[(size_t) applied].kind != 0;
        // Starting both extremes at 0 ties each column to the centre line, even when its samples
        // all have the same sign.
        float lo = 0.0f, hi = 0.0f;
        for (int k = i * spc; k < std::min ((i + 1) * spc, n); ++k)
            lo = std::min (lo, panel.readings.scratch[(size_t) k]),
            hi = std::max (hi, panel.readings.scratch[(size_t) k]);
        // Screen y grows downwards, so the highest sample gives the top. The minimum of 1 keeps
        // silence visible.
        const float top = y0 - hi * H, D = std::max (1.0f, (y0 - lo * H) - top);
        const float b = std::max (std::abs (lo), std::abs (hi));
        // Blends by peak in three spans: green to lime up to 0.6, lime to amber up to 0.85 and
        // amber to red at full scale. A peak of 0.7 gives (0.7 - 0.6) * 4, so 40% of the way from
        // lime to amber. The factor 4 is 1 / 0.25, the width of that span.
        juce::Colour c = b < 0.6f    ? juce::Colour (0xff22c55e).interpolatedWith (juce::Colour (0xffa3e635), b / 0.6f)
                         : b < 0.85f ? juce::Colour (0xffa3e635).interpolatedWith (amber, (b - 0.6f) * 4.0f)
                                     : amber.interpolatedWith (red, juce::jlimit (0.0f, 1.0f, (b - 0.85f) / 0.15f));
        if (! open)
            c = c.interpolatedWith (juce::Colour (0xff8a94a6), 0.55f);
        g.setColour (c.withAlpha (open ? 0.34f : 0.12f));
        g.fillRect ((float) (a.getX () + i), top, 1.0f, D);
        // A brighter core covers the middle 30% of the column. For one 40 px high it is 12 px,
        // starting 14 px below the top.
        const float K = std::max (1.0f, 0.3f * D);
        g.setColour (c.withAlpha (open ? 0.95f : 0.38f));
        g.fillRect ((float) (a.getX () + i), top + (D - K) / 2.0f, 1.0f, K);
    }
    // Drawn after the columns so that the centre line stays visible across them.
    g.setColour (juce::Colour (0x99252530));
    g.fillRect (a.getX (), (int) y0, a.getWidth (), 1);
    auto& engine = panel.host.voiceEngine ();
    // Note events inside the window: changes as diamonds, note-ons from the top, note-offs from below.
    {
        const auto u = recorder.inputSampleCount.load ();
        const auto logged = engine.eventCount.load ();
        const auto shown = std::min<std::uint32_t> (logged, (std::uint32_t) std::min (a.getWidth (), 64));
        const float scale = (float) a.getWidth () / (float) n;
        for (std::uint32_t k = 0; k < shown; ++k)
        {
            const auto& e = engine.events[(size_t) ((logged - 1 - k) % (std::uint32_t) VoiceEngine::eventRingSize)];
            // The event's age in samples. A negative one lies ahead of the sample count just read
            // and is skipped, as is one older than the window.
            const auto age = (std::int64_t) u - (std::int64_t) e.position;
            if (age < 0 || age > n)
                continue;
            // The right edge is the present. With 4800 samples over 400 px, an event 1200 samples
            // old lies 100 px to the left of it.
            const float gx = (float) a.getRight () - (float) age * scale;
            juce::Path mark;
            if (e.kind == 2)
            {
                g.setColour (juce::Colours::white.withAlpha (0.75f));
                g.fillRect (gx - 0.5f, y0 - 0.28f * (float) a.getHeight (), 1.0f, 0.56f * (float) a.getHeight ());
                mark.addQuadrilateral (gx, y0 - 4.0f, gx + 3.0f, y0, gx, y0 + 4.0f, gx - 3.0f, y0);
            }
            else
            {
                g.setColour (e.kind == 1 ? green : amber);
                g.fillRect (gx - 0.5f, (float) a.getY (), 1.0f, (float) a.getHeight ());
                const float edge = e.kind == 1 ? (float) a.getY () : (float) a.getBottom ();
                // The triangle points into the plot: down from the top edge for a note-on, up from
                // the bottom edge for a note-off.
                mark.addTriangle (gx - 3.0f, edge, gx + 3.0f, edge, gx, edge + (e.kind == 1 ? 4.0f : -4.0f));
            }
            g.fillPath (mark);
        }
    }
    // Draws one threshold as dashes mirrored above and below the centre line, at the same scale as
    // the waveform, so a column that reaches the dashes has reached the threshold. The two
    // thresholds fade from opposite sides, which keeps them apart even when their levels are
    // close.
    const auto drawGateDashes = [&] (float v, juce::Colour colour, bool on, const char* label)
    {
        const float gOff = juce::jlimit (0.0f, 1.0f, v) * H;
        for (float xd = (float) a.getX (); xd < (float) a.getRight (); xd += 6.0f)
        {
            const float m = (xd - (float) a.getX ()) / (float) std::max (a.getWidth (), 1);
            // The ON dashes are solid over the left 20% and gone at 58% of the width. The OFF
            // dashes appear at 42% and are solid from 80%.
            const float f = ((on ? 1.0f - m : m) - 0.42f) / 0.38f;
            if (f <= 0.0f)
                continue;
            const float t = std::min (f, 1.0f);
            g.setColour (juce::Colour (0xff060809).withAlpha (0.85f * t));
            // A dark bed one pixel larger than the dash makes it readable on top of bright
            // columns.
            g.fillRect (xd - 0.5f, y0 - gOff - 1.0f, 4.0f, 3.0f);
            g.setColour (colour.withAlpha (0.95f * t));
            g.fillRect (xd, y0 - gOff, 3.0f, 1.0f);
            g.setColour (colour.withAlpha (0.25f * t));
            g.fillRect (xd, y0 + gOff, 3.0f, 1.0f);
        }
        const int w = panel.px (24), h = panel.px (10);
        // Each label sits where its own dashes are strongest: ON at the left above the upper line,
        // OFF at the right below the lower one.
        const juce::Rectangle<int> box =
            on ? juce::Rectangle<int> (a.getX () + 2, (int) (y0 - gOff) - panel.px (11), w, h)
               : juce::Rectangle<int> (a.getRight () - w - 2, (int) (y0 + gOff) + panel.px (1), w, h);
        g.setColour (juce::Colour (0xd8060809));
        g.fillRoundedRectangle (box.expanded (1, 0).toFloat (), 2.0f);
        g.setColour (colour);
        g.setFont (appBoldFont (7.5f));
        g.drawText (label, box, on ? juce::Justification::centredLeft : juce::Justification::centredRight, true);
    };
    drawGateDashes (engine.gateOn.load (), accent (), true, "ON");
    drawGateDashes (engine.gateOff.load (), amber, false, "OFF");
}

// Turns the newest 1024 samples into 40 bars spaced evenly in log frequency, then draws the input
// filters' response and the readout of the hovered band. It also stores the rectangles of the plot
// and of the filter handles, so these are valid only for the last paint.
void VoicePanelPainter::paintSpectrum (juce::Graphics& g, juce::Rectangle<int> area)
{
    auto& recorder = panel.host.inputRecorder ();
    panel.spectrumBounds = area.toFloat ();
    const auto a = panel.spectrumBounds;
    recorder.copyRecentInput (panel.readings.scratch.data (), 1024);
    // The transform works in place on a buffer twice its size, with the samples in the first half,
    // so the previous frame's results have to be cleared first.
    panel.readings.fftBuffer.fill (0.0f);
    double windowSum = 0.0;
    for (int i = 0; i < 1024; ++i)
        windowSum += 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / 1023.0);
    // Makes up for the level the Hann window removes. Its weights add up to 511.5, so the factor
    // is close to 2.
    const double norm = 1024.0 / std::max (windowSum, 1e-9);
    for (int i = 0; i < 1024; ++i)
        panel.readings.fftBuffer[(size_t) i] =
            panel.readings.scratch[(size_t) i]
            * (float) ((0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / 1023.0)) * norm);
    // The bin arithmetic below assumes a transform of 1024 points, so its size and the constants
    // must change together.
    panel.readings.fft.performFrequencyOnlyForwardTransform (panel.readings.fftBuffer.data ());
    // The lower limit keeps the divisions below valid while the recorder reports no rate.
    const double rate = std::max (recorder.getSampleRate (), 8000.0);
    // The ratio of the plot's top to its bottom frequency: 60 Hz times this is 14000 Hz. The bars,
    // the curve, the handles and the readout share it, so they line up.
    const double r = 233.33333333333334;
    const float bw = a.getWidth () / 40.0f;
    for (int j = 0; j < 40; ++j)
    {
        const double lo = 60.0 * std::pow (r, j / 40.0), hi = 60.0 * std::pow (r, (j + 1) / 40.0);
        // Low bands are narrower than a bin, so each gets at least one. At 48000 Hz the first
        // band, 60 to about 69 Hz, computes 1 for both ends and is widened to read bin 1. Bin 0,
        // the constant part of the signal, is left out.
        const int k0 = juce::jlimit (1, 511, (int) (lo / rate * 1024.0));
        const int k1 = juce::jlimit (k0 + 1, 512, (int) (hi / rate * 1024.0));
        float m = 0.0f;
        // Takes the strongest bin, not an average, so a single tone stands as high in a wide band
        // as in a narrow one.
        for (int k = k0; k < k1; ++k)
            m = std::max (m, panel.readings.fftBuffer[(size_t) k]);
        const float db = gainToDecibels (m / 64.0f, -70.0f);
        // Moves 30% of the way to the new value on each paint, so from -40 towards -30 it goes to
        // -37. Only the hover readout uses this smoothed value, which keeps its digits steady,
        // while the bars follow the direct one.
        panel.readings.freqViewBands[(size_t) j] += 0.3f * (db - panel.readings.freqViewBands[(size_t) j]);
        const float E = a.getBottom () - juce::jlimit (0.0f, 1.0f, (db + 70.0f) / 70.0f) * a.getHeight ();
        if (a.getBottom () - E > 0.6f)
        {
            g.setColour (j == panel.pointer.hoverBand ? juce::Colour (0xff4ade80)
                                                      : accent ().withAlpha ((juce::uint8) 0xbf));
            g.fillRect (a.getX () + (float) j * bw + 0.5f, E, bw - 1.0f, a.getBottom () - E);
        }
    }
    const auto& cond = recorder.conditioning;
    const float hpf = cond.lowCutHz.load (), lpf = cond.highCutHz.load ();
    // A cutoff outside these ranges counts as switched off and gets neither curve nor handle. At
    // 48000 Hz the upper limit for the high cut is 21600 Hz.
    const bool lowShown = hpf >= 20.0f && hpf <= 2000.0f, highShown = lpf >= 200.0f && lpf <= 0.45 * rate;
    // Cleared first, so a filter that is no longer shown leaves no handle behind.
    panel.filterHandleBounds = {};
    if (lowShown || highShown)
    {
        juce::Path path;
        const int steps = (int) a.getWidth ();
        for (int k = 0; k <= steps; ++k)
        {
            // The inverse of the handle's position formula below, giving the frequency at each
            // pixel column.
            const double f = 60.0 * std::pow (r, (double) k / std::max (a.getWidth (), 1.0f));
            // The two flags keep a hidden filter out of the combined response.
            const double m = filterChainMagnitude (f, lowShown, hpf, highShown, lpf, rate);
            const float db = gainToDecibels ((float) m, -70.0f);
            const float y = a.getBottom () - juce::jlimit (0.0f, 1.0f, (db + 70.0f) / 70.0f) * a.getHeight ();
            if (k == 0)
                path.startNewSubPath (a.getX (), y);
            else
                path.lineTo (a.getX () + (float) k, y);
        }
        g.setColour (juce::Colour (0x73eab308));
        g.strokePath (path, juce::PathStrokeType (1.0f));
        int index = 0;
        for (const auto& [shown, f] : {std::pair<bool, float>{lowShown, hpf}, std::pair<bool, float>{highShown, lpf}})
        {
            if (shown)
            {
                // Position on the log scale, with 60 Hz at the left, 14000 Hz at the right and
                // about 917 Hz in the middle. A low cut below 60 Hz is held at the left edge.
                const float x =
                    a.getX ()
                    + juce::jlimit (0.0f, 1.0f, (float) (std::log (std::max (f, 60.0f) / 60.0) / std::log (r)))
                          * a.getWidth ();
                // The grab area is much wider than the 1.5 px line it surrounds.
                panel.filterHandleBounds[(size_t) index] = {(int) x - panel.px (5), (int) a.getY (), panel.px (10),
                                                            (int) a.getHeight ()};
                g.setColour (amber);
                g.fillRect (x - 0.75f, a.getY (), 1.5f, a.getHeight ());
                g.fillRoundedRectangle (x - 3.0f, a.getY () + 1.0f, 6.0f, 6.0f, 1.5f);
            }
            // Advances for a hidden filter too, so slot 0 always belongs to the low cut and slot 1
            // to the high cut.
            ++index;
        }
    }
    // An index outside the 40 bands means that none is hovered.
    if (panel.pointer.hoverBand >= 0 && panel.pointer.hoverBand < 40)
    {
        const double lo = 60.0 * std::pow (r, panel.pointer.hoverBand / 40.0),
                     hi = 60.0 * std::pow (r, (panel.pointer.hoverBand + 1) / 40.0);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (a.getX () + (float) panel.pointer.hoverBand * bw, a.getY (), bw, a.getHeight ());
        // The geometric mean is the band's centre on a log scale. Band 20 comes out at about 981
        // Hz.
        const double F = std::sqrt (lo * hi);
        const juce::String text =
            (F >= 1000.0 ? formatFixed (F / 1000.0, 2) + " kHz" : juce::String (juce::roundToInt (F)) + " Hz") + "   "
            + formatFixed (panel.readings.freqViewBands[(size_t) panel.pointer.hoverBand], 1) + " dB";
        const auto font = appBoldFont (10.0f);
        const float width =
            (float) std::max (panel.px (96), (int) std::ceil (font.getStringWidthFloat (text)) + panel.px (12));
        // Centres the box over the band but keeps it inside the plot. The inner maximum covers a
        // box wider than the plot, where the upper limit would otherwise fall below the lower one.
        const float left = juce::jlimit (a.getX (), std::max (a.getX (), a.getRight () - width),
                                         a.getX () + ((float) panel.pointer.hoverBand + 0.5f) * bw - width / 2.0f);
        const juce::Rectangle<float> box (left, a.getY () + 2.0f, width, (float) panel.px (15));
        g.setColour (juce::Colour (0xe60a0d12));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (accent ().withAlpha ((juce::uint8) 0x80));
        g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xeb));
        g.setFont (font);
        g.drawText (text, box, juce::Justification::centred, true);
    }
}

// Paints the meter from back to front: dim zones, the current peak, the scale, the gate markers,
// the held peak and the readout. It also stores the gate handle rectangles, which the hover test
// further down reads.
void VoicePanelPainter::paintLevelBar (juce::Graphics& g)
{
    VoiceStyle::drawInset (g, panel.layout.levelBar.toFloat (), juce::Colour ());
    const auto M = meterArea ();
    g.setColour (juce::Colour (0xff05050a));
    g.fillRoundedRectangle (M, 1.5f);
    auto& engine = panel.host.voiceEngine ();
    const float onDb = gainToDecibels (engine.gateOn.load (), -60.0f);
    const float offDb = gainToDecibels (engine.gateOff.load (), -60.0f);
    for (int i = 0; i < 2; ++i)
    {
        // Slot 0 is the opening threshold and slot 1 the closing one, an order the later loops
        // repeat. Each handle is 6 scaled pixels wide and centred on its threshold.
        const float x = levelBarX (M, i == 0 ? onDb : offDb);
        panel.gateHandleBounds[(size_t) i] = {(int) (x - (float) panel.px (3)), (int) M.getY (), panel.px (6),
                                              (int) M.getHeight ()};
    }
    struct Zone
    {
        float from, to;
        juce::uint32 colour;
    };
    // The zones join without gaps from -60 to 0 dB. Both the dim background and the bright fill
    // run over this table, so a changed limit has to be changed in both neighbours.
    static constexpr Zone zones[] = {{-60.0f, -40.0f, 0xff475569},
                                     {-40.0f, -18.0f, 0xff0e7490},
                                     {-18.0f, -6.0f, 0xff22c55e},
                                     {-6.0f, -3.0f, 0xffeab308},
                                     {-3.0f, 0.0f, 0xffef4444}};
    for (const auto& z : zones)
    {
        g.setColour (juce::Colour (z.colour).withAlpha (0.16f));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (levelBarX (M, z.from), M.getY (), levelBarX (M, z.to),
                                                                M.getBottom ()));
    }
    {
        const float L = gainToDecibels (panel.readings.inputPeak, -60.0f);
        juce::Graphics::ScopedSaveState state (g);
        juce::Path outline;
        // The fill is made of plain rectangles, so clipping to this outline gives it the meter's
        // rounded ends.
        outline.addRoundedRectangle (M, 1.5f);
        g.reduceClipRegion (outline);
        for (const auto& z : zones)
        {
            // Fills each zone up to the peak. At -12 dB the first two zones are full, the third
            // runs from -18 to -12 and the last two are skipped.
            const float end = std::min (z.to, L);
            if (z.from < end)
            {
                g.setColour (juce::Colour (z.colour));
                g.fillRect (juce::Rectangle<float>::leftTopRightBottom (levelBarX (M, z.from), M.getY (),
                                                                        levelBarX (M, end), M.getBottom ()));
            }
        }
        g.setColour (juce::Colour (0x14ffffff));
        g.fillRect (M.getX (), M.getY (), M.getWidth (), 1.0f);
    }
    g.setFont (appFont (8.0f));
    for (float d : {-40.0f, -24.0f, -18.0f, -12.0f, -6.0f})
    {
        const float x = levelBarX (M, d);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.fillRect (x, M.getY (), 1.0f, M.getHeight ());
        // Comparing floats for equality works here because d takes exactly the literals in the
        // list.
        if (d == -18.0f || d == -6.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.45f));
            g.drawText (juce::String ((int) d), juce::Rectangle<float> (x + 2.0f, M.getY (), 20.0f, M.getHeight ()),
                        juce::Justification::centredLeft, false);
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        const float d = i == 0 ? onDb : offDb;
        const auto hit = panel.gateHandleBounds[(size_t) i];
        // The drag value counts from 1, so 1 is the opening handle and 2 the closing one. Hovering
        // is judged from the mouse position at paint time, with the handle widened by 3 scaled
        // pixels on each side.
        const bool hot =
            panel.pointer.gateDrag == i + 1 || hit.expanded (panel.px (3), 0).contains (panel.getMouseXYRelative ());
        const float x = levelBarX (M, d);
        g.setColour ((i == 0 ? green : amber).withAlpha (hot ? 0.95f : 0.28f));
        g.fillRect (x - 0.5f, M.getY () - 2.0f, hot ? 2.0f : 1.0f, M.getHeight () + 4.0f);
    }
    // Runs backwards so the opening threshold is drawn last and stays on top where the two meet.
    for (int i = 1; i >= 0; --i)
    {
        const float level = i == 0 ? engine.gateOn.load () : engine.gateOff.load ();
        const float d = i == 0 ? onDb : offDb;
        // Leaves out a threshold of zero or one resting on the meter's floor. The negated
        // comparison also rejects a NaN, which a plain level <= 0 would let through.
        if (! (level > 0.0f) || d <= -59.5f)
            continue;
        const float x = levelBarX (M, d), f = std::min (0.55f * M.getHeight (), 4.0f);
        const auto colour = (i == 0 ? accent () : amber).withAlpha ((juce::uint8) 0xf2);
        g.setColour (colour);
        g.fillRect (x - 0.5f, M.getY (), 1.0f, M.getHeight ());
        juce::Path flag;
        // The flags point outwards, the opening one to the right and the closing one to the left,
        // so they do not cover each other when the opening threshold is the higher.
        flag.addTriangle (x, M.getY (), x + (i == 0 ? f : -f), M.getY (), x, M.getY () + f);
        g.fillPath (flag);
    }
    // The fill above follows inputPeak, while this line and the number follow the held peak, so a
    // short peak can still be read after the fill has dropped.
    const float P = gainToDecibels (panel.readings.heldPeak, -60.0f);
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.fillRect (levelBarX (M, P) - 0.5f, M.getY (), 1.0f, M.getHeight ());
    // Uses the same width that meterArea() takes off the bar, and so fills the space beside the
    // meter.
    auto readout =
        panel.layout.levelBar.withTrimmedLeft (std::max (0, panel.layout.levelBar.getWidth () - panel.px (52)))
            .reduced (3, 0);
    g.setFont (appBoldFont (9.0f));
    g.setColour (levelReadoutColour (P));
    // Dashes stand for silence. A very quiet signal above the limit shows the conversion's floor
    // of -60.0.
    g.drawText (panel.readings.heldPeak <= 0.00001f ? juce::String ("--") : formatFixed (P, 1), readout,
                juce::Justification::centredRight, false);
    if (panel.readings.clipHoldTicks > 0)
    {
        g.setColour (red);
        g.fillRect (M.getRight () - 3.0f, (float) panel.layout.levelBar.getY (), 3.0f,
                    (float) panel.layout.levelBar.getHeight ());
    }
}

// Gathers the live values into one BusStatus and lets statusLine() choose the text and both
// colours. Nothing is decided here, so a new condition belongs in that function and its input
// struct.
void VoicePanelPainter::paintStatusLine (juce::Graphics& g)
{
    BusStatus s;
    s.feedbackSuppressed = panel.host.voiceEngine ().steadyTone.load ();
    s.sideChainActive = panel.readings.sideChainActive;
    s.busInputActive = panel.readings.busInputActive;
    s.senderAlive = panel.readings.senderAlive;
    s.dawInputConnected = panel.readings.dawInputConnected;
    s.busMismatchShown = panel.readings.busMismatchShown;
    s.readerConflictChanged = panel.readings.readerConflictChanged;
    s.senderRateMismatch = panel.readings.senderRateMismatch;
    s.senderSampleRate = panel.readings.senderSampleRate;
    // A single call supplies both the rate and the bus index, and the routing hint uses the same
    // index, so the line speaks of one bus throughout.
    const auto status = panel.host.liveStatus ();
    s.hostSampleRate = status.hostSampleRate;
    s.busIndex = status.busIndex;
    const auto line = statusLine (s, panel.host.hostRoutingHint (status.busIndex));
    const auto area = panel.layout.statusLine;
    g.setColour (line.dot);
    // The dot is 5 px wide with its centre 4 px from the left edge. The text starts 12 scaled
    // pixels in and so clears it.
    g.fillEllipse ((float) (area.getX () + 4) - 2.5f, (float) (area.getY () + area.getHeight () / 2) - 2.5f, 5.0f,
                   5.0f);
    g.setColour (line.colour);
    g.setFont (appBoldFont (9.0f));
    g.drawText (line.text, area.withTrimmedLeft (panel.px (12)), juce::Justification::centredLeft, true);
}

// The page's resting content. During a run paintCalibrationPanel() is drawn later and puts its
// card on top.
void VoicePanelPainter::paintCalPage (juce::Graphics& g)
{
    panel.paintGuidedSetup (g);
    panel.paintVowelTakeGrid (g);
}

// The layout makes the choice: a rectangle for the inactive message means the triggers are off,
// and an empty one means the pads are shown.
void VoicePanelPainter::paintTriggerPage (juce::Graphics& g)
{
    if (panel.layout.trigInactive.isEmpty ())
    {
        panel.trigKit.paintTrigPads (g);
        return;
    }
    // Each margin is capped at half the size, so a tiny area shrinks to nothing and does not turn
    // inside out.
    auto text =
        panel.layout.trigInactive.reduced (std::min (panel.px (18), panel.layout.trigInactive.getWidth () / 2),
                                           std::min (panel.px (10), panel.layout.trigInactive.getHeight () / 2));
    g.setFont (appBoldFont (12.0f));
    g.setColour (juce::Colour (0xffcbd5e1));
    // The heading takes its strip off the top first, and the explanation gets the rest after a
    // small gap.
    g.drawFittedText ("Triggers are off.", text.removeFromTop (std::min (text.getHeight (), panel.px (18))),
                      juce::Justification::centred, 1);
    text.removeFromTop (panel.px (6));
    g.setFont (appFont (11.0f));
    g.setColour (juce::Colour (0xff64748b));
    g.drawFittedText ("Switch them on above to teach percussive sounds and fire samples or notes from them. Your "
                      "sung notes are untouched either way.",
                      text, juce::Justification::centredTop, 3);
}

} // namespace quirkstave
