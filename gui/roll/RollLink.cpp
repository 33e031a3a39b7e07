/*
 * Shows the other linked instances inside the roll: their notes as faint ghosts, a card listing
 * them with edit, synth, hide and merge controls, and a preview while a merge is dragged. Three
 * passes registered with the painter do the drawing, and the card's pass records the rectangles of
 * its buttons and rows as it paints. The pointer methods mostly test those recorded rectangles, so
 * a click acts on what was last painted. A gesture runs from mouseDown through mouseDrag to
 * mouseUp and shares the flags set on the press. The host may be null, and the methods that need
 * it then do nothing or draw nothing.
 */
#include "gui/roll/RollLink.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/CurveMath.h"
#include "model/NoteIdRemapper.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace quirkstave
{

namespace
{
// The card's contents are placed with fixed numbers that assume this width: 280 for the rows (10
// left free on each side), 292 for the top highlight, 276 for the notice. A new width needs those
// changed as well.
constexpr float cardWidth = 300.0f;
const juce::Colour dimGrey (0xff475569), slate (0xff64748b), mutedText (0xff94a3b8);

/** The eye of the Link rows on a 24-unit grid, drawn 14 px wide at (x, y). */
void drawEye (juce::Graphics& g, float x, float y, bool open, juce::Colour colour)
{
    juce::Path p;
    if (open)
    {
        p.startNewSubPath (1.0f, 12.0f);
        p.cubicTo (1.0f, 12.0f, 5.0f, 4.0f, 12.0f, 4.0f);
        p.cubicTo (19.0f, 4.0f, 23.0f, 12.0f, 23.0f, 12.0f);
        p.cubicTo (23.0f, 12.0f, 19.0f, 20.0f, 12.0f, 20.0f);
        p.cubicTo (5.0f, 20.0f, 1.0f, 12.0f, 1.0f, 12.0f);
        p.closeSubPath ();
        p.addEllipse (9.0f, 9.0f, 6.0f, 6.0f);
    }
    else
    {
        p.startNewSubPath (3.0f, 13.0f);
        p.quadraticTo (12.0f, 22.0f, 21.0f, 13.0f);
        const float lashes[4][4] = {{20.0f, 15.0f, 18.27f, 12.96f},
                                    {4.0f, 15.0f, 5.73f, 12.96f},
                                    {15.0f, 18.0f, 14.28f, 14.75f},
                                    {9.0f, 18.0f, 9.72f, 14.75f}};
        for (const auto& l : lashes)
        {
            p.startNewSubPath (l[0], l[1]);
            p.lineTo (l[2], l[3]);
        }
    }
    // 14 / 24, which brings the 24-unit grid down to 14 px. JUCE applies the transform to the
    // points before it strokes them, so the line stays 2 px wide and is not thinned with the
    // shape.
    const float k = 7.0f / 12.0f;
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::scale (k).translated (x, y));
}
} // namespace

RollLink::RollLink (RollPainter& p, const RollPointerContext& c, RollTick& t) : painter (p), ctx (c), tick (t)
{
    painter.registerPass (RollPainter::OwnerSlot::linkGhosts, ghostsPass);
    painter.registerPass (RollPainter::OwnerSlot::linkPanel, panelPass);
    painter.registerPass (RollPainter::OwnerSlot::linkDragPreview, dragPreviewPass);
}

// Takes back the same three slots the constructor filled, so the painter keeps no pass of a roll
// link that is gone. The painter therefore has to outlive this object.
RollLink::~RollLink ()
{
    painter.unregisterPass (RollPainter::OwnerSlot::linkGhosts, ghostsPass);
    painter.unregisterPass (RollPainter::OwnerSlot::linkPanel, panelPass);
    painter.unregisterPass (RollPainter::OwnerSlot::linkDragPreview, dragPreviewPass);
}

RollLinkHost* RollLink::host () const
{
    return ctx.host ();
}

//============================================================================== the panel
void RollLink::syncLinkInfo ()
{
    auto* h = host ();
    if (h == nullptr)
        return;
    const int others = h->countOthers ();
    // The hidden set is read from the host on the first call and again only when the number of
    // other instances has changed, so painting can call this on each pass at the price of one
    // count.
    if (linkInfoInitialised && others == linkOtherCount)
        return;
    linkInfoInitialised = true;
    linkOtherCount = others;
    linkHiddenInstances = h->syncLinkHidden ();
}

void RollLink::publishHiddenInstances ()
{
    if (auto* h = host ())
        h->publishLinkHidden (linkHiddenInstances);
}

// Works on the whole set, then publishes it. The sync comes first, since a later one could replace
// the set and lose the toggle. The own instance can be in the set too: that hides the ghosts of
// its saved notes.
void RollLink::toggleHidden (InstanceId instance)
{
    syncLinkInfo ();
    // insert reports false when the instance was already hidden, and then it is taken out. With
    // {A} hidden, toggling B gives {A, B}, and toggling A after that gives {B}.
    if (! linkHiddenInstances.insert (instance).second)
        linkHiddenInstances.erase (instance);
    publishHiddenInstances ();
    ctx.surface.repaint ();
}

