#pragma once

#include "gui/paint/RollPass.h"
#include "processor/RollLinkHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quirkstave
{

class RollPainter;
class RollTick;
struct RollPointerContext;

/** The other instances of this process as the roll shows and uses them: the Link panel, their
    notes as ghosts under the roll's own, the merge of their notes by dragging a row's thumbnail,
    editing their notes here, and borrowing their synth through the confirmation card. Everything
    goes through the roll's host; without one (or outside a plug-in) it is inert. Message thread. */
class RollLink
{
public:
    using InstanceId = RollLinkHost::InstanceId;

    /** Installs the ghost, panel and drag-preview painters into the roll's paint pipeline. */
    RollLink (RollPainter& p, const RollPointerContext& c, RollTick& t);
    ~RollLink ();

    //==================================================================== the panel
    /** Asks the host whether other instances appeared and takes its hidden set when they did. */
    void syncLinkInfo ();
    void publishHiddenInstances ();
    /** Shows or hides an instance's notes as ghosts (this instance's own set-aside notes too). */
    void toggleHidden (InstanceId instance);
    bool isHidden (InstanceId instance) const { return linkHiddenInstances.count (instance) != 0; }
    /** Where the card goes for that many other instances, its drag offset applied. */
    juce::Rectangle<float> placeCard (int others) const;
    void startLinkRename ();
    void commitLinkRename (bool commit);
    /** The fading notice under the panel. */
    void showNotice (const juce::String& text);

    juce::Point<float> linkPanelOffset, linkPanelGrab;
    bool linkPanelDragging = false;
    bool pressTaken = false; // the press was the panel's or the card's: so are its drags and release
    juce::Rectangle<float> linkPanelBounds, linkCloseBounds, linkOwnRowBounds, linkOriginalToggleBounds;
    struct LinkRowHit
    {
        InstanceId instance = nullptr;
        juce::Rectangle<float> edit, synth;
    };
    std::vector<LinkRowHit> linkRowHits;
    std::set<InstanceId> linkHiddenInstances;
    bool linkInfoInitialised = false;
    int linkOtherCount = 0;
    std::unique_ptr<juce::TextEditor> linkRenameEditor;
    /** Each other instance's row thumbnail as last drawn, kept while its notes' version, its
        hidden state and the paint scale hold. */
    struct Thumbnail
    {
        std::int64_t version = -1;
        bool hidden = false;
        float scale = 0.0f;
        juce::Image image;
    };
    std::map<InstanceId, Thumbnail> thumbnails;
    int thumbnailRenders = 0; // tests look

    //==================================================================== merge
    void startMerge (const RollLinkHost::InstanceInfo& row, juce::Point<float> at);
    /** Adds copies of the notes as one undo step: not smart-linked, fresh ids and keys. */
    void applyLinkMerge (const std::vector<NoteData>& toAdd);
    bool linkMergePending = false;
    InstanceId linkMergeSource = nullptr;
    juce::String linkMergeSourceName;
    juce::uint32 linkMergeColour = 0;
    juce::Point<float> linkMergePointer;
    std::vector<NoteData> linkMergeNotes;

    //==================================================================== edit and synth
    void editClicked (InstanceId instance);
    void synthClicked (InstanceId instance);
    /** The confirmation card's confirm: swap to the clicked row's synth, or restore the own one. */
    void confirmSynthSwap ();
    InstanceId synthSwapTarget = nullptr;
    /** Runs before a swap or restore (the window closes the hosted plug-in's editor). */
    std::function<void ()> onBeforeSynthSwap;

    //==================================================================== pointer
    /** Each true when the event was the Link's (the roll's own handling is then skipped). */
    bool mouseDown (const juce::MouseEvent& e);
    bool mouseDrag (const juce::MouseEvent& e);
    bool mouseUp (const juce::MouseEvent& e);
    /** `behindSetPitch`: the Set Pitch panel is open, and its hover ends the move before the
        Link panel's turn; the panel then answers nothing, and its tip goes once the pointer
        leaves the button. */
    bool mouseMove (const juce::MouseEvent& e, bool behindSetPitch = false);
    bool doubleClick (const juce::MouseEvent& e);
    /** Whether the open panel (not its conflict prompt) lies under p and would take a press there. */
    bool panelHolds (juce::Point<float> p) const;

    //==================================================================== painting
    void drawLinkedGhostNotes (juce::Graphics& g);
    void drawLinkPanel (juce::Graphics& g);
    void drawLinkDragPreview (juce::Graphics& g);
    /** Lays the notes of one instance into a box as the row thumbnails do (empty: nothing). */
    static void drawMiniRoll (juce::Graphics& g, const std::vector<const NoteData*>& notes, juce::Rectangle<float> box,
                              juce::Colour colour, float minStroke, float corner);

private:
    RollPainter& painter;
    const RollPointerContext& ctx;
    RollTick& tick;
    RollLinkHost* host () const;
    bool press (const juce::MouseEvent& e);

private:
    OwnerPass<RollLink, &RollLink::drawLinkedGhostNotes> ghostsPass{*this};
    OwnerPass<RollLink, &RollLink::drawLinkPanel> panelPass{*this};
    OwnerPass<RollLink, &RollLink::drawLinkDragPreview> dragPreviewPass{*this};

    JUCE_DECLARE_NON_COPYABLE (RollLink)
};

} // namespace quirkstave
