/*
 * Draws the Tuning Snap modal, answers its mouse input, and runs its two side paths, the tuning
 * file import and the custom pitch division dialog. Each paint rebuilds the preset list, lays the
 * panel out from top to bottom and stores the rectangles of its controls in the modal state.
 * Presses, moves and the wheel work on those stored rectangles, so they act on what was last
 * painted. An index in the list means the same preset in painting, pressing and importing:
 * built-in presets first, then the saved ones. Both side paths return before the user has
 * answered, and their callbacks check that the roll's surface still exists.
 */
#include "gui/roll/TuningSnapModal.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/TuningSnapCalls.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "gui/tools/tuning/PitchDivisionDialog.h"
#include "gui/tools/tuning/ScalaFileChooser.h"
#include "settings/AppSettings.h"
#include "settings/RegularFile.h"
#include "tools/tuning/EdoGridSteps.h"
#include "tools/tuning/MtsEspClient.h"
#include "tools/tuning/TuningFiles.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// The size is repeated in the pill loop and in the pill width of paintModal, so a change here has
// to be made there too.
constexpr int edoPills[8] = {12, 17, 19, 22, 24, 31, 41, 53};
const juce::Colour amber (0xFFFBBF24);

// A division below 2 means no equal division is set, which counts as plain 12-TET.
bool twelveTet (int division)
{
    return division < 2 || division == 12;
}

// Scales the colour channels by 1 / (1 + a) and keeps the alpha. With a = 0.4 the factor is about
// 0.714, so a channel of 200 becomes 142 after truncation.
juce::Colour darker (juce::Colour c, float a)
{
    const float k = 1.0f / (1.0f + a);
    return juce::Colour ((juce::uint8) (c.getRed () * k), (juce::uint8) (c.getGreen () * k),
                         (juce::uint8) (c.getBlue () * k), c.getAlpha ());
}

juce::String notesAre (int n)
{
    return juce::String (n) + (n == 1 ? " note is" : " notes are");
}

juce::String itThem (int n)
{
    return n == 1 ? "it" : "them";
}

/** One paint's shared values: scale, mouse, accent, the list geometry and the row cursor. */
struct Painter
{
    juce::Graphics& g;
    float s;
    juce::Point<float> mouse;
    juce::Colour accent;
    juce::Rectangle<float> clip;
    // cursor is the y where the next header or row goes, already shifted by the list's scroll. The
    // two list methods move it down by their own height, so the order of calls is the order on
    // screen.
    float rowX = 0, rowW = 0, cursor = 0, listTop = 0, listHeight = 0;