// Gives the card's rectangle for a number of other instances. drawLinkPanel paints it there, and
// startLinkRename uses it while no own row has been painted yet.
juce::Rectangle<float> RollLink::placeCard (int others) const
{
    const auto& geo = ctx.view.geometry;
    // Rows start 80 below the top and take 60 each, with 16 left under them: two others give 96 +
    // 120 = 216. With none, 136 leaves room for the line that says so.
    const float h = others == 0 ? 136.0f : 96.0f + 60.0f * (float) others;
    // With a width of 1200, a uiScale of 1 and no drag offset this is 1200 - 316 - 52 = 832. The
    // result is then kept at 0 or more and, where there is room, left of the floating panel area's
    // right edge.
    float x = (float) geo.width - 316.0f - 52.0f * geo.uiScale + linkPanelOffset.x;
    if (x < 0.0f)
        x = 0.0f;
    else
        x = std::min (x, std::max ((float) geo.floatingPanelArea ().getRight () - cardWidth, 0.0f));
    const float header = (float) geo.headerHeight;
    // The upper limit is raised to the header height when the card is taller than the space below
    // it, because jlimit needs its lower limit not to exceed the upper. Such a card sits right
    // under the header and runs off the bottom.
    const float y = juce::jlimit (header, std::max ((float) geo.height - h, header), header + 8.0f + linkPanelOffset.y);
    return {x, y, cardWidth, h};
}

// Sets the text at full strength and starts the tick again. drawLinkPanel paints it below the
// card, so it can be seen only while the card is shown.
void RollLink::showNotice (const juce::String& text)
{
    tick.linkNotice = text;
    tick.linkNoticeAlpha = 1.0f;
    tick.restart ();
    ctx.surface.repaint ();
}

// Puts a text field over the own row with the current name selected. It does nothing while a field
// is already open, so a second double click keeps what was typed.
void RollLink::startLinkRename ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* h = host ();
    if (linkRenameEditor != nullptr || h == nullptr)
        return;
    const auto accent = Theme::get ().accent ();
    linkRenameEditor = std::make_unique<juce::TextEditor> ("linkRename");
    auto& ed = *linkRenameEditor;
    ed.setMultiLine (false);
    ed.setInputRestrictions (32);
    ed.setFont (appBoldFont (12.0f));
    ed.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0d1117));
    ed.setColour (juce::TextEditor::textColourId, juce::Colour (0xfff1f5f9));
    ed.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff3b82f6));
    ed.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    ed.setColour (juce::TextEditor::outlineColourId, accent);
    ed.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    ed.setText (h->nameOf (h->linkSelf ()), false);
    ed.selectAll ();
    // Before the first paint the own row has no recorded bounds. The fallback uses the same
    // offsets as drawLinkPanel, 10 across and 44 down from the card's corner, and the two must
    // stay equal.
    const auto row = linkOwnRowBounds.isEmpty ()
                         ? placeCard (linkOtherCount).getPosition () + juce::Point<float> (10.0f, 44.0f)
                         : linkOwnRowBounds.getPosition ();
    const float rowWidth = linkOwnRowBounds.isEmpty () ? 280.0f : linkOwnRowBounds.getWidth ();
    // The field starts 28 into the row, past the dot, and leaves 30 free at the right for the
    // pencil: 280 - 28 - 30 = 222 wide. The nested limits stop a narrow row from giving a negative
    // width.
    ed.setBounds (juce::roundToInt (row.x + 28.0f), juce::roundToInt (row.y + 4.0f),
                  juce::roundToInt (std::max (std::max (rowWidth - 28.0f, 0.0f) - 30.0f, 0.0f)), 20);
    // Clicking elsewhere keeps the new name just as Return does; only Escape drops it.
    ed.onReturnKey = [this] { commitLinkRename (true); };
    ed.onFocusLost = [this] { commitLinkRename (true); };
    ed.onEscapeKey = [this] { commitLinkRename (false); };
    // The field has to be on the surface and visible before it asks for the keyboard, as JUCE
    // gives focus only to a component that is showing.
    ctx.surface.addAndMakeVisible (ed);
    ed.grabKeyboardFocus ();
}

void RollLink::commitLinkRename (bool commit)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (linkRenameEditor == nullptr)
        return;
    // The field's callbacks come from its own posted messages, so it may go here.
    auto field = std::move (linkRenameEditor);
    // The member is already empty at this point, so a further call that arrives during the rename
    // or the removal stops at the null test and the name is handed over once.
    if (commit)
        if (auto* h = host ())
            h->renameLinkInstance (field->getText ());
    ctx.surface.removeChildComponent (field.get ());
    field.reset ();
    ctx.surface.repaint ();
}

//============================================================================== merge
void RollLink::startMerge (const RollLinkHost::InstanceInfo& row, juce::Point<float> at)
{
    // Begins the merge drag from a press on a row's thumbnail. The row's name, colour and notes
    // are copied into members, as they have to last until mouseUp while the caller's list of rows
    // does not. If no note matches, the drag still runs and the drop adds nothing.
    auto* h = host ();
    if (h == nullptr)
        return;
    linkMergePending = true;
    linkMergeSource = row.instance;
    linkMergeSourceName = row.name;
    linkMergeColour = row.colour;
    linkMergePointer = at;
    linkMergeNotes.clear ();
    // By name: instances that share the row's name give their notes together.
    for (auto& n : h->collectLinkedNotes ({}))
        if (n.name == row.name)
            linkMergeNotes.push_back (std::move (n.note));
    // The card closes so that it does not cover the notes while the drag looks for its drop place.
    ctx.panels.linkPanelOpen = false;
    ctx.surface.repaint ();
}

