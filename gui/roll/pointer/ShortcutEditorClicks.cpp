/*
 * Handles presses in the shortcuts overlay, which either shows the keys or edits them, and drags
 * of its list's scroll bar. A press goes to the scroll bar first, then to pressEditing or
 * pressView; on the first tab of the editor it ends in pressKeyRow, which clears keys or arms the
 * capture of a new one. Some parts are rectangles held in ctx.painted, others are worked out here
 * from frame, and these sizes must agree with what is drawn. Registry edits are saved at once,
 * except a modifier change that leaves a conflict.
 */
#include "gui/roll/pointer/ShortcutEditorClicks.h"

#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollView.h"
#include "gui/roll/RollPanels.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"

namespace quirkstave
{

ShortcutEditorClicks::Frame ShortcutEditorClicks::frame () const
{
    const float s = ctx.view.geometry.uiScale, width = (float) ctx.surface.getWidth (),
                height = (float) ctx.surface.getHeight ();
    // Leaves at least 20 units free on each side. At scale 1 a surface of 1000 by 800 gives a
    // panel of 780 by 720 at (110, 40); one of 600 by 500 gives 560 by 460 at (20, 20).
    const float w = juce::jmin (780.0f * s, width - 40.0f), h = juce::jmin (720.0f * s, height - 40.0f);
    return {s, (width - w) / 2.0f, (height - h) / 2.0f, w, h};
}

bool ShortcutEditorClicks::modifierConflict ()
{
    return ShortcutRegistry::instance ().anyModifierConflict ();
}

void ShortcutEditorClicks::save ()
{
    AppSettings::instance ().save ();
}

void ShortcutEditorClicks::open (bool editing)
{
    auto& panels = ctx.panels;
    panels.shortcutsOverlayOpen = true;
    panels.shortcutEditorOpen = editing;
    panels.shortcutCaptureArmed = false;
    panels.shortcutEditorStatus = {};
    // The list opens whole: a search left from an earlier visit would hide rows.
    panels.shortcutSearchText = {};
    panels.shortcutListScroll = 0.0f;
    ctx.surface.repaint ();
}

void ShortcutEditorClicks::close ()
{
    auto& panels = ctx.panels;
    // Also disarms the capture and, below, ends a scroll drag, so neither outlives the overlay.
    // Nothing is saved here.
    panels.shortcutsOverlayOpen = panels.shortcutEditorOpen = panels.shortcutCaptureArmed = false;
    panels.shortcutSearchText = {};
    panels.shortcutListScroll = 0.0f;
    panels.shortcutThumbHovered = false;
    scrollDragActive = false;
    ctx.surface.repaint ();
}

bool ShortcutEditorClicks::press (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    if (! ctx.panels.shortcutsOverlayOpen)
        return false;
    const auto f = frame ();
    // The bar goes first because its hit area is wider than the bar and can overlap the parts
    // beside it.
    if (! pressScrollBar (p))
    {
        if (ctx.panels.shortcutEditorOpen)
            pressEditing (f, p, mods);
        else
            pressView (f, p);
    }
    ctx.surface.repaint ();
    return true;
}

bool ShortcutEditorClicks::pressScrollBar (juce::Point<float> p)
{
    const auto& painted = ctx.painted;
    const auto track = painted.shortcutScrollTrack, thumb = painted.shortcutScrollThumb;
    const float maximum = painted.shortcutScrollMax;
    // With nothing to scroll the press is passed on to the other parts.
    if (track.isEmpty () || maximum <= 0.0f || ! track.expanded (4.0f, 0.0f).contains (p))
        return false;
    if (thumb.expanded (4.0f).contains (p))
    {
        // Remembers where the thumb was taken, so it does not jump on the first drag.
        scrollGrab = p.y - thumb.getY ();
    }
    else
    {
        // A press on the bare track centres the thumb on the pointer. With the track at y 100 and
        // 400 high, a thumb of 100 and a maximum of 900, a press at 300 gives (300 - 50 - 100) /
        // 300 = 0.5, a scroll of 450.
        scrollGrab = thumb.getHeight () * 0.5f;
        const float travel = juce::jmax (1.0f, track.getHeight () - thumb.getHeight ());
        ctx.panels.shortcutListScroll =
            juce::jlimit (0.0f, 1.0f, (p.y - scrollGrab - track.getY ()) / travel) * maximum;
    }
    scrollDragActive = true;
    return true;
}

bool ShortcutEditorClicks::dragScrollBar (juce::Point<float> p)
{
    if (! scrollDragActive)
        return false;
    const auto& painted = ctx.painted;
    const auto track = painted.shortcutScrollTrack, thumb = painted.shortcutScrollThumb;
    // The travel is what the thumb can move, not the whole track. The minimum of 1 avoids a
    // division by zero when the thumb fills the track.
    const float travel = juce::jmax (1.0f, track.getHeight () - thumb.getHeight ());
    ctx.panels.shortcutListScroll =
        juce::jlimit (0.0f, 1.0f, (p.y - scrollGrab - track.getY ()) / travel) * painted.shortcutScrollMax;
    ctx.surface.repaint ();
    return true;
}

void ShortcutEditorClicks::pressEditing (const Frame& f, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& panels = ctx.panels;
    auto& registry = ShortcutRegistry::instance ();
    const auto& painted = ctx.painted;
    const float s = f.s;
    const auto blockedByConflict = [&panels]
    {
        // Shows the tab with the modifier rows, where the conflict can be solved.
        panels.shortcutEditorStatus = "Fix conflicts first!";
        panels.shortcutCustomizeTab = 1;
    };

    if (painted.shortcutDoneRect.contains (p))
    {
        if (modifierConflict ())
            return blockedByConflict ();
        // Only the editor closes; the overlay stays open and shows the view.
        panels.shortcutEditorOpen = panels.shortcutCaptureArmed = false;
        panels.shortcutEditorStatus = {};
        return save ();
    }
    if (painted.shortcutResetDefaultsRect.contains (p))
    {
        registry.resetToDefaults ();
        panels.shortcutCaptureArmed = false;
        panels.shortcutEditorStatus = "Reset to defaults";
        return save ();
    }

    // Two tabs of 160 with a gap of 6 are centred in the panel, hence the step of 166. At scale 1
    // with x0 110 and width 780 they start at 337 and 503.
    const float tabsLeft = f.x0 + (f.w - (320.0f * s + 6.0f * s)) / 2.0f;
    for (int i = 0; i < 2; ++i)
        if (juce::Rectangle<float> (tabsLeft + (float) i * 166.0f * s, f.y0 + 56.0f * s, 160.0f * s, 40.0f * s)
                .contains (p))
        {
            panels.shortcutCustomizeTab = i;
            panels.shortcutCaptureArmed = false;
            panels.shortcutEditorStatus = {};
            panels.shortcutListScroll = 0.0f;
            // The bar's rectangles belong to the tab just left. Emptied, they make pressScrollBar
            // pass presses on instead of scrolling by old positions.
            ctx.painted.shortcutScrollTrack = ctx.painted.shortcutScrollThumb = {};
            return;
        }

    const bool inside = juce::Rectangle<float> (f.x0, f.y0, f.w, f.h).contains (p);
    if (panels.shortcutCustomizeTab == 1)
    {
        if (! inside)
        {
            if (modifierConflict ())
                return blockedByConflict ();
            return close ();
        }
        // The heights above the first row add up to 138 at scale 1, so with y0 40 the rows start
        // at 178 and 226.
        const float firstRow = f.y0 + 56.0f * s + 40.0f * s + 10.0f * s + 4.0f * s + 28.0f * s;
        for (int id = 0; id < 2; ++id)
        {
            const float rowTop = firstRow + (float) id * 48.0f * s;
            const juce::Rectangle<float> chip (f.x0 + 30.0f * s, rowTop + (48.0f - 28.0f) * 0.5f * s, 60.0f * s,
                                               28.0f * s);
            if (! chip.contains (p))
                continue;
            const int current = registry.modifierBinding (id).modifier;
            const int next = current == 0 ? 1 : current == 1 ? 2 : 0; // Ctrl, Alt, Shift, Ctrl
            // The change is made before the conflict test, as the test looks at the registry. A
            // conflicting choice stays in the registry unsaved, and a further press moves on to
            // the next modifier.
            registry.setModifierBinding (id, next);
            const auto& mine = registry.modifierBinding (id);
            const auto& other = registry.modifierBinding (1 - id);
            if (modifierConflict ())
                panels.shortcutEditorStatus = mine.name + " conflicts with " + other.name;
            else
                panels.shortcutEditorStatus = mine.name + " set to " + modifierBindingName (mine);
            if (! modifierConflict ())
                save ();
            return;
        }
        return;
    }

    if (! inside)
    {
        panels.shortcutEditorOpen = false;
        return close ();
    }
    pressKeyRow (f, p, mods);
}

void ShortcutEditorClicks::pressKeyRow (const Frame& f, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& panels = ctx.panels;
    auto& registry = ShortcutRegistry::instance ();
    const float s = f.s;
    const float listLeft = f.x0 + 20.0f * s, listWidth = f.w - 40.0f * s;
    const float listTop = f.y0 + 56.0f * s + 40.0f * s + 10.0f * s, listBottom = f.y0 + f.h - 50.0f * s;
    if (p.x < listLeft || p.x >= listLeft + listWidth || p.y < listTop || p.y >= listBottom)
        return;
    const float rowHeight = 38.0f * s;
    // The scroll is added to get the place in the whole list. With the list's top at 146, a scroll
    // of 76 and a press at 160, 90 / 38 gives row 2. A press below the last row is dropped by the
    // next test.
    const int row = (int) std::floor ((p.y - listTop + panels.shortcutListScroll) / rowHeight);
    const auto& order = shortcutDisplayOrder ();
    if (row < 0 || row >= (int) order.size ())
        return;
    const int id = order[(size_t) row];
    const float rowTop = listTop - panels.shortcutListScroll + (float) row * rowHeight;
    const juce::Rectangle<float> keyChip (listLeft + 10.0f * s, rowTop + (38.0f - 24.0f) * 0.5f * s, 44.0f * s,
                                          24.0f * s);
    const auto altChip = keyChip.translated (44.0f * s + 6.0f * s, 0.0f);
    const auto name = registry.actionName (id);
    const auto quoted = "\"" + name + "\"";

    // A right press clears instead of capturing: on the alternate chip that key goes, on the
    // primary chip the alternate moves up if there is one, otherwise the action loses its keys.
    if (mods.isRightButtonDown () && (altChip.contains (p) || keyChip.contains (p)))
    {
        const auto& b = registry.binding (id);
        if (altChip.contains (p))
        {
            registry.clearAlternateKey (id);
            panels.shortcutEditorStatus = "Cleared alt key for " + quoted;
        }
        else if (b.altKey != 0)
        {
            // The alternate has to be copied before it is cleared, or there would be nothing left
            // to move up.
            registry.assignKey (id, (juce::juce_wchar) b.altKey);
            registry.clearAlternateKey (id);
            panels.shortcutEditorStatus = "Moved alt key to primary for " + quoted;
        }
        else
        {
            registry.clearKeys (id);
            panels.shortcutEditorStatus = "Cleared " + quoted;
        }
        panels.shortcutCaptureArmed = false;
        return save ();
    }

    // Any other press in the row arms the capture for this action. Only a left press on the
    // alternate chip aims at the alternate key; a press on the name, for instance, aims at the
    // primary.
    panels.shortcutCaptureArmed = true;
    panels.shortcutEditAction = id;
    panels.shortcutCaptureAlt = mods.isLeftButtonDown () && altChip.contains (p);
    panels.shortcutEditorStatus = {};
}

void ShortcutEditorClicks::pressView (const Frame& f, juce::Point<float> p)
{
    auto& panels = ctx.panels;
    const auto& painted = ctx.painted;
    const float s = f.s;
    if (painted.shortcutCloseButtonRect.contains (p))
        return close ();
    if (painted.shortcutCustomizeButtonRect.contains (p))
    {
        panels.shortcutEditorOpen = true;
        panels.shortcutCaptureArmed = false;
        panels.shortcutEditorStatus = {};
        panels.shortcutListScroll = 0.0f;
        return;
    }
    const float left = f.x0 + 20.0f * s, right = f.x0 + f.w - 20.0f * s, top = f.y0 + 78.0f * s;
    if (p.x >= left && p.x < right && p.y >= top && p.y < top + 20.0f * s)
    {
        // Eight cells share the width left after the margins and seven gaps of 4. At width 780 and
        // scale 1 a cell is 89 wide and the step 93, so a press 200 from the left picks index 2. A
        // press in a gap counts for the cell before it.
        const float cell = (f.w - 40.0f * s - 28.0f * s) / 8.0f;
        panels.shortcutOverlayIndex = juce::jlimit (0, 7, (int) std::floor ((p.x - left) / (cell + 4.0f * s)));
        panels.shortcutListScroll = 0.0f;
        return;
    }
    // A press inside the panel that hits nothing leaves it open; one outside closes the overlay.
    if (! juce::Rectangle<float> (f.x0, f.y0, f.w, f.h).contains (p))
        close ();
}

} // namespace quirkstave
