/*
 * Computes the bounds and visibility of the header's controls from the window width, the UI scale
 * and measured text widths. layoutHeader starts with everything at its natural size, then shrinks
 * or hides parts in a fixed order until the centre group fits between the state block and the
 * right group. Only then does it place rectangles: the right group from the right edge leftwards,
 * the centre group in the room that remains. The small functions above it supply the texts and
 * sizes it works with.
 */
#include "gui/editor/HeaderLayout.h"

#include <cmath>

namespace quirkstave
{
namespace
{
int px (float v) noexcept
{
    return (int) v; // truncation toward zero, as every header size is
}

// Rounds halves away from zero, as the centre group's start is.
int roundAway (float v) noexcept
{
    return (int) std::lround (v);
}
} // namespace

juce::String outputPillText (const OutputPillState& p)
{
    if (p.multiChannel && ! p.singleChannel)
        return "MULTI " + juce::String (p.firstChannel) + "-" + juce::String (p.channelCount) + ": "
               + juce::String (p.bendRange) + "st";
    // Reached with multiChannel set as well: singleChannel wins over it.
    if (p.singleChannel)
        return "PW: " + juce::String (p.bendRange) + "st";
    if (p.managerRange > 0)
        return "PW: " + juce::String (p.managerRange) + "st   MPE: " + juce::String (p.bendRange) + "st";
    return "MPE: " + juce::String (p.bendRange) + "st";
}

juce::String compactPillText (const OutputPillState& p)
{
    return juce::String (p.bendRange) + "st";
}

int tempoDisplayWidth (double tempo, float s)
{
    // Whole tempos, those within 0.0005 of one and non-finite values take the fixed 92 px. Others
    // grow with their digits: 128.5 prints as "128.5000", is trimmed to five characters and gets
    // 80 + 4 * 5 = 100 px at scale 1.
    if (std::isfinite (tempo) && std::abs (tempo - std::round (tempo)) > 0.0005)
    {
        auto text = juce::String (tempo, 4);
        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);
        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);
        const int n = text.length ();
        return px ((float) juce::jmax (80 + 4 * n, 92) * s);
    }
    return px (92.0f * s);
}

int playlistRowHeight (int trackCount, int room, float s)
{
    // Three tracks want 24 * 3 + 24 = 96 px at scale 1. With a room of 150 the row is cut to half
    // of it, 75; with a room of 30 the floor of 40 applies first and the room then cuts it to 30.
    // More than six tracks count as six.
    const int n = juce::jlimit (1, 6, trackCount);
    const int base = n == 1 ? 64 : 24 * n + 24;
    const int want = px ((float) base * s);
    const int height = want >= 40 ? juce::jmin (want, juce::jmax (40, room / 2)) : 40;
    return juce::jmax (0, juce::jmin (room, height));
}

