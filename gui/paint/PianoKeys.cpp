/*
 * Paints the piano keys column at the left of the roll and the small ticks that show sounding
 * pitches lying between keys. Both painting methods first gather the sounding pitches into the
 * shared soundingScratch through collectSoundingPitches, so neither needs the other to have run.
 * The main paint turns those pitches into a strength per key, then goes down the visible rows,
 * laying the key body, its translucent marks and its name in that order. The ticks are placed at
 * the exact pitch instead of being spread over two keys.
 */
#include "appearance/Theme.h"
#include "gui/paint/GridShades.h"
#include "gui/paint/NoteNaming.h"
#include "gui/paint/OverlayPasses.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
int mod12 (int n) noexcept
{
    // In C++ the remainder of a negative number is negative or zero, so 12 is added before the
    // second remainder: -1 gives -1, then 11, and 11 stays 11.
    return ((n % 12) + 12) % 12;
}
} // namespace

void PianoKeysPass::collectSoundingPitches (std::vector<SoundingPair>& out) const
{
    // The song's own beat is used while a song is on and its beat is not negative; otherwise the
    // displayed playhead decides.
    const auto& song = view.cursor.song;
    const double beat = song.on && song.beat >= 0.0 ? song.beat : view.displayedPlayheadBeat ();
    // The namespace is spelled out because this member hides the free function of the same name.
    quirkstave::collectSoundingPitches (notes, isPlaying.load (), beat, song, out);
}

void PianoKeysPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& geo = geometry;
    const int kw = geo.keysWidth, height = getHeight (), header = geo.headerHeight;
    // The extra pixels past kw take in the separator line drawn at x = kw at the end, so a repaint
    // of that line alone is not skipped.
    if (! g.getClipBounds ().intersects (juce::Rectangle<int> (0, 0, kw + 2, height)))
        return;
    settleBackground ();

    const auto& theme = Theme::get ();
    const auto& keys = view.keys;
    const auto& pitchGrid = naming.grid;
    const auto accent = theme.accent ();
    const float v = geo.pixelsPerRow (), s = geo.uiScale;
    const bool realistic = settings.realisticPianoKeys;
    const auto flatBlack = darkerBy (theme.background (), 0.35f), flatWhite = brighterBy (theme.background (), 0.12f);
    const bool brighterIsLight = hsbBrightness (flatWhite) > 0.5f;

    // How strongly each key sounds at the playhead: a pitch between two keys lights both.
    std::array<float, 128> level{};
    collectSoundingPitches (soundingScratch);
    for (const auto& [base, offset] : soundingScratch)
    {
        const double w = base + offset;
        // A pitch that is not finite has no key, and converting it to an index would be undefined.
        if (! std::isfinite (w))
            continue;
        // The fraction splits the strength: 60.25 gives key 60 a level of 0.75 and key 61 a level
        // of 0.25. Where pitches share a key the stronger one counts, not the sum. Each neighbour
        // is range-checked by itself, so a pitch just below 0 can still light key 0.
        const double i = std::floor (w);
        const float f = (float) (w - i);
        if (i >= 0.0 && i <= 127.0)
            level[(size_t) i] = juce::jmax (level[(size_t) i], 1.0f - f);
        if (i + 1.0 >= 0.0 && i + 1.0 <= 127.0)
            level[(size_t) i + 1] = juce::jmax (level[(size_t) i + 1], f);
    }
    const bool tuningMode = keys.tuningRoot >= 0;
    const int root = tuningMode ? keys.tuningRoot : 0;
    // A chord preview replaces the audition notes while it has any; the two are not merged.
    const auto& chordList = ! keys.chordPreviewNotes.empty () ? keys.chordPreviewNotes : keys.auditionNotes;
    // The 128 keys are bits in two 64-bit words: key 69 is bit 5 of word 1.
    auto held = [&keys] (int k)
    { return k >= 0 && k < 128 && ((keys.heldInputNotes[(size_t) (k >> 6)] >> (k & 63)) & 1u) != 0; };
    auto played = [&keys] (int k)
    { return k >= 0 && k < 128 && ((keys.instrumentKeys[(size_t) (k >> 6)] >> (k & 63)) & 1u) != 0; };
    auto contains = [] (const std::vector<int>& list, int k)
    { return std::find (list.begin (), list.end (), k) != list.end (); };

    const int rowCount = geo.rowCount ();
    const int first = geo.scrollY < 1.0f ? 0 : (int) geo.scrollY;
    const int last = juce::jmin ((int) (128.0f / geo.zoomY + geo.scrollY) + 1, rowCount - 1);
    const float bw = 0.74f * (float) kw;
    // Row tops are whole pixels, held at the header's lower edge. A row's bottom is the next row's
    // top, so neighbouring rows meet without a gap or a blended seam.
    auto rowY = [&] (int i)
    { return (int) std::floor (juce::jmax (geo.noteNumberToY (geo.rowNoteNumber (i)), (float) header)); };

    for (int i = first; i <= last; ++i)
    {
        const int K = geo.rowNoteNumber (i);
        const float F = geo.noteNumberToY (K);
        if ((float) header > F + v || F > (float) height)
            continue;
        const int pc = mod12 (K);
        const bool black = RollNaming::isBlackKey (pc);
        const int top = rowY (i), bottom = rowY (i + 1);
        // At small zooms two tops can round to the same pixel; the row still gets one.
        const int J = juce::jmax (1, bottom - top);
        const float y = juce::jmax (F, (float) header);

        juce::Colour fillColour;
        if (realistic)
        {
            fillColour = black ? juce::Colour (0xff1b2027) : juce::Colour (0xffedf0f4);
            // The light colour goes down across the whole width first, so that a black key, which
            // covers only the left 74 percent, leaves the light strip of its neighbours showing to
            // its right.
            g.setColour (juce::Colour (0xffedf0f4));
            g.fillRect (0, top, kw, J);
            if (black)
            {
                g.setColour (juce::Colour (0xff1b2027));
                g.fillRect (0, top, (int) bw, J);
                g.setColour (juce::Colour (0x33000000));
                g.fillRect ((int) bw - 1, top, 1, J);
            }
            // Rows under 4 pixels high get no edge lines, which would otherwise take up much of
            // the key.
            if (v >= 4.0f)
            {
                g.setColour (juce::Colour (0x2e000000));
                if (black)
                {
                    g.fillRect (juce::Rectangle<float> (0.0f, (float) (top + J - 1), bw, 1.0f));
                    // Beyond the black key's end, the two white keys around it meet halfway down
                    // its row.
                    g.fillRect (juce::Rectangle<float> (bw, (float) (top + J / 2), (float) kw - bw, 1.0f));
                }
                else
                {
                    // With a black key below, the line stops at that key's length, because the
                    // white key runs on to the right of it.
                    const bool belowBlack = RollNaming::isBlackKey (mod12 (geo.rowNoteNumber (i + 1)));
                    g.fillRect (
                        juce::Rectangle<float> (0.0f, (float) (top + J - 1), belowBlack ? bw : (float) kw, 1.0f));
                }
                const bool aboveBlack = RollNaming::isBlackKey (mod12 (geo.rowNoteNumber (i - 1)));
                g.setColour (juce::Colour (black ? 0x12ffffff : 0x26ffffff));
                g.fillRect (juce::Rectangle<float> (0.0f, y + 1.0f, black || aboveBlack ? bw : (float) kw, 1.0f));
            }
        }
        else
        {
            fillColour = black ? flatBlack : flatWhite;
            g.setColour (fillColour);
            g.fillRect (0, top, kw, J);
        }

        // The marks, each over the full row and as a bar at its right edge.
        auto mark = [&] (juce::Colour c, float rowAlpha, float barAlpha)
        {
            // The fills are translucent and add up, so a key that is in the scale, sounding and
            // held shows all three. A zero alpha leaves out that part.
            if (rowAlpha > 0.0f)
            {
                g.setColour (c.withAlpha (rowAlpha));
                g.fillRect (juce::Rectangle<float> (0.0f, y, (float) kw, v));
            }
            if (barAlpha > 0.0f)
            {
                g.setColour (c.withAlpha (barAlpha));
                g.fillRect (juce::Rectangle<float> ((float) kw - 3.0f, y, 3.0f, v));
            }
        };
        if (pitchGrid.scaleHighlight && pitchGrid.isPitchInScale (K))
            mark (pc == pitchGrid.scaleRoot ? brighterBy (accent, 0.35f) : accent,
                  pc == pitchGrid.scaleRoot ? 0.16f : 0.06f, 0.0f);
        if (K == view.soundingPreviewNote || K == keys.keyboardAuditionNote || K == keys.dragPreviewNote
            || (keys.computerKeyboardMode && keys.computerKeyboardHeld.count (K) > 0))
            mark (accent, 0.45f, 0.70f);
        if (K >= 0 && K < 128 && level[(size_t) K] > 0.01f)
            mark (accent, level[(size_t) K] * 0.35f, level[(size_t) K] * 0.6f);
        if (contains (view.gestures.dragAuditionNoteNumbers, K))
            mark (accent, 0.35f, 0.6f);
        if (contains (chordList, K))
            mark (accent, 102.0f / 255.0f, 166.0f / 255.0f);
        // A held key takes this mark in place of the instrument's. Both tests are false outside
        // 0..127, so level is not indexed out of range below.
        if (view.hostAttached && held (K))
            mark (accent, 0.5f, 0.8f);
        // What the built-in instrument plays from elsewhere (the input, a cue, a preview) lights
        // its key as the playhead's notes do; a key lit already is not lit twice.
        else if (view.hostAttached && played (K) && ! (level[(size_t) K] > 0.01f))
            mark (accent, 0.35f, 0.6f);
        if (tuningMode && pc == root)
            mark (juce::Colour (0xfffbbf24), 76.0f / 255.0f, 166.0f / 255.0f);

        // The row's name.
        const auto row = naming.rowInfo.find (K);
        const bool custom = row != naming.rowInfo.end ();
        // C rows and rows with their own entry are named at any zoom, others from 14 pixels.
        // Folded rows also name the scale root, and the rest from 10 pixels.
        if (! (pc == 0 || v >= 14.0f || custom || (geo.rowsFolded && (pc == pitchGrid.scaleRoot || v >= 10.0f))))
            continue;
        auto label = naming.rowLabel (K);
        if (tuningMode && K >= 0 && K < 128 && keys.degreeTexts[(size_t) K].isNotEmpty ())
            label << "  " << keys.degreeTexts[(size_t) K];
        const bool lightKey = realistic ? ! black : hsbBrightness (fillColour) > 0.45f;
        juce::Colour colour;
        float h0 = 13.0f;
        if (tuningMode)
        {
            h0 = 12.0f;
            if (pc == root)
                colour = juce::Colour (lightKey ? 0xffb45309 : 0xfffbbf24);
            else
                colour = lightKey ? juce::Colour (0xff1e293b).withAlpha (0.85f) : juce::Colours::white.withAlpha (0.9f);
        }
        else if (! pitchGrid.scaleHighlight)
            colour = juce::Colour (lightKey ? 0xff555555 : 0xffb0bec5);
        else if (pitchGrid.isPitchInScale (K))
            colour = lightKey ? scaledChannels (accent, 0.7692308f) : accent;
        else
            colour = juce::Colour (brighterIsLight ? 0xff2a2a2a : 0xffb0bec5).withAlpha (0.32f);
        // The text is a pixel lower than the row, in unscaled units, up to h0: a 22 pixel row at
        // scale 1.5 gives 14, cut to 13 or, in tuning mode, 12.
        const auto font = fonts.get (RollFonts::ui, juce::jmin ((v - 1.0f) / s, h0));
        const int tw = juce::jmax (12, realistic && black ? (int) bw - 4 : kw - 4);
        // A slight excess is left to the squeezing in drawFittedText. Past 10 percent the octave
        // number goes, found by the two spaces put in above: "C4  3/2" becomes "C 3/2".
        if (tuningMode && font.getStringWidthFloat (label) > (float) tw * 1.1f)
        {
            const int gap = label.indexOf ("  ");
            const auto left = gap < 0 ? label : label.substring (0, gap);
            const auto right = gap < 0 ? juce::String () : label.substring (gap + 2);
            label = left.trimCharactersAtEnd ("-0123456789") + " " + right;
        }
        g.setColour (colour);
        g.setFont (font);
        g.drawFittedText (label, 2, (int) y, tw, (int) v, juce::Justification::centred, 1, 0.55f);
        if (custom && row->second.autoColour)
        {
            g.setColour (juce::Colour (row->second.colour));
            g.fillEllipse ((float) kw - 8.0f, y + 2.0f, 5.0f, 5.0f);
        }
    }

    if (height > header)
    {
        g.setColour (applyGridBrightness (juce::Colour (theme.currentSkin ().gridLine)));
        g.fillRect (kw, header, 1, height - header);
    }
}