void RollLink::applyLinkMerge (const std::vector<NoteData>& toAdd)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Leaves before the snapshot, so an empty merge adds no undo step.
    if (toAdd.empty ())
        return;
    auto& seq = ctx.edits.sequence ();
    // Taken once, ahead of the first added note, so a single undo removes the whole merge.
    seq.pushUndoSnapshot ();
    // One remapper serves all the notes of the merge, so they are remapped together against the
    // target sequence and not each on its own.
    NoteIdRemapper remapper (seq);
    for (const auto& n : toAdd)
    {
        auto copy = n;
        // Set to 0 so that no value from the other instance's sequence is carried into this one.
        copy.sgrp = 0;
        remapper.apply (copy);
        seq.addNote (std::move (copy));
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

//============================================================================== edit and synth
void RollLink::editClicked (InstanceId instance)
{
    auto* h = host ();
    if (h == nullptr)
        return;
    // A click on the instance being edited ends the edit; a click on another one asks the host to
    // start it, and only a refusal gives a notice. The sync after the branches runs for each
    // outcome, as the sequence may hold other notes by then.
    if (h->linkEditTarget () == instance)
        h->stopLinkEdit ();
    else if (h->startLinkEdit (instance) == RollLinkHost::LinkResult::refused)
        showNotice (h->nameOf (instance) + " is already editing your notes");
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Only opens the question; no synth changes until confirmSynthSwap. A click on the instance whose
// synth is already in use turns the question into going back to the own synth.
void RollLink::synthClicked (InstanceId instance)
{
    auto* h = host ();
    if (h == nullptr)
        return;
    auto& panels = ctx.panels;
    panels.synthSwapOpen = true;
    synthSwapTarget = instance;
    panels.synthSwapRestore = h->linkSynthSource () == instance;
    // The name is kept with the open question, so the notices after the switch can use it without
    // asking the host again.
    panels.synthSwapTargetName = h->nameOf (instance);
    ctx.surface.repaint ();
}

void RollLink::confirmSynthSwap ()
{
    auto* h = host ();
    auto& panels = ctx.panels;
    // The question is closed before the host is asked to switch, so it does not stay open whatever
    // the outcome, even with no host.
    panels.synthSwapOpen = false;
    if (h != nullptr)
    {
        // Runs ahead of both directions, the switch to another synth and the return to the own
        // one, while the present synth is still in place.
        if (onBeforeSynthSwap)
            onBeforeSynthSwap ();
        if (panels.synthSwapRestore)
            h->restoreOwnSynth ();
        else
            switch (h->useSynthOf (synthSwapTarget))
            {
                case RollLinkHost::LinkResult::refused:
                    showNotice (panels.synthSwapTargetName + " is already using your synth");
                    break;
                case RollLinkHost::LinkResult::failed:
                    showNotice (panels.synthSwapTargetName + "'s synth did not load here - yours is back");
                    break;
                // Neither outcome needs a message. Listing them without a default lets a compiler
                // warn when LinkResult gets a new value.
                case RollLinkHost::LinkResult::done:
                case RollLinkHost::LinkResult::gone:
                    break;
            }
    }
    synthSwapTarget = nullptr;
    ctx.surface.repaint ();
}

//============================================================================== pointer
namespace
{
// While one of these is open the link card counts as covered: it takes no press, shows no edit tip
// and sets no cursor.
bool overlayOver (const RollPanels& p)
{
    return p.preferencesOpen || p.cameraSettingsOpen || p.shortcutsOverlayOpen || p.exportModalOpen;
}
} // namespace

bool RollLink::mouseDown (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Remembered for the rest of the gesture, so the drag and release that follow a taken press
    // are swallowed too and do not reach the roll, even when nothing is being dragged.
    pressTaken = press (e);
    return pressTaken;
}

// True when a press at p belongs to the card. The bounds come from the last paint and are empty
// while the card is hidden, and an empty rectangle contains no point.
bool RollLink::panelHolds (juce::Point<float> p) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& panels = ctx.panels;
    return host () != nullptr && ! panels.synthSwapOpen && panels.linkPanelShown () && ! overlayOver (panels)
           && linkPanelBounds.contains (p);
}

bool RollLink::press (const juce::MouseEvent& e)
{
    auto& panels = ctx.panels;
    auto* h = host ();
    if (h == nullptr)
        return false;
    const auto p = e.position;
    // The synth question is modal: it takes each press. Confirm switches, Cancel or a press
    // outside closes it, and a press inside but beside the buttons changes nothing.
    if (panels.synthSwapOpen)
    {
        const auto& painted = ctx.painted;
        if (painted.synthSwapConfirmBounds.contains (p))
            confirmSynthSwap ();
        else if (painted.synthSwapCancelBounds.contains (p) || ! painted.synthSwapBounds.contains (p))
        {
            panels.synthSwapOpen = false;
            synthSwapTarget = nullptr;
            ctx.surface.repaint ();
        }
        return true;
    }
    if (! panelHolds (p))
        return false;
    // Tested before the header strip, because the close button lies inside it (12 to 34 below the
    // top, with the strip ending at 40) and would otherwise start a drag of the card.
    if (linkCloseBounds.contains (p))
    {
        panels.linkPanelOpen = false;
        ctx.surface.repaint ();
        return true;
    }
    if (p.y < linkPanelBounds.getY () + 40.0f)
    {
        linkPanelDragging = true;
        // Keeps the pointer position less the present offset, so the first drag event does not
        // make the card jump.
        linkPanelGrab = p - linkPanelOffset;
        return true;
    }
    for (const auto& hit : linkRowHits)
    {
        if (hit.edit.contains (p))
        {
            // The rectangles date from the last paint and the instance may have gone since. The
            // press is still taken, but nothing is asked of a gone instance.
            if (h->isLinkInstanceAlive (hit.instance))
                editClicked (hit.instance);
            return true;
        }
        if (hit.synth.contains (p))
        {
            if (h->isLinkInstanceAlive (hit.instance))
                synthClicked (hit.instance);
            return true;
        }
    }
    // This rectangle is empty unless another instance is being edited, so the own notes can be
    // hidden only while they appear as ghosts.
    if (linkOriginalToggleBounds.contains (p))
    {
        toggleHidden (h->linkSelf ());
        return true;
    }
    // The thumbnail and name areas are worked out again from a fresh list instead of being
    // recorded, so 80 and 60 must match drawLinkPanel: the second other instance starts at 80 + 60
    // = 140 below the top. The own row is skipped without moving on, as it is when painting.
    float rowY = linkPanelBounds.getY () + 80.0f;
    const float left = linkPanelBounds.getX ();
    for (const auto& row : h->listInstances ())
    {
        if (row.self)
            continue;
        if (juce::Rectangle<float> (left + 208.0f, rowY + 6.0f, 68.0f, 28.0f).contains (p))
        {
            startMerge (row, p);
            return true;
        }
        if (juce::Rectangle<float> (left + 12.0f, rowY, 194.0f, 34.0f).contains (p))
        {
            toggleHidden (row.instance);
            return true;
        }
        rowY += 60.0f;
    }
    // A press on a free part of the card is taken as well, so it does not edit the notes beneath.
    return true;
}

bool RollLink::mouseDrag (const juce::MouseEvent& e)
{
    if (linkPanelDragging)
    {
        // A press at (100, 20) with offset (5, 0) stores (95, 20); dragging to (130, 50) gives
        // (35, 30), the same 30 and 30 the pointer moved. The offset itself is not limited,
        // placeCard limits the place it leads to.
        linkPanelOffset = e.position - linkPanelGrab;
        ctx.surface.repaint ();
        return true;
    }
    if (linkMergePending)
    {
        linkMergePointer = e.position;
        ctx.surface.repaint ();
        return true;
    }
    return pressTaken;
}

bool RollLink::mouseUp (const juce::MouseEvent& e)
{
    // Cleared on each release, so a later drag without a press of its own is not swallowed.
    const bool taken = std::exchange (pressTaken, false);
    if (linkPanelDragging)
    {
        linkPanelDragging = false;
        return true;
    }
    if (! linkMergePending)
        return taken;
    linkMergePending = false;
    // The notes are taken out and the merge state is reset before anything is added, so the
    // preview is over by the time the model changes. The clear is needed because a vector that was
    // moved from has no promised content.
    auto picked = std::move (linkMergeNotes);
    linkMergeNotes.clear ();
    linkMergeSource = nullptr;
    // The drop point only decides whether the merge happens. The notes keep their own times and
    // pitches, and a release outside the note area discards them.
    if (ctx.view.geometry.noteArea ().contains (e.position) && ! picked.empty ())
        applyLinkMerge (picked);
    ctx.surface.repaint ();
    return true;
}

namespace
{
// The titles also identify the tip: headerTip is shared with other header buttons, and
// clearEditTip removes it only when its heading is one of these two.
const char* const editTipTitles[] = {"Edit this instance", "Editing this instance"};

/** The EDIT button's tip: a new text waits its half second again, the same one keeps its time. */
void setEditTip (const RollPointerContext& ctx, const RollTick& tick, juce::Rectangle<float> anchor, bool editing)
{
    auto& tip = ctx.panels.headerTip;
    const juce::String title = editTipTitles[editing ? 1 : 0];
    if (tip.heading != title)
        tip.showAt = tick.clockMs () + 500.0;
    tip.heading = title;
    tip.body = "Edit this instance's notes here. While editing, they play through this instance.";
    tip.note = "TIP: Click again to switch back.";
    tip.anchor = anchor;
    // Zeroed so that no placement left by an earlier tip stays in the shared structure; this tip
    // goes by its anchor.
    tip.explicitX = tip.explicitY = tip.explicitWidth = tip.explicitHeight = 0.0f;
    ctx.surface.repaint ();
}

void clearEditTip (const RollPointerContext& ctx)
{
    auto& tip = ctx.panels.headerTip;
    // Leaving here also avoids a repaint on each pointer move that has no edit tip to remove.
    if (tip.heading != editTipTitles[0] && tip.heading != editTipTitles[1])
        return;
    tip = {};
    ctx.surface.repaint ();
}
} // namespace

bool RollLink::mouseMove (const juce::MouseEvent& e, bool behindSetPitch)
{
    auto& panels = ctx.panels;
    if (host () == nullptr)
        return false;
    if (behindSetPitch)
    {
        // The tip lives on while the pointer stays on its button, as any header tip does.
        if (! panels.headerTip.anchor.contains (e.position))
            clearEditTip (ctx);
        return false;
    }
    const auto p = e.position;
    // Points into linkRowHits, which the next paint clears. It is used up within this call, and
    // the tip only requests a repaint, so the list is still intact.
    const LinkRowHit* onEdit = nullptr;
    if (panels.linkPanelShown () && ! panels.synthSwapOpen && ! overlayOver (panels))
        for (const auto& hit : linkRowHits)
            if (hit.edit.contains (p))
                onEdit = &hit;
    if (onEdit != nullptr)
        setEditTip (ctx, tick, onEdit->edit, host ()->linkEditTarget () == onEdit->instance);
    else
        clearEditTip (ctx);
    // The synth question also takes each move, so whatever lies under it cannot set its own
    // cursor.
    if (panels.synthSwapOpen)
    {
        const auto& painted = ctx.painted;
        const bool onButton = painted.synthSwapConfirmBounds.contains (p) || painted.synthSwapCancelBounds.contains (p);
        ctx.surface.setMouseCursor (onButton ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        return true;
    }
    if (! panels.linkPanelShown () || overlayOver (panels) || ! linkPanelBounds.contains (p))
        return false;
    // The whole card points; only a "+ MERGE" button, which drags, shows the dragging hand.
    auto cursor = juce::MouseCursor::PointingHandCursor;
    // linkRowHits was filled in painting order with the own row left out, so the first entry
    // belongs to 80 below the top and each further one to 60 more.
    float rowY = linkPanelBounds.getY () + 80.0f;
    const float left = linkPanelBounds.getX ();
    for (const auto& hit : linkRowHits)
    {
        if (! hit.edit.contains (p) && ! hit.synth.contains (p)
            && ! juce::Rectangle<float> (left + 20.0f, rowY + 20.0f, 20.0f, 16.0f).contains (p)
            && juce::Rectangle<float> (left + 208.0f, rowY + 6.0f, 68.0f, 44.0f).contains (p))
            cursor = juce::MouseCursor::DraggingHandCursor;
        rowY += 60.0f;
    }
    ctx.surface.setMouseCursor (cursor);
    return true;
}

bool RollLink::doubleClick (const juce::MouseEvent& e)
{
    // The own row's bounds are empty while the card is hidden, and drawLinkPanel renews them with
    // each paint of it.
    if (! ctx.panels.linkPanelShown () || ! linkOwnRowBounds.contains (e.position))
        return false;
    startLinkRename ();
    return true;
}

//============================================================================== painting
void RollLink::drawMiniRoll (juce::Graphics& g, const std::vector<const NoteData*>& notes, juce::Rectangle<float> box,
                             juce::Colour colour, float minStroke, float corner)
{
    if (notes.empty ())
        return;
    // The pitch limits start crossed over, 127 and 0, so the first note sets both. Curve points
    // widen the range as well, since a bend can leave the note's own row.
    double lo = 127.0, hi = 0.0, first = notes.front ()->start, last = first;
    for (const auto* n : notes)
    {
        lo = std::min (lo, (double) n->nn);
        hi = std::max (hi, (double) n->nn);
        for (const auto& pt : n->PP)
        {
            lo = std::min (lo, n->nn + pt.p);
            hi = std::max (hi, n->nn + pt.p);
        }
        first = std::min (first, n->start);
        last = std::max (last, n->start + n->len);
    }
    // Notes without any length would make the time scale below divide by zero.
    if (last <= first)
        return;
    // One row per semitone between the lowest and highest pitch, both included. Pitches 60 and 64
    // in a box 28 high give 5 rows of 5.6, with bars 4.48 high, and the bar of 64 begins exactly
    // at the top of the box.
    const float v = box.getHeight () / (float) std::max (hi - lo + 1.0, 1.0);
    const float barHeight = std::max (0.8f * v, 1.0f);
    const float xScale = box.getWidth () / (float) (last - first);
    const float bottom = box.getBottom ();
    g.setColour (colour);
    // Square bars are gathered and filled in one call at the end; rounded ones have to be drawn
    // one by one.
    juce::RectangleList<float> bars;
    for (const auto* n : notes)
    {
        const float x = box.getX () + (float) (n->start - first) * xScale;
        const float w = std::max ((float) n->len * xScale, 1.0f);
        if (n->PP.empty ())
        {
            const juce::Rectangle<float> bar (x, bottom - (float) (n->nn - lo + 1.0) * v, w, barHeight);
            if (corner > 0.0f)
                g.fillRoundedRectangle (bar, corner);
            else
                bars.addWithoutMerging (bar);
            continue;
        }
        // About one segment for every 2 px, but at least 8: a note 40 px wide gets 20, one 10 px
        // wide gets 8.
        const int segments = std::max (8, (int) (w / 2.0f));
        juce::Path line;
        for (int j = 0; j <= segments; ++j)
        {
            const double t = (double) j / segments;
            // The 0.5 puts the curve in the middle of its row, where the bars above use 1.0 to
            // start at the row's top edge.
            const juce::Point<float> pt (x + w * (float) t,
                                         bottom - (float) (evaluatePitchCurve (n->PP, t) + n->nn - lo + 0.5) * v);
            if (j == 0)
                line.startNewSubPath (pt);
            else
                line.lineTo (pt);
        }
        g.strokePath (line, juce::PathStrokeType (std::max (v / 2.0f, minStroke), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }
    if (! bars.isEmpty ())
        g.fillRectList (bars);
}

void RollLink::drawLinkedGhostNotes (juce::Graphics& g)
{
    auto* h = host ();
    if (h == nullptr)
        return;
    syncLinkInfo ();
    auto ghosts = h->collectLinkedNotes (linkHiddenInstances);
    const auto self = h->linkSelf ();
    // While another instance is edited here, the own notes come from the host's saved copy and are
    // drawn as ghosts too, unless the own instance is hidden.
    if (h->linkEditTarget () != nullptr && ! isHidden (self))
    {
        auto own = h->linkSavedOwnNotes ();
        if (! own.empty ())
        {
            // Used when the list has no own row. Otherwise the own colour is taken with its
            // saturation set to 0.3.
            juce::uint32 colour = 0xff78909c;
            juce::String name ("Original");
            for (const auto& row : h->listInstances ())
                if (row.self)
                {
                    colour = juce::Colour (row.colour).withSaturation (0.3f).getARGB ();
                    name = row.name;
                }
            for (auto& n : own)
                ghosts.push_back ({std::move (n), colour, name, nullptr});
        }
    }
    if (ghosts.empty ())
        return;
    // Called before the first stroke of this pass, and only once there is something to draw; the
    // other two passes do the same.
    painter.settleHeldBackground ();

    const auto& geo = ctx.view.geometry;
    const auto area = geo.noteArea ();
    const float bottom = (float) geo.height;
    juce::Graphics::ScopedSaveState state (g);
    // The clip follows the note area at the left, right and top, but reaches down to the bottom of
    // the surface.
    g.reduceClipRegion (juce::Rectangle<float> (area.getX (), area.getY (), area.getWidth (), bottom - area.getY ())
                            .getSmallestIntegerContainer ());
    const float r = geo.pixelsPerRow (), ppb = geo.pixelsPerBeat ();
    const float bandWidth = std::max (r * ctx.view.curveThickness, 1.5f);
    for (const auto& ghost : ghosts)
    {
        const auto& n = ghost.note;
        const float x = geo.beatToX (n.start), w = (float) n.len * ppb;
        if (x + w < area.getX () || x > area.getRight ())
            continue;
        const float y = geo.pitchToY (n.nn + n.mp);
        const juce::Colour colour (ghost.colour);
        // Only a note without a curve is skipped for its height. A curve may bend into view from a
        // row that is out of sight, so it is left to the clip.
        if (n.PP.empty ())
        {
            if (y + r < area.getY () || y > bottom)
                continue;
            const juce::Rectangle<float> box (x, y + 1.0f, w, r - 2.0f);
            g.setColour (colour.withAlpha ((juce::uint8) 46));
            g.fillRoundedRectangle (box, 2.0f);
            g.setColour (colour.withAlpha ((juce::uint8) 89));
            g.drawRoundedRectangle (box, 2.0f, 1.0f);
            continue;
        }
        const double t0 = n.PP.front ().t;
        // The curve runs from its first point's time to the note's end, 1 px inside at both sides.
        // For x 100, width 50 and a first point at 0 it starts at 101 and spans 48. Anything below
        // 1 px is left out, which also keeps the division by span sound.
        const float x1 = x + w * (float) t0 + 1.0f, span = (x + w - 1.0f) - x1;
        if (span < 1.0f)
            continue;
        // A curve starting far before its note (a point stored there) is built only where it shows.
        float from = x1, to = x1 + span;
        if (span > 16384.0f)
            from = juce::jmax (x1, area.getX () - 8.0f), to = juce::jmin (x1 + span, area.getRight () + 8.0f);
        if (to <= from)
            continue;
        // One step for about every 6 px and at least 12: 300 px give 50 steps, 48 px give 12.
        const int steps = std::max (12, (int) ((to - from) / 6.0f));
        const float base = y + r / 2.0f;
        const auto yAt = [&] (float px)
        {
            // Turns a pixel back into curve time, the first point's time at x1 and 1 at x1 + span.
            // It uses the whole span and not the cut one, so a curve built only in part keeps its
            // shape.
            const double t = t0 + (1.0 - t0) * (double) ((px - x1) / span);
            return base + geo.pitchOffsetToDeltaY (n.nn + n.mp, evaluatePitchCurve (n.PP, t));
        };
        juce::Path centre;
        centre.startNewSubPath (from, yAt (from));
        for (int i = 1; i <= steps; ++i)
        {
            const float px = from + (float) i * (to - from) / (float) steps;
            centre.lineTo (px, yAt (px));
        }
        juce::Path band;
        juce::PathStrokeType (bandWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (band, centre);
        // The shadow goes down first, shifted by 1.5 px, then the band over it and a thin line
        // along the centre.
        g.setColour (juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 20));
        g.fillPath (band, juce::AffineTransform::translation (1.5f, 1.5f));
        g.setColour (colour.withAlpha ((juce::uint8) 56));
        g.fillPath (band);
        g.setColour (colour.withAlpha ((juce::uint8) 31));
        g.strokePath (centre, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void RollLink::drawLinkPanel (juce::Graphics& g)
{
    auto& panels = ctx.panels;
    auto* h = host ();
    // Rebuilt with each paint. When the card is not shown the rectangles are emptied as well, so
    // no press or move can match where it used to be.
    linkRowHits.clear ();
    if (! panels.linkPanelShown () || h == nullptr)
    {
        linkPanelBounds = linkCloseBounds = linkOwnRowBounds = linkOriginalToggleBounds = {};
        panels.linkPanelRect = painter.painted.linkPanel = {};
        return;
    }
    painter.settleHeldBackground ();
    const auto accent = Theme::get ().accent ();
    const auto rows = h->listInstances ();
    // Stands for the own row when the list has none marked as self, so the top of the card can be
    // drawn in any case.
    RollLinkHost::InstanceInfo own{h->linkSelf (), "Quirkstave", 0, 0, true};
    int others = 0;
    for (const auto& row : rows)
        if (row.self)
            own = row;
        else
            ++others;
    const auto card = placeCard (others);
    linkPanelBounds = card;
    // The same rectangle is passed on through the panels and the painter, so code outside this
    // class can tell where the card lies.
    panels.linkPanelRect = painter.painted.linkPanel = card;
    const float x = card.getX (), y = card.getY (), ch = card.getHeight ();
    const auto editing = h->linkEditTarget (), synthSource = h->linkSynthSource ();

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xf2141418), x, y, juce::Colour (0xf20a0a0e), x, y + ch, false));
    g.fillRoundedRectangle (card, 4.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (card.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (x + 4.0f, y, 292.0f, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (15.0f));
    g.drawText ("Quirkstave Link", juce::Rectangle<float> (x + 16.0f, y + 12.0f, 230.0f, 22.0f),
                juce::Justification::centredLeft, true);
    linkCloseBounds = {x + 262.0f, y + 12.0f, 24.0f, 22.0f};
    g.setColour (slate);
    g.setFont (appBoldFont (14.0f));
    g.drawText (juce::String::charToString ((juce::juce_wchar) 0x2715), linkCloseBounds, juce::Justification::centred,
                false);

    linkOwnRowBounds = {x + 10.0f, y + 44.0f, 280.0f, 32.0f};
    g.setColour (accent.withAlpha (0.08f));
    g.fillRoundedRectangle (linkOwnRowBounds, 4.0f);
    g.setColour (accent.withAlpha (editing != nullptr ? 0.2f : 0.7f));
    g.drawRoundedRectangle (linkOwnRowBounds, 4.0f, editing != nullptr ? 0.5f : 1.5f);
    float dotX = 20.0f;
    linkOriginalToggleBounds = {};
    // The own row has an eye only while another instance is edited. The dot and name then move
    // right by 18, from 20 to 38, to make room for it.
    if (editing != nullptr)
    {
        const bool ownHidden = isHidden (own.instance);
        drawEye (g, x + 16.0f, y + 48.0f, ! ownHidden, ownHidden ? dimGrey : juce::Colour (own.colour));
        linkOriginalToggleBounds = {x + 16.0f, y + 48.0f, 18.0f, 18.0f};
        dotX = 38.0f;
    }
    g.setColour (juce::Colour (own.colour));
    g.fillEllipse (x + dotX, y + 56.0f, 8.0f, 8.0f);
    const auto nameFont = appBoldFont (12.0f);
    g.setColour (juce::Colours::white);
    g.setFont (nameFont);
    g.drawText (own.name, juce::Rectangle<float> (x + dotX + 14.0f, y + 48.0f, 200.0f, 16.0f),
                juce::Justification::centredLeft, true);
    const float badgeX = x + dotX + 14.0f + nameFont.getStringWidthFloat (own.name) + 6.0f;
    g.setColour (accent.withAlpha (0.25f));
    g.fillRoundedRectangle (badgeX, y + 50.0f, 30.0f, 14.0f, 3.0f);
    g.setColour (accent);
    g.setFont (appBoldFont (8.0f));
    g.drawText ("YOU", juce::Rectangle<float> (badgeX, y + 50.0f, 30.0f, 14.0f), juce::Justification::centred, false);
    g.setColour (slate);
    g.setFont (appFont (11.0f));
    g.drawText (juce::String::charToString ((juce::juce_wchar) 0x270e),
                juce::Rectangle<float> (x + 266.0f, y + 48.0f, 18.0f, 16.0f), juce::Justification::centred, false);

    if (others == 0)
    {
        g.setColour (mutedText);
        g.setFont (appFont (12.0f));
        g.drawText ("No other instances open.", juce::Rectangle<float> (x + 16.0f, y + 84.0f, 268.0f, 40.0f),
                    juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (mutedText);
        g.setFont (appFont (9.0f));
        g.drawText (juce::String (own.noteCount) + " notes",
                    juce::Rectangle<float> (x + 220.0f, y + 48.0f, 44.0f, 16.0f), juce::Justification::centredRight,
                    true);

        // The notes are collected only when a thumbnail has to be drawn again, once for all of
        // them (grouped by instance, hidden ones included).
        std::vector<RollLinkHost::LinkedNote> all;
        std::map<InstanceId, std::vector<const NoteData*>> byInstance;
        bool collected = false;
        const auto notesOf = [&] (InstanceId id) -> std::vector<const NoteData*>
        {
            if (! collected)
            {
                // All the notes are in place before their addresses are taken, and the vector is
                // not changed afterwards, so the pointers stay valid for the rest of this paint.
                all = h->collectLinkedNotes ({});
                for (const auto& n : all)
                    byInstance[n.instance].push_back (&n.note);
                collected = true;
            }
            const auto it = byInstance.find (id);
            return it != byInstance.end () ? it->second : std::vector<const NoteData*>{};
        };
        // Thumbnails are drawn in physical pixels to stay sharp: at a scale of 1.5 the 68 by 28
        // picture is 102 by 42. A changed scale has it drawn again.
        const float scale = g.getInternalContext ().getPhysicalPixelScaleFactor ();
        std::map<InstanceId, Thumbnail> kept;

        float rowY = y + 80.0f;
        for (const auto& row : rows)
        {
            if (row.self)
                continue;
            const bool shown = ! isHidden (row.instance);
            const juce::Colour c (row.colour);
            const juce::Rectangle<float> box (x + 10.0f, rowY, 280.0f, 56.0f);
            g.setColour (juce::Colour (0x0affffff));
            g.fillRoundedRectangle (box, 4.0f);
            const bool editsThis = editing == row.instance, playsThis = synthSource == row.instance;
            g.setColour (editsThis ? accent.withAlpha (0.7f) : juce::Colour (0x08ffffff));
            g.drawRoundedRectangle (box, 4.0f, editsThis ? 1.5f : 0.5f);
            drawEye (g, x + 16.0f, rowY + 8.0f, shown, shown ? c : dimGrey);
            g.setColour (c.withAlpha (shown ? 1.0f : 0.3f));
            g.fillEllipse (x + 42.0f, rowY + 10.0f, 8.0f, 8.0f);
            g.setColour (shown ? juce::Colours::white : slate);
            g.setFont (nameFont);
            g.drawText (row.name, juce::Rectangle<float> (x + 56.0f, rowY + 6.0f, 150.0f, 16.0f),
                        juce::Justification::centredLeft, true);
            g.setColour (mutedText);
            g.setFont (appFont (10.0f));
            g.drawText (juce::String (row.noteCount) + " notes",
                        juce::Rectangle<float> (x + 56.0f, rowY + 22.0f, 80.0f, 12.0f),
                        juce::Justification::centredLeft, true);

            // These are the rectangles press and mouseMove test, so a button moved here takes its
            // click area along.
            LinkRowHit hit{
                row.instance, {x + 42.0f, rowY + 36.0f, 52.0f, 18.0f}, {x + 100.0f, rowY + 36.0f, 58.0f, 18.0f}};
            const auto button = [&] (juce::Rectangle<float> r, bool on, juce::juce_wchar glyph, const char* label)
            {
                g.setColour (on ? c.withAlpha (0.25f) : juce::Colour (0x15ffffff));
                g.fillRoundedRectangle (r, 3.0f);
                g.setColour (on ? c.withAlpha (0.5f) : juce::Colour (0x18ffffff));
                g.drawRoundedRectangle (r, 3.0f, 0.5f);
                g.setColour (on ? juce::Colours::white : juce::Colour (0xffb0bec5));
                g.setFont (appBoldFont (9.0f));
                g.drawText (juce::String::charToString (glyph) + label, r, juce::Justification::centred, false);
            };
            button (hit.edit, editsThis, (juce::juce_wchar) 0x266a, " EDIT");
            button (hit.synth, playsThis, (juce::juce_wchar) 0x266b, " SYNTH");
            linkRowHits.push_back (hit);

            const juce::Rectangle<float> thumb (x + 210.0f, rowY + 6.0f, 68.0f, 28.0f);
            g.setColour (juce::Colour (0xff0a0a0e));
            g.fillRoundedRectangle (thumb, 3.0f);
            g.setColour (juce::Colour (0x10ffffff));
            g.drawRoundedRectangle (thumb, 3.0f, 0.5f);
            // An instance seen for the first time gets an empty entry here, whose invalid image
            // leads to a first drawing.
            auto picture = std::move (thumbnails[row.instance]);
            // A picture is used again only with the same version, visibility and scale. hidden ==
            // shown means the visibility was toggled since, and a negative version has the picture
            // drawn on each paint.
            if (row.version < 0 || picture.version != row.version || picture.hidden == shown || picture.scale != scale
                || ! picture.image.isValid ())
            {
                picture = {row.version, ! shown, scale,
                           juce::Image (juce::Image::ARGB, (int) std::ceil (68.0f * scale),
                                        (int) std::ceil (28.0f * scale), true, juce::SoftwareImageType ())};
                juce::Graphics tg (picture.image);
                tg.addTransform (juce::AffineTransform::scale (scale));
                // An instance without notes gets an empty list, draws nothing and keeps its
                // transparent picture, so that is not repeated either while its version is
                // unchanged and not negative.
                drawMiniRoll (tg, notesOf (row.instance), {0.0f, 0.0f, 68.0f, 28.0f},
                              c.withAlpha (shown ? 0.7f : 0.25f), 1.2f, 0.0f);
                ++thumbnailRenders;
            }
            g.drawImage (picture.image, thumb);
            kept[row.instance] = std::move (picture);
            rowY += 60.0f;
        }
        thumbnails = std::move (kept); // instances that went take their pictures with them
    }

    const auto& notice = tick.linkNotice;
    const float alpha = tick.linkNoticeAlpha;
    if (alpha > 0.0f && notice.isNotEmpty ())
    {
        // An alpha above 1 is drawn as 1. At 0.5 the box has an alpha of 112 out of 255 and its
        // border 0.25.
        const float a = std::min (alpha, 1.0f);
        // Lies 4 px below the card and outside linkPanelBounds, so a press on the notice is not
        // taken by the card.
        const juce::Rectangle<float> box (x + 12.0f, y + ch + 4.0f, 276.0f, 26.0f);
        g.setColour (juce::Colour (0xff181818).withAlpha ((juce::uint8) std::min (juce::roundToInt (a * 224.0f), 255)));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (juce::Colour (0xffef4444).withAlpha (a * 0.5f));
        g.drawRoundedRectangle (box, 4.0f, 0.5f);
        g.setColour (juce::Colour (0xfffca5a5).withAlpha (a));
        g.setFont (appBoldFont (10.0f));
        g.drawText (juce::String::charToString ((juce::juce_wchar) 0x26a0) + " " + notice,
                    juce::Rectangle<float> (x + 20.0f, y + ch + 4.0f, 260.0f, 26.0f), juce::Justification::centredLeft,
                    true);
    }
}

void RollLink::drawLinkDragPreview (juce::Graphics& g)
{
    if (! linkMergePending)
        return;
    painter.settleHeldBackground ();
    const float px = linkMergePointer.x, py = linkMergePointer.y;
    const juce::Colour colour (linkMergeColour);
    // Set beside the pointer so the drop place stays visible: with the pointer at (200, 300) the
    // card covers 212 to 312 across and 270 to 330 down.
    const juce::Rectangle<float> card (px + 12.0f, py - 30.0f, 100.0f, 60.0f);
    g.setColour (juce::Colour (0xdd0f172a));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (card, 6.0f, 1.5f);
    std::vector<const NoteData*> notes;
    notes.reserve (linkMergeNotes.size ());
    // Pointers into the member list, which stays unchanged while this paint runs; the notes are
    // not copied for each frame of the drag.
    for (const auto& n : linkMergeNotes)
        notes.push_back (&n);
    drawMiniRoll (g, notes, {px + 16.0f, py + 12.0f - 38.0f, 92.0f, 38.0f}, colour.withAlpha ((juce::uint8) 0xbf), 1.5f,
                  1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
    g.setFont (appBoldFont (9.0f));
    g.drawText ("+ MERGE " + juce::String ((int) linkMergeNotes.size ()) + " notes",
                juce::Rectangle<float> (px + 12.0f, py + 16.0f, 100.0f, 12.0f), juce::Justification::centred, false);
    painter.markPaintStage ("drawLinkDragPreview");
}

} // namespace quirkstave