    void sectionLabel (const juce::String& text, juce::Rectangle<float> r)
    {
        g.setColour (juce::Colour (0xFF64748B));
        g.setFont (makeUiFont (8.5f));
        g.drawText (text, r.toNearestInt (), juce::Justification::centredLeft, true);
    }
    // Draws a category name with a thin line filling the rest of the row. Out of view it draws
    // nothing but still advances the cursor, otherwise the rows after it would slide up.
    void categoryHeader (const juce::String& text)
    {
        if (cursor > listTop - 22 * s && cursor < listTop + listHeight)
        {
            const auto upper = text.toUpperCase ();
            const auto font = makeUiFont (8.5f);
            g.setColour (juce::Colour (0xFF64748B));
            g.setFont (font);
            g.drawText (upper, juce::Rectangle<float> (rowX + 6 * s, cursor + 3 * s, rowW, 19 * s).toNearestInt (),
                        juce::Justification::centredLeft, true);
            const float w = font.getStringWidthFloat (upper);
            g.setColour (juce::Colour (0xFF1F2937));
            g.fillRect (juce::Rectangle<float> (rowX + 12 * s + w, cursor + 12.5f * s,
                                                std::max (0.0f, rowW - 18 * s - w), 1.0f));
        }
        // The 22 here and the 26 of presetRow are also the heights paintModal uses to compute the
        // length of the list; if they differ, the scroll range no longer matches the rows.
        cursor += 22 * s;
    }
    // Draws one row and returns the part of it inside the clip, which becomes its hit area. A row
    // scrolled fully out of the list returns an empty rectangle and cannot be hit; a half-hidden
    // one reacts only on its visible half.
    juce::Rectangle<float> presetRow (const juce::String& name, bool selectedOn, bool selectedOff, bool fits)
    {
        const juce::Rectangle<float> row (rowX, cursor, rowW, 26 * s);
        const auto visible = row.getIntersection (clip);
        if (! visible.isEmpty ())
        {
            // Tested against the visible part, so a row does not light up while the mouse is over
            // the panel beyond the list's edge.
            const bool hovered = visible.contains (mouse);
            const juce::Rectangle<float> body (rowX, cursor + 1 * s, rowW, 24 * s);
            if (selectedOn)
            {
                g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.30f), 0, body.getY (),
                                                         accent.withAlpha (0.16f), 0, body.getBottom (), false));
                g.fillRoundedRectangle (body, 3 * s);
                g.setColour (accent.withAlpha (0.75f));
                g.drawRoundedRectangle (body.reduced (0.5f), 3 * s, 1.0f);
            }
            else if (hovered)
            {
                g.setColour (juce::Colour (0x12FFFFFF));
                g.fillRoundedRectangle (body, 3 * s);
            }
            const juce::Point<float> c (rowX + 12 * s, cursor + 13 * s);
            // A tick marks the chosen tuning while snapping is on; a small ring marks it while
            // snapping is off, so the choice stays visible.
            if (selectedOn)
            {
                juce::Path tick;
                tick.startNewSubPath (c.x - 4 * s, c.y);
                tick.lineTo (c.x - 1.2f * s, c.y + 3 * s);
                tick.lineTo (c.x + 4.5f * s, c.y - 3.5f * s);
                g.setColour (juce::Colours::white);
                g.strokePath (
                    tick, juce::PathStrokeType (1.8f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
            else if (selectedOff)
            {
                g.setColour (juce::Colour (0xFF64748B));
                g.drawEllipse (juce::Rectangle<float> (6 * s, 6 * s).withCentre (c), 1.2f);
            }
            // A preset that does not fit the grid is only dimmed: it keeps its hit area and can
            // still be chosen.
            g.setColour (selectedOn ? juce::Colours::white
                         : fits     ? juce::Colour (hovered ? 0xFFE2E8F0 : 0xFFCBD5E1)
                                    : juce::Colour (0xFF64748B));
            g.setFont (selectedOn ? appBoldFont (12.0f) : appFont (12.0f));
            g.drawText (name, juce::Rectangle<float> (rowX + 26 * s, cursor, rowW - 32 * s, 26 * s).toNearestInt (),
                        juce::Justification::centredLeft, true);
        }
        cursor += 26 * s;
        return visible;
    }
    // One part of a joined row of buttons. left and right say which ends are rounded, so the first
    // and last parts close the bar and those between have square corners.
    void segmentPill (juce::Rectangle<float> r, bool selected, bool left, bool right, const juce::String& text)
    {
        const bool hovered = ! selected && r.contains (mouse);
        juce::Path outline;
        const float c = 3 * s;
        outline.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), c, c, left, right, left,
                                     right);
        if (selected)
            g.setGradientFill (juce::ColourGradient (darker (accent, 0.1f), 0, r.getY (), darker (accent, 0.4f), 0,
                                                     r.getBottom (), false));
        else
            g.setGradientFill (juce::ColourGradient (juce::Colour (hovered ? 0xE8141C28 : 0xE0080C14), 0, r.getY (),
                                                     juce::Colour (0xF0040810), 0, r.getBottom (), false));
        g.fillPath (outline);
        g.setColour (selected ? darker (accent, 0.5f) : juce::Colour (hovered ? 0xFF5B6B82 : 0xFF475569));
        // The outline never gets thinner than 0.8 px, however small the UI scale.
        g.strokePath (outline, juce::PathStrokeType (std::max (0.8f, 0.8f * s)));
        g.setColour (selected ? juce::Colours::white : juce::Colour (hovered ? 0xFFD0D8E0 : 0xFF94A3B8));
        g.setFont (makeUiFont (9.5f));
        g.drawText (text, r.toNearestInt (), juce::Justification::centred, true);
    }
    void modalButton (juce::Rectangle<float> r, const juce::String& text)
    {
        const bool hovered = r.contains (mouse);
        // The same path is filled twice, first moved down by 1.5 px as a shadow, so the shadow has
        // to come before the body.
        const auto outline = makeRoundedRectPath (r.reduced (0.5f), 4.0f, 6.0f);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillPath (outline, juce::AffineTransform::translation (0, 1.5f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (hovered ? 0xE8141C28 : 0xE0101820), 0, r.getY (),
                                                 juce::Colour (0xF0040810), 0, r.getBottom (), false));
        g.fillPath (outline);
        g.setColour (hovered ? accent.withAlpha (0.8f) : juce::Colour (0xFF475569));
        g.strokePath (outline, juce::PathStrokeType (0.8f));
        g.setColour (hovered ? juce::Colours::white : juce::Colour (0xFFE2E8F0));
        g.setFont (makeUiFont (11.0f));
        g.drawText (text, r.toNearestInt (), juce::Justification::centred, true);
    }
};
} // namespace