void PianoKeysPass::drawMicroPitchTicks (juce::Graphics& g)
{
    collectSoundingPitches (soundingScratch);
    if (soundingScratch.empty ())
        return;
    const int kw = geometry.keysWidth;
    const int m = (int) juce::jmin ((float) getHeight (), geometry.noteArea ().getY ());
    const float v = geometry.pixelsPerRow ();
    juce::Graphics::ScopedSaveState state (g);
    // Keeps ticks out of the header; the saved state restores the caller's clip on return.
    g.reduceClipRegion (0, m, kw, getHeight () - m);
    g.setColour (Theme::get ().accent ());
    for (const auto& [base, offset] : soundingScratch)
    {
        const double w = base + offset;
        // Pitches within 0.02 of a whole key get no tick: 60.01 has none, 60.25 has one.
        if (! std::isfinite (w) || std::abs (w - std::round (w)) <= 0.02)
            continue;
        // Half a row is added to reach the row's middle, and the 3 pixel tick is centred on that
        // by the 1.5 taken off.
        const float y = geometry.pitchOffsetToDeltaY (base, offset) + geometry.pitchToY (base) + v / 2.0f;
        g.fillRect (juce::Rectangle<float> ((float) kw - 10.0f, y - 1.5f, 10.0f, 3.0f));
    }
}

} // namespace quirkstave