HeaderPlacement layoutHeader (const HeaderInputs& in, const HeaderTextMeasure& measure)
{
    const float s = in.scale;
    const int W = in.width, H = in.height;
    const bool fx = in.midiEffectEdition;
    HeaderPlacement out;
    auto& L = out.layout;

    // Basic metrics.
    const int hh = px (48.0f * s);
    const int bh = px (28.0f * s);
    const int by = (hh - bh) / 2;
    const int g = px (4.0f * s);
    const int rightMargin = px (10.0f * s);
    const int centreGap = px (6.0f * s);
    out.headerHeight = juce::jmin (H, hh);

    // Right group.
    const int fw = in.fullscreenVisible ? px (28.0f * s) : 0;
    const int prefs = px (28.0f * s);
    const int nav = px (34.0f * s);
    const int navPair = 2 * nav + 2 * g;
    const int fileW = px (48.0f * s);
    const int undoW = px (26.0f * s);
    const int undoGap = px (2.0f * s);

    // Centre group.
    const int soundW = fx ? 0 : px (28.0f * s);
    const int naturalBw = px (28.0f * s);
    const int minBw = px (20.0f * s);
    int bw = naturalBw;
    // This and the lambdas below capture by reference, so each call measures the current choices.
    // The give-up steps rely on that: they change a flag or a width and simply ask fits again.
    auto transportWidth = [&] { return soundW + 5 * bw; };
    const int frW = px (34.0f * s);
    const int naturalTempo = tempoDisplayWidth (in.tempo, s);
    const int minTempo = px (72.0f * s);
    int tempoW = naturalTempo;

    const auto pillText = outputPillText (in.pill);
    const int fullPill = px (measure.pillWidth (pillText)) + px (24.0f * s);
    const int shortPill = px (measure.pillWidth (compactPillText (in.pill))) + px (24.0f * s);

    // State label.
    L.showScope = fx ? false : in.scopeSetting;
    L.synthTabWidth = fx ? 0 : px (100.0f * s);
    L.scopeWidth = 56.0f * s;
    L.timelineLabel = in.playlistVisible || ! in.arrangementTrivial;
    const float longLabel = measure.labelWidth (L.timelineLabel ? "PLAYING TIMELINE" : "PLAYING");
    const float shortLabel = measure.labelWidth ("PLAYING");

    auto labelW = [&] { return L.shortStateLabel ? shortLabel : longLabel; };
    auto pillW = [&] { return L.compactPill ? shortPill : fullPill; };
    auto logoBlock = [&]
    {
        if (! L.showLogo)
            return 12.0f * s;
        return L.showVersion ? 24.0f * s + in.logoFullWidth : 14.0f * s + in.logoCompactWidth;
    };
    auto stateBlock = [&]
    {
        if (! L.showStateText)
            return 12.0f * s;
        return L.showScope ? 10.0f * s + labelW () + 12.0f * s + L.scopeWidth + 12.0f * s : 16.0f * s + labelW ();
    };
    // The right limit of the centre group. With undo and redo shown it lies centreGap left of the
    // undo button placed further down, so a change to the right group's widths or gaps must be
    // made in both places.
    auto rightReserve = [&]
    {
        return W - centreGap - fileW - navPair - g - L.synthTabWidth - prefs - g - rightMargin - fw
               - (L.showUndoRedo ? undoGap + 2 * undoW + g : 0) - (fw > 0 ? g : 0);
    };
    // Pixels the centre group lacks; negative when there is room to spare. The sum must match the
    // one that centres the group below, or a header judged to fit could still overlap.
    auto overflow = [&]
    {
        const int centre = tempoW + centreGap + transportWidth () + pillW ()
                           + (L.showFollowReveal ? 2 * frW + centreGap : 0) + px (8.0f * s);
        return (float) centre - ((float) rightReserve () - stateBlock () - logoBlock () - 2.0f * 12.0f * s);
    };
    // A thousandth of a pixel of slack: the scope's shrink is computed from the overflow itself,
    // and float rounding must not turn an exact fit into a give-up.
    auto fits = [&] { return overflow () <= 0.001f; };

    // Give up, in order, until the header fits.
    [&]
    {
        // Each return leaves the remaining parts at the size they have, so the order of the steps
        // decides what disappears first.
        if (fits ())
            return;
        if (L.showScope)
        {
            // The scope gives up just what is missing, at most 32 px: at scale 1 an overflow of 10
            // leaves 46 px, an overflow of 50 leaves 24 and the search goes on.
            L.scopeWidth = 56.0f * s - juce::jmin (32.0f * s, overflow ());
            if (fits ())
                return;
        }
        if (longLabel > shortLabel)
        {
            L.shortStateLabel = true;
            if (fits ())
                return;
        }
        // The room for this pair is given up only while both are off; one that is switched on
        // keeps it.
        if (! in.followOn && ! in.revealOn)
        {
            L.showFollowReveal = false;
            if (fits ())
                return;
        }
        L.showVersion = false;
        if (fits ())
            return;
        for (;;)
        {
            // One pixel per round, buttons before tempo. A button step saves five pixels because
            // five buttons share bw.
            if (bw > minBw)
                --bw;
            else if (tempoW > minTempo)
                --tempoW;
            else
                break;
            if (fits ())
                return;
        }
        if (! fx && L.synthTabWidth > px (60.0f * s))
        {
            // The tab is still at its full width here, so the overflow can be taken straight off
            // it. Rounding up makes sure a fraction is covered: 12.3 missing pixels at scale 1
            // give 87.
            L.synthTabWidth = juce::jmax (px (60.0f * s), px (100.0f * s) - (int) std::ceil (overflow ()));
            if (fits ())
                return;
        }
        if (L.showScope)
        {
            // Hiding the scope can free more than was missing, so the surplus goes back to the
            // tab, then the tempo, then the buttons. If the header still does not fit, grow undoes
            // its first step and nothing changes.
            L.showScope = false;
            auto grow = [&] (int& value, int limit)
            {
                while (value < limit)
                {
                    ++value;
                    if (! fits ())
                    {
                        --value;
                        break;
                    }
                }
            };
            if (! fx)
                grow (L.synthTabWidth, px (100.0f * s));
            grow (tempoW, naturalTempo);
            grow (bw, naturalBw);
            if (fits ())
                return;
        }
        L.showStateText = false;
        if (fits ())
            return;
        L.compactPill = true;
        if (fits ())
            return;
        L.showUndoRedo = false;
        if (fits ())
            return;
        L.showLogo = false;
    }();

    // Can still be false after the last step; the rectangles below are computed all the same.
    out.fits = fits ();
    const float Lw = logoBlock (), Sw = stateBlock ();
    L.leftBlockWidth = Lw;
    L.stateBlockWidth = Sw;
    L.labelEnd = 10.0f * s + labelW () + 2.0f;
    L.leftAndStateWidth = Lw + Sw;
    L.centreRight = rightReserve ();
    out.buttonWidth = bw;
    out.tempoWidth = tempoW;
    out.pillWidth = pillW ();

    // Right group, from the right edge leftwards.
    int x = W - rightMargin;
    if (fw > 0)
    {
        out.fullscreen = {x - fw, by, fw, bh};
        x -= fw + g;
    }
    out.settings = {x - prefs, by, prefs, bh};
    x -= prefs + g;
    out.synthTab = {x - L.synthTabWidth, by, L.synthTabWidth, bh};
    out.file = {x - L.synthTabWidth - navPair - fileW - g, by, fileW, bh};
    // Undo and redo get bounds even when showUndoRedo is false, so the flag and not an empty
    // rectangle tells whether they have room.
    const int u = x - 2 * undoW - L.synthTabWidth - navPair - undoGap - fileW - g - g;
    out.undo = {u, by, undoW, bh};
    out.redo = {u + undoGap + undoW, by, undoW, bh};
    out.mixer = {x - L.synthTabWidth - nav - g, by, nav, bh};
    out.playlist = {x - 2 * g - 2 * nav - L.synthTabWidth, by, nav, bh};

    // Centre group.
    const int tw = transportWidth ();
    const int FR = L.showFollowReveal ? centreGap + 2 * frW : 0;
    const float L0 = 12.0f * s + L.leftAndStateWidth;
    // Half of the spare room goes to the left of the group: 30 spare pixels start it 15 px after
    // L0. The floor of zero keeps it from sliding over the state block when nothing fits.
    const float f = juce::jmax (0.0f, ((float) L.centreRight - 12.0f * s - L0
                                       - (float) (centreGap + FR + tempoW + tw + out.pillWidth + px (8.0f * s)))
                                          * 0.5f);
    const int xc = roundAway (L0 + f);
    const int pillH = px (24.0f * s);
    out.pill = {xc, (hh - pillH) / 2, out.pillWidth, pillH};
    const int xt = xc + out.pillWidth + px (8.0f * s);
    int cx = xt;
    out.sound = {cx, by, soundW, bh};
    cx += soundW;
    // The buttons touch without gaps, which is what transportWidth assumes with 5 * bw.
    for (auto* r : {&out.play, &out.mic, &out.record, &out.metronome, &out.loop})
    {
        *r = {cx, by, bw, bh};
        cx += bw;
    }
    out.transportGroup = juce::Rectangle<int> (xt, by, tw, bh).toFloat ();
    out.bpm = {xt + tw + centreGap, by, tempoW, bh};
    const int xf = out.bpm.getRight () + centreGap;
    // Decided by the room actually left, so the pair can appear even after showFollowReveal was
    // cleared.
    if (xf + undoGap + 2 * frW < L.centreRight || (in.followOn && in.revealOn))
    {
        out.follow = {xf, by, frW, bh};
        out.reveal = {xf + frW, by, frW, bh};
        out.followVisible = out.revealVisible = true;
    }
    else
    {
        // Both being on was handled above, so at most one is visible here and the two can share
        // one slot.
        out.followVisible = in.followOn;
        out.revealVisible = in.revealOn;
        out.follow = {xf, by, frW, bh};
        out.reveal = {xf, by, frW, bh};
    }

    // Spans the whole state block, label included, rather than just scopeWidth.
    out.scope = {px (L.leftBlockWidth), (hh - pillH) / 2, (int) std::ceil (L.stateBlockWidth), pillH};
    return out;
}

} // namespace quirkstave