// Works in three stages: it gathers the presets and the state of the grid, computes the panel's
// size from the heights of its parts, then draws downwards while storing hit areas. The sizes must
// be known before the first drawing call, because the frame is drawn behind its content.
void RollTuningSnap::paintModal (juce::Graphics& g)
{
    auto& m = *modalState;
    // The first paint after opening counts the stale notes and starts the panel at its top; the
    // roll clears the seed whenever the modal is closed.
    if (! parts.ctx.panels.tuningModalSeeded)
    {
        m.staleTunedNoteCount = countStaleTunedNotes ();
        m.panelScroll = 0.0f;
    }
    // Read at every paint: a tuning saved or deleted elsewhere while the modal is open (Tune
    // Points, another instance) is listed at once, and the rows' indexes stay those of the folder.
    m.presets = builtInTuningPresets ();
    m.builtInCount = (int) m.presets.size ();
    for (auto& saved : readTuningFile ())
        m.presets.push_back (std::move (saved));

    const float s = currentUiScale ();
    const float W = (float) parts.ctx.surface.getWidth (), H = (float) parts.ctx.surface.getHeight ();
    const auto& snap = settings ().getTuneSnap ();
    const int division = pitchDivision ();
    // B built-in presets come first and U saved ones follow, so a saved preset j has the index B +
    // j in the list and in the snap settings.
    const int B = m.builtInCount, U = (int) m.presets.size () - B;
    // An index that matches no preset, such as one left from a longer list, gives null instead of
    // reading past the end.
    const TuningPreset* selected =
        snap.index >= 0 && snap.index < (int) m.presets.size () ? &m.presets[(size_t) snap.index] : nullptr;
    // On a 12-TET grid there is no mismatch to warn about. On another grid, having no preset at
    // the index counts as not fitting.
    const bool warning = ! twelveTet (division) && (selected == nullptr || ! tuningFitsGrid (*selected, division));
    const bool mtsMode = snap.on && snap.index == mtsEspTuningIndex;
    // Following the MTS-ESP master needs more height: a status of up to two lines, with a two-line
    // hint below it.
    const float statusHeight = (mtsMode ? 54.0f : 18.0f) * s;
    // Only matters while snapping is on; with it off, the status text and the button offer a reset
    // anyway.
    const bool cannotRetune = snap.on && warning;
    const int N = m.staleTunedNoteCount;

    // Starts with the MTS-ESP header and its row, plus the saved presets and their header if there
    // are any. The loop below must count headers and skip EDO presets just as the drawing loop
    // does, or the scroll range will be off.
    int rows = U + 1, headers = (U > 0 ? 1 : 0) + 1;
    juce::String lastCategory;
    for (int i = 0; i < B; ++i)
        if (m.presets[(size_t) i].category != "EDO")
        {
            ++rows;
            if (m.presets[(size_t) i].category != lastCategory || i == 0)
                ++headers;
            lastCategory = m.presets[(size_t) i].category;
        }
    // Six rows under three headers at scale 1 give 66 + 156 + 8 = 230 px. The 8 is the padding, 4
    // px above the first header and 4 px below the last row.
    const float L = (headers * 22.0f + rows * 26.0f + 8.0f) * s;
    // The height of everything but the list, in the order it is drawn: 278 at scale 1, plus 22 for
    // a warning and the status height. These numbers mirror the y offsets used below (yt, ys, yr,
    // yl, yd, yf, ym, yb), so moving a part means changing both places.
    const float F =
        (22 + 18 + 10 + 34 + 10 + (warning ? 22 : 0) + 24 + 10 + 10 + 50 + 10 + 22 + 12 + 28 + 18) * s + statusHeight;

    const float w = std::min (W - 40.0f, 380.0f * s);
    // The list takes the height of its content, but at most 55% of the surface and what is left
    // beside the other parts with a 40 px margin, and never under 60 px times the scale. With H =
    // 800, L = 600 and F = 296 it gets min (600, 440, 464) = 440.
    const float hl = std::max (60.0f * s, std::min ({L, 0.55f * H, H - 40.0f - F}));
    const float h = hl + F;
    const float x = (W - w) / 2.0f;
    // A positive value means the panel does not fit with 10 px above and below. With h = 356 and H
    // = 300 it is 76: scrolled fully, the panel starts at -66 and ends at 290, 10 px above the
    // bottom edge.
    const float overflow = h + 20.0f - H;
    float y;
    if (overflow > 0.5f)
    {
        m.overflow = true;
        // The wheel handler limits the scroll only at 0; the upper limit depends on the layout and
        // is applied here.
        m.panelScroll = juce::jlimit (0.0f, overflow, m.panelScroll);
        y = 10.0f - m.panelScroll;
    }
    else
    {
        m.overflow = false;
        m.panelScroll = 0.0f;
        y = (H - h) / 2.0f;
    }
    m.panel = {x, y, w, h};
    parts.menus.frames.tuningSnap = m.panel; // the frame the roll's overlay checks know
    const auto accent = Theme::get ().accent (), play = Theme::get ().playColour ();
    m.mouse = parts.ctx.surface.getMouseXYRelative ().toFloat ();
    // The clip starts empty and is set, with the row geometry, just before the list is drawn. The
    // list methods depend on those fields; the label and button methods do not.
    Painter p{g, s, m.mouse, accent, {}};

    g.setColour (juce::Colour (0xCC0A0F1A));
    g.fillRect (0.0f, 0.0f, W, H);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (x - 1.5f, y + 3 * s - 1.5f, w + 3, h + 3, 6 * s);
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xF20E1220), 0, y, juce::Colour (0xF2060A12), 0, y + h, false));
    g.fillRoundedRectangle (m.panel, 5 * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (m.panel.reduced (0.5f), 5 * s, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (juce::Rectangle<float> (x + 5 * s, y + 1, w - 10 * s, 1));

    // The content keeps 18 px of padding on each side, scaled; the parts below are placed from cx
    // and cw.
    const float cx = x + 18 * s, cw = w - 36 * s;
    const float yt = y + 18 * s;
    g.setColour (juce::Colours::white);
    g.setFont (makeUiFont (13.0f));
    g.drawText ("TUNING SNAP", juce::Rectangle<float> (cx, yt, cw, 22 * s).toNearestInt (),
                juce::Justification::centredLeft, true);
    {
        const juce::String badge = snap.on ? "ON" : "OFF";
        const auto font = makeUiFont (9.5f);
        const float bw = font.getStringWidthFloat (badge) + 16 * s;
        const juce::Rectangle<float> r (cx + cw - bw, yt + 3 * s, bw, 16 * s);
        g.setColour (snap.on ? play.withAlpha (0.18f) : juce::Colour (0xFF0D1320));
        g.fillRoundedRectangle (r, 3 * s);
        g.setColour (snap.on ? play.withAlpha (0.8f) : juce::Colour (0xFF2A3444));
        g.drawRoundedRectangle (r.reduced (0.5f), 3 * s, 1.0f);
        g.setColour (snap.on ? play : juce::Colour (0xFF64748B));
        g.setFont (font);
        g.drawText (badge, r.toNearestInt (), juce::Justification::centred, false);
    }

    const float ys = yt + 32 * s;
    // The whole box is the hit area, so a press on its text switches snapping just like one on the
    // drawn switch.
    m.toggle = {cx, ys, cw, 34 * s};
    {
        const bool hovered = m.toggle.contains (m.mouse);
        g.setColour (juce::Colour (hovered ? 0xFF0C111B : 0xFF080C14));
        g.fillRoundedRectangle (m.toggle, 4 * s);
        g.setColour (snap.on ? play.withAlpha (0.55f) : juce::Colour (hovered ? 0xFF334155 : 0xFF1F2937));
        g.drawRoundedRectangle (m.toggle.reduced (0.5f), 4 * s, 1.0f);
        const float tx = cx + cw - 40 * s, ty = ys + 9.5f * s;
        const juce::Rectangle<float> track (tx, ty, 30 * s, 15 * s);
        g.setGradientFill (juce::ColourGradient (snap.on ? darker (play, 0.1f) : juce::Colour (0xFF0A0E18), 0, ty,
                                                 snap.on ? darker (play, 0.45f) : juce::Colour (0xFF05080E), 0,
                                                 ty + 15 * s, false));
        g.fillRoundedRectangle (track, 7.5f * s);
        g.setColour (snap.on ? darker (play, 0.55f) : juce::Colour (0xFF334155));
        g.drawRoundedRectangle (track.reduced (0.5f), 7.5f * s, 1.0f);
        g.setColour (snap.on ? juce::Colours::white : juce::Colour (0xFF94A3B8));
        // The knob is 11 wide in a track of 30: starting at 2 or at 17 leaves the same gap of 2 at
        // either end.
        g.fillEllipse (snap.on ? tx + 17 * s : tx + 2 * s, ty + 2 * s, 11 * s, 11 * s);
        g.setColour (juce::Colours::white);
        g.setFont (appBoldFont (12.0f));
        g.drawText ("Snap notes to this tuning",
                    juce::Rectangle<float> (cx + 10 * s, ys + 3 * s, tx - cx - 20 * s, 17 * s).toNearestInt (),
                    juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (0xFF94A3B8));
        g.setFont (appFont (10.0f));
        g.drawText ("Drawn and moved notes land on the preset's pitches",
                    juce::Rectangle<float> (cx + 10 * s, ys + 16 * s, tx - cx - 20 * s, 15 * s).toNearestInt (),
                    juce::Justification::centredLeft, true);
    }

    float yr = ys + 44 * s;
    if (warning)
    {
        const juce::Rectangle<float> r (cx, yr, cw, 18 * s);
        g.setColour (juce::Colour (0xFFF59E0B).withAlpha (0.1f));
        g.fillRoundedRectangle (r, 3 * s);
        g.setColour (juce::Colour (0xFFF59E0B).withAlpha (0.95f));
        g.setFont (appFont (10.0f));
        g.drawText (edoGridHint (division), r.reduced (6 * s, 0).toNearestInt (), juce::Justification::centredLeft,
                    true);
        // Moves the parts below down by the same 22 that the warning added to F.
        yr += 22 * s;
    }

    p.sectionLabel ("ROOT", {cx, yr, 60 * s, 24 * s});
    // A negative root source means no choice of its own here, so the application's setting applies
    // and the matching pill is lit.
    auto rootSource = snap.rootSource < 0 ? AppSettings::instance ().jiRootSource : snap.rootSource;
    m.bassAuto = {cx + cw - 192 * s, yr, 96 * s, 24 * s};
    m.scaleKey = {cx + cw - 96 * s, yr, 96 * s, 24 * s};
    p.segmentPill (m.bassAuto, rootSource == 0, true, false, "BASS (AUTO)");
    p.segmentPill (m.scaleKey, rootSource == 1, false, true, "SCALE KEY");

    const float yl = yr + 34 * s;
    m.list = {cx, yl, cw, hl};
    g.setColour (juce::Colour (0xFF080C14));
    g.fillRoundedRectangle (m.list, 4 * s);
    g.setColour (juce::Colour (0xFF1F2937));
    g.drawRoundedRectangle (m.list.reduced (0.5f), 4 * s, 1.0f);
    const float range = std::max (0.0f, L - hl);
    // Brings the scroll back into range when the list got shorter or the window taller, as well as
    // after a wheel step past the end.
    m.listScroll = juce::jlimit (0.0f, range, m.listScroll);
    const bool scrollBar = range > 0.5f;
    // Rounded to whole pixels, so the hit areas taken from it agree with the integer region the
    // drawing is clipped to.
    p.clip = juce::Rectangle<float> (cx + 1, yl + 2 * s, cw - 2, hl - 4 * s).toNearestInt ().toFloat ();
    p.rowX = cx + 4 * s;
    // The rows give up 6 px on the right when the scroll bar is shown, so their highlight does not
    // run under it.
    p.rowW = cw - 8 * s - (scrollBar ? 6 * s : 0);
    p.cursor = yl + 4 * s - m.listScroll;
    p.listTop = yl;
    p.listHeight = hl;
    // The loops below add exactly one entry per preset, in list order, because press uses an
    // entry's position as the tuning index.
    m.presetRows.clear ();
    {
        // Keeps the reduced clip inside this block; the scroll bar and the parts below the list
        // must not be cut by it.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (p.clip.toNearestInt ());
        p.categoryHeader ("MTS-ESP");
        // The client can be null; that is treated like having no master running.
        const auto* client = parts.calls.ensureMtsClient ();
        const bool master = client != nullptr && client->hasMaster ();
        juce::String mtsName = "No MTS-ESP master running";
        if (master)
        {
            const auto name = client->getScaleName ();
            mtsName = "Follow the master: " + (name.isNotEmpty () ? name : juce::String ("(unnamed)"));
        }
        const bool mtsChosen = snap.index == mtsEspTuningIndex;
        const auto mtsRow = p.presetRow (mtsName, mtsChosen && snap.on, mtsChosen && ! snap.on, true);
        // Without a master the row is drawn but its stored area is empty, so press cannot choose
        // it.
        m.mts = master ? mtsRow : juce::Rectangle<float> ();
        juce::String previous;
        for (int i = 0; i < B; ++i)
        {
            const auto& preset = m.presets[(size_t) i];
            if (preset.category == "EDO")
            {
                // EDO presets are offered by the pills instead of the list. The empty rectangle
                // holds their place: without it the rows after them would select the wrong preset.
                m.presetRows.push_back ({});
                continue;
            }
            // A header appears when the category changes, so the presets of one category have to
            // be neighbours, or its header shows up again.
            if (i == 0 || preset.category != previous)
                p.categoryHeader (preset.category);
            previous = preset.category;
            const bool chosen = snap.index == i;
            m.presetRows.push_back (p.presetRow (preset.name, chosen && snap.on, chosen && ! snap.on,
                                                 twelveTet (division) || tuningFitsGrid (preset, division)));
        }
        if (U > 0)
        {
            p.categoryHeader ("Custom");
            for (int j = 0; j < U; ++j)
            {
                const auto& preset = m.presets[(size_t) (B + j)];
                const bool chosen = snap.index == B + j;
                m.presetRows.push_back (p.presetRow (preset.name, chosen && snap.on, chosen && ! snap.on,
                                                     twelveTet (division) || tuningFitsGrid (preset, division)));
            }
        }
    }
    if (scrollBar)
    {
        // The fades at the top and bottom are drawn only when rows are hidden on that side. They
        // lie over the rows, so they come after them.
        if (m.listScroll > 0.5f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF080C14), 0, p.clip.getY (),
                                                     juce::Colour (0x00080C14), 0, p.clip.getY () + 16 * s, false));
            g.fillRect (p.clip.withHeight (16 * s));
        }
        if (m.listScroll < range - 1.0f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0x00080C14), 0, p.clip.getBottom () - 16 * s,
                                                     juce::Colour (0xFF080C14), 0, p.clip.getBottom (), false));
            g.fillRect (p.clip.withTop (p.clip.getBottom () - 16 * s));
        }
        const float T = p.clip.getHeight () - 6 * s;
        // The thumb covers the share of the track that the view covers of the list, but at least
        // 18 px. With hl = 440, L = 600 and a track of 430 it is about 315 long and travels the
        // other 115 as the scroll goes from 0 to 160. The range is above 0.5 here, so dividing by
        // it is defined.
        const float thumb = std::max (18 * s, T * hl / L);
        g.setColour (juce::Colour (0xFF334155));
        g.fillRoundedRectangle (cx + cw - 5 * s, p.clip.getY () + 3 * s + (T - thumb) * m.listScroll / range, 3 * s,
                                thumb, 1.5f * s);
    }

    const float yd = yl + hl + 10 * s;
    p.sectionLabel ("PITCH DIVISION  (EDO)", {cx, yd, 160 * s, 16 * s});
    g.setColour (juce::Colour (0xFF94A3B8));
    g.setFont (appFont (10.0f));
    g.drawText ("equal steps per octave - changes the grid",
                juce::Rectangle<float> (cx + 150 * s, yd, cw - 150 * s, 16 * s).toNearestInt (),
                juce::Justification::centredRight, true);
    m.edoPills.clear ();
    // Eight equal pills share the width apart from 74 px for the custom one. At scale 1 and a
    // content width of 344 each gets 33.75.
    const float pw = (cw - 74 * s) / 8.0f;
    bool known = false;
    for (int j = 0; j < 8; ++j)
    {
        const juce::Rectangle<float> r (cx + j * pw, yd + 20 * s, pw, 28 * s);
        // The 12 pill is also lit when no division is set (below 2).
        const bool on = division == edoPills[j] || (edoPills[j] == 12 && division < 2);
        known = known || on;
        p.segmentPill (r, on, j == 0, false, edoPills[j] == 12 ? juce::String ("12 TET") : juce::String (edoPills[j]));
        m.edoPills.emplace_back (r, edoPills[j]);
    }
    // Lit when none of the eight matches, and then it shows the number: a division of 7 reads "7
    // EDO". It takes the rest of the row, so rounding leaves no gap at the right edge.
    const juce::Rectangle<float> custom (cx + 8 * pw, yd + 20 * s, cw - 8 * pw, 28 * s);
    p.segmentPill (custom, ! known, false, true, known ? juce::String ("CUSTOM") : juce::String (division) + " EDO");
    // The -1 stands for no fixed division; press opens the dialog for it.
    m.edoPills.emplace_back (custom, -1);

    const float yf = yd + 60 * s;
    p.sectionLabel ("REFERENCE", {cx, yf, 90 * s, 22 * s});
    {
        const auto text = "A = " + juce::String (snap.hz, 1) + " Hz";
        const auto font = appBoldFont (11.0f);
        // The box grows with its text and is anchored to the right; the extra 32 px hold the
        // padding and the small triangle.
        const float f = font.getStringWidthFloat (text) + 32 * s;
        m.reference = {cx + cw - f, yf, f, 22 * s};
        const bool hovered = m.reference.contains (m.mouse);
        g.setColour (juce::Colour (0xFF080C14));
        g.fillRoundedRectangle (m.reference, 3 * s);
        g.setColour (hovered ? accent.withAlpha (0.8f) : juce::Colour (0xFF1F2937));
        g.drawRoundedRectangle (m.reference.reduced (0.5f), 3 * s, 1.0f);
        g.setColour (juce::Colour (0xFFE2E8F0));
        g.setFont (font);
        g.drawText (
            text, juce::Rectangle<float> (m.reference.getX (), yf, std::max (0.0f, f - 14 * s), 22 * s).toNearestInt (),
            juce::Justification::centred, true);
        const float c = m.reference.getRight () - 10 * s;
        juce::Path triangle;
        triangle.addTriangle (c - 3.5f * s, yf + 9 * s, c + 3.5f * s, yf + 9 * s, c, yf + 13.5f * s);
        g.setColour (juce::Colour (0xFF94A3B8));
        g.fillPath (triangle);
        g.setColour (juce::Colour (0xFF8A99AD));
        g.setFont (appFont (10.0f));
        g.drawText ("tuned notes follow this A",
                    juce::Rectangle<float> (cx + 76 * s, yf, cw - 76 * s - f - 8 * s, 22 * s).toNearestInt (),
                    juce::Justification::centredLeft, true);
    }

    const float ym = yf + 34 * s;
    // Cleared first, so no earlier message stays behind when there are no stale notes.
    m.statusText = {};
    if (N > 0)
    {
        // The order matters: a grid the tuning does not fit wins over the MTS-ESP message, since a
        // retune cannot be offered then. The snap-off case comes last.
        if (cannotRetune)
            m.statusText = notesAre (N) + " still tuned; this grid can't RETUNE - RESET returns " + itThem (N)
                           + " to the grid (undoable)" + (mtsMode ? "." : "");
        else if (mtsMode)
            m.statusText = "The MTS-ESP master changed; " + juce::String (N) + (N == 1 ? " note holds" : " notes hold")
                           + " its earlier tuning. RETUNE applies the current one (undoable).";
        else if (snap.on)
            m.statusText =
                notesAre (N) + " tuned to an earlier setting - RETUNE brings " + itThem (N) + " in line (undoable)";
        else
            m.statusText = notesAre (N) + " still tuned while snap is off - RESET returns " + itThem (N)
                           + (twelveTet (division) ? " to 12-TET (undoable)" : " to the grid (undoable)");
        g.setColour (amber);
        g.setFont (appFont (10.5f));
        if (mtsMode)
            g.drawFittedText (m.statusText, juce::Rectangle<float> (cx, ym - 4 * s, cw, 28 * s).toNearestInt (),
                              juce::Justification::centredLeft, 2, 1.0f);
        else
            g.drawText (m.statusText, juce::Rectangle<float> (cx, ym - 4 * s, cw, 16 * s).toNearestInt (),
                        juce::Justification::centredLeft, true);
    }
    if (mtsMode)
    {
        g.setColour (juce::Colour (0xFF8A99AD));
        g.setFont (appFont (10.0f));
        g.drawFittedText ("Adaptive tunings: turn Tuning Snap off and let your synth follow MTS-ESP directly.",
                          juce::Rectangle<float> (cx, ym + 26 * s, cw, 24 * s).toNearestInt (),
                          juce::Justification::centredLeft, 2, 1.0f);
    }

    const float yb = ym + statusHeight;
    m.import = {cx, yb, 128 * s, 28 * s};
    m.close = {cx + cw - 84 * s, yb, 84 * s, 28 * s};
    // Fills what the two outer buttons leave, with 8 px to each: at a content width of 344 it is
    // 344 - 228 = 116 wide, from 136 to 252, and CLOSE starts at 260.
    m.retune = {cx + 136 * s, yb, cw - (84 + 128 + 16) * s, 28 * s};
    const juce::String prefix = N >= 1 ? juce::String (N) + " " : juce::String ();
    const bool disabled = cannotRetune && N < 1;
    // With stale notes the button resets when snapping is off or the tuning does not fit the grid.
    // Three notes on a 19 grid with snapping off give "RESET 3 TO 19-EDO"; one note that can be
    // retuned gives "RETUNE 1 NOTE".
    if (N >= 1 && (! snap.on || cannotRetune))
        m.retuneText = "RESET " + prefix
                       + (twelveTet (division) ? juce::String ("TO 12-TET") : "TO " + juce::String (division) + "-EDO");
    else if (disabled)
        m.retuneText = "RETUNE NOTES";
    else
        m.retuneText = "RETUNE " + prefix + (N == 1 ? "NOTE" : "NOTES");
    p.modalButton (m.import, "IMPORT .SCL/.KBM");
    p.modalButton (m.close, "CLOSE");
    p.modalButton (m.retune, m.retuneText);
    if (disabled)
    {
        g.setColour (juce::Colour (0x99040810));
        g.fillPath (makeRoundedRectPath (m.retune.reduced (0.5f), 4.0f, 6.0f));
    }
    else if (N > 0)
    {
        g.setColour (juce::Colour (0xE6FBBF24));
        g.drawRoundedRectangle (m.retune.reduced (1.0f), 3 * s, 1.2f);
    }
}

