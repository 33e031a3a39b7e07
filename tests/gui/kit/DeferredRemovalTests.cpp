/*
 * Tests the helpers that take a child component off its parent at once but delete it later from
 * the message loop. The owner's unique_ptr is emptied inside the call, the deletion is posted, and
 * test::pumpMessages then runs the loop so that it takes place. The components count their
 * deletions in an int that belongs to the test, because it is read after they are gone.
 */
#include "gui/kit/DeferredRemoval.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** Counts its deletions and the changes of its parent it heard of. */
struct Counted : juce::Component
{
    explicit Counted (int& deletions) : deleted (deletions) {}
    ~Counted () override { ++deleted; }
    void parentHierarchyChanged () override { ++parentChanges; }
    int& deleted;
    int parentChanges = 0;
};

} // namespace

TEST (DeferredRemoval, TheChildLeavesAtOnceAndIsDeletedByThePostedCall)
{
    int deleted = 0;
    juce::Component parent;
    std::unique_ptr<Counted> slot = std::make_unique<Counted> (deleted);
    parent.addAndMakeVisible (*slot);
    auto* child = slot.get ();
    // Adding the child has already raised the count, so only a change from here on shows the
    // removal.
    const int parentChangesBefore = child->parentChanges;

    removeChildAndDeleteLater (parent, slot);
    EXPECT_EQ (slot, nullptr) << "the owner sees the child gone first";
    EXPECT_EQ (parent.getNumChildComponents (), 0);
    EXPECT_GT (child->parentChanges, parentChangesBefore) << "the child is told";
    EXPECT_EQ (child->getParentComponent (), nullptr);
    EXPECT_EQ (deleted, 0) << "not deleted inside the call";

    test::pumpMessages (20);
    EXPECT_EQ (deleted, 1);
}

TEST (DeferredRemoval, ASecondCallOnTheSameSlotDeletesNothingMore)
{
    int deleted = 0;
    juce::Component parent;
    std::unique_ptr<Counted> slot = std::make_unique<Counted> (deleted);
    parent.addAndMakeVisible (*slot);
    removeChildAndDeleteLater (parent, slot);
    // The first call left the slot null, so this one and the next find nothing to post; otherwise
    // one object would be deleted twice.
    removeChildAndDeleteLater (parent, slot);
    deleteChildLater (parent, slot);
    test::pumpMessages (20);
    EXPECT_EQ (deleted, 1);

    std::unique_ptr<juce::Component> empty;
    removeChildAndDeleteLater (parent, empty); // nothing to do, nothing fails
    EXPECT_EQ (empty, nullptr);
}

TEST (DeferredRemoval, TheChildIsDeletedEvenWhenItsParentWentFirst)
{
    int deleted = 0;
    auto parent = std::make_unique<juce::Component> ();
    std::unique_ptr<Counted> slot = std::make_unique<Counted> (deleted);
    parent->addAndMakeVisible (*slot);
    removeChildAndDeleteLater (*parent, slot);
    // The parent dies while the deletion is still queued, so the posted call must not depend on
    // it.
    parent.reset ();
    EXPECT_EQ (deleted, 0);
    test::pumpMessages (20);
    EXPECT_EQ (deleted, 1);
}

namespace
{
/** A prompt that closes itself from its own button, then goes on using itself. */
struct SelfClosing : juce::Component
{
    SelfClosing (juce::Component& p, std::unique_ptr<SelfClosing>& s, int& deletions, bool& whole)
        : parent (p), slot (s), deleted (deletions), finishedWhole (whole)
    {
        addAndMakeVisible (button);
        button.setBounds (0, 0, 40, 20);
        button.onClick = [this]
        {
            // This object is owned by slot and the running lambda by its button, so deleting here
            // would destroy both in mid-call.
            removeChildAndDeleteLater (parent, slot);
            // Still whole: the callback finishes on a live object.
            finishedWhole = deleted == 0 && button.getParentComponent () == this && slot == nullptr;
            juce::MessageManager::callAsync ([] {}); // more work queued behind the deletion
        };
    }
    ~SelfClosing () override { ++deleted; }

    juce::Component& parent;
    std::unique_ptr<SelfClosing>& slot;
    int& deleted;
    // Lives in the test, because it is read after this object has been deleted.
    bool& finishedWhole;
    juce::TextButton button{"Done"};
};
} // namespace

TEST (DeferredRemoval, ADialogMayCloseItselfFromItsOwnButton)
{
    int deleted = 0;
    bool finishedWhole = false;
    juce::Component parent;
    std::unique_ptr<SelfClosing> slot;
    // The constructor takes slot by reference while it is still null; the assignment then makes it
    // the owner that the button's callback empties.
    slot = std::make_unique<SelfClosing> (parent, slot, deleted, finishedWhole);
    parent.addAndMakeVisible (*slot);
    slot->button.triggerClick ();
    test::pumpMessages (20); // the click is delivered, then the deletion
    EXPECT_TRUE (finishedWhole);
    EXPECT_EQ (slot, nullptr);
    EXPECT_EQ (deleted, 1);
    EXPECT_EQ (parent.getNumChildComponents (), 0);
}