// Finds the control under the pointer from the rectangles of the last paint. While the modal is
// open the answer is true even when nothing was hit, so the press counts as handled.
bool RollTuningSnap::press (juce::Point<float> at)
{
    auto& m = *modalState;
    if (! isOpen ())
        return false;
    // A press outside the panel closes it just like the button. This test comes first, so the
    // later ones only see points inside the panel.
    if (m.close.contains (at) || ! parts.menus.frames.tuningSnap.contains (at))
    {
        close ();
        return true;
    }
    if (m.bassAuto.contains (at) || m.scaleKey.contains (at))
    {
        setRootSource (m.bassAuto.contains (at) ? 0 : 1);
        return true;
    }
    if (m.toggle.contains (at))
    {
        setSnapOn (! settings ().getTuneSnap ().on);
        return true;
    }
    if (m.import.contains (at))
    {
        tuningsnap::showScalaImportChooser (*this);
        return true;
    }
    if (m.retune.contains (at))
    {
        retuneToGrid ();
        return true;
    }
    // The area is empty while no master runs, and the press then goes on to the tests below.
    if (! m.mts.isEmpty () && m.mts.contains (at))
    {
        selectTuning (mtsEspTuningIndex);
        return true;
    }
    if (m.reference.contains (at))
    {
        showReferencePitchMenu ();
        return true;
    }
    for (const auto& [rect, divisions] : m.edoPills)
        if (rect.contains (at))
        {
            // The custom pill carries -1 and asks for a number; the others apply their own
            // division at once.
            if (divisions < 1)
                tuningsnap::showPitchDivisionDialog (*this);
            else
                changePitchDivision (divisions);
            parts.ctx.surface.repaint ();
            return true;
        }
    // The position in presetRows is the tuning index. Entries for EDO presets and for rows out of
    // view are empty rectangles, which contain no point.
    for (int i = 0; i < (int) m.presetRows.size (); ++i)
        if (m.presetRows[(size_t) i].contains (at))
        {
            selectTuning (i);
            return true;
        }
    return true;
}

void RollTuningSnap::mouseMove (juce::Point<float> at)
{
    auto& m = *modalState;
    bool pointing = m.toggle.contains (at) || m.bassAuto.contains (at) || m.scaleKey.contains (at)
                    || m.import.contains (at) || m.close.contains (at);
    for (const auto& row : m.presetRows)
        pointing = pointing || (! row.isEmpty () && row.contains (at));
    parts.ctx.surface.setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor
                                               : juce::MouseCursor::NormalCursor);
    // Hover states are worked out while painting, so a move has to repaint the panel; the extra 4
    // px cover its shadow and edge.
    parts.ctx.surface.repaint (m.panel.expanded (4.0f).getSmallestIntegerContainer ());
}

bool RollTuningSnap::wheel (juce::Point<float> at, float deltaY)
{
    auto& m = *modalState;
    if (! isOpen () || ! parts.menus.frames.tuningSnap.contains (at))
        return false;
    // An overflowing panel scrolls itself unless the pointer is over the list. When the panel
    // fits, the wheel moves the list from anywhere on the panel.
    if (m.overflow && ! m.list.contains (at))
        m.panelScroll = std::max (0.0f, m.panelScroll - deltaY * 60.0f);
    else
        m.listScroll = std::max (0.0f, m.listScroll - deltaY * 60.0f);
    parts.ctx.surface.repaint ();
    return true;
}

//==============================================================================
namespace tuningsnap
{
// Opens the chooser without waiting for it; the import runs later from its callback.
void showScalaImportChooser (RollTuningSnap& snap)
{
    auto& m = snap.modal ();
    // Held in the modal state because launchAsync returns at once and destroying the chooser would
    // end its dialog.
    m.scalaChooser = makeScalaFileChooser ();
    juce::Component::SafePointer<juce::Component> safe (&snap.parts.ctx.surface);
    m.scalaChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [safe, &snap] (const juce::FileChooser& chooser)
                                 {
                                     // The surface may be gone by the time a file is picked, and
                                     // its SafePointer is null then. The test must come before
                                     // snap is used.
                                     if (safe != nullptr)
                                         importScalaOrKeyboardMap (snap, chooser.getResult ());
                                 });
}

// Turns the file into a preset, saves it among the user's tunings and selects the saved copy. A
// .kbm file changes the mapping of a base tuning; a file with another extension is read as a Scala
// scale.
void importScalaOrKeyboardMap (RollTuningSnap& snap, const juce::File& file)
{
    // A cancelled chooser yields an empty path; that ends here without a message.
    if (file.getFullPathName ().isEmpty () || ! file.existsAsFile ())
        return;
    const auto name = file.getFileName ();
    TuningPreset result;
    if (file.hasFileExtension ("kbm"))
    {
        juce::String text;
        loadRegularText (file, maxTuningFileBytes, text);
        const auto map = parseKeyboardMap (text);
        if (! map.valid)
        {
            snap.parts.ctx.edits.showToast ("Not a readable keyboard map: " + name, 3000);
            return;
        }
        // A keyboard map brings no scale, so it is applied to the loaded tuning. If none is loaded
        // yet it is loaded first, and if that yields none, 12 equal steps serve as the base.
        if (! snap.loadedPreset.has_value ())
            snap.parts.calls.syncTuning ();
        const auto base = snap.loadedPreset.has_value () ? *snap.loadedPreset : makeEdoPreset (12);
        result = applyKeyboardMap (base, map, file.getFileNameWithoutExtension ());
        snap.parts.ctx.edits.showToast ("Keyboard map: 1/1 on " + sharpNoteNameWithOctave (map.middleNote) + ", "
                                            + sharpNoteNameWithOctave (map.referenceNote) + " = "
                                            + juce::String (map.referenceFrequency, 2)
                                            + " Hz (rows snap to the nearest degree; the key-by-key map is not used)",
                                        5000);
    }
    else
        result = loadScalaFile (file);
    // Checked after both branches, so a preset without any scale steps is never written to the
    // tuning folder.
    if (result.scaleCents.empty ())
    {
        snap.parts.ctx.edits.showToast ("Not a readable Scala file: " + name, 3000);
        return;
    }
    // A tuning that could not be saved is not found again: nothing is selected, nothing is said.
    juce::File written;
    if (writeTuningFile (result, &written).failed ())
        return;
    // Found again by the file it went to: another tuning may carry the same name.
    const auto builtIns = (int) builtInTuningPresets ().size ();
    // Read again after writing, because the new file may sort in anywhere and shift the positions
    // of the others.
    const auto savedList = readTuningFile ();
    for (int j = 0; j < (int) savedList.size (); ++j)
        if (juce::File (savedList[(size_t) j].filePath) == written)
        {
            // The built-in presets precede the saved ones, so with 40 built-ins the third saved
            // tuning has index 42, as in the painted list.
            snap.selectTuning (builtIns + j);
            // A preset with a middle note of its own comes from a keyboard map, which has shown
            // its longer message already.
            if (result.kbmMiddleNote < 0)
                snap.parts.ctx.edits.showToast (
                    "Tuning Snap: " + result.name + "  (" + juce::String (result.numIntervals) + " notes)", 2500);
            break;
        }
    snap.parts.ctx.surface.repaint ();
}

// Shows the dialog for a division without a pill, starting from the current one. The modal state
// owns it, and there is one slot: a dialog still open is handed off before the new one takes its
// place.
void showPitchDivisionDialog (RollTuningSnap& snap)
{
    auto& slot = snap.modal ().divisionDialog;
    if (slot != nullptr)
        snap.parts.toolWindows.deleteLater (slot);
    auto dialog = std::make_unique<PitchDivisionDialog> (snap.pitchDivision ());
    juce::Component::SafePointer<juce::Component> safe (&snap.parts.ctx.surface);
    // This runs from within the dialog's own callback, so the dialog is passed to deleteLater
    // instead of being destroyed on the spot. The result is applied last, when the slot has been
    // dealt with.
    dialog->onResult = [safe, &snap] (int result)
    {
        if (safe == nullptr)
            return;
        auto& held = snap.modal ().divisionDialog;
        if (held != nullptr)
            snap.parts.toolWindows.deleteLater (held);
        snap.parts.menus.applyCustomPitchDivision (result);
    };
    // Taken before the move, which leaves dialog null.
    auto* shown = dialog.get ();
    slot = std::move (dialog);
    snap.parts.ctx.surface.addAndMakeVisible (shown);
    // The dialog covers the whole surface, so the modal beneath it gets no clicks while it is
    // shown.
    shown->setBounds (snap.parts.ctx.surface.getLocalBounds ());
    shown->toFront (true);
    shown->focusEditor ();
}
} // namespace tuningsnap

} // namespace quirkstave
