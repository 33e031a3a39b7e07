/*
 * Tests the confirm dialog without a window: a helper builds one at 800 x 600, and the tests call
 * its key and mouse handlers directly. Each answer goes through onResult into an Answers recorder,
 * whose list shows both what was answered and how often. The rule under test is that one dialog
 * answers at most once, while other keys, clicks on the card and changes of its parent answer
 * nothing. Geometry and colours are checked under a set interface scale, the colours also under
 * each of two skins.
 */
#include "gui/kit/ConfirmDialog.h"
#include "gui/kit/UiFonts.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The callback captures this, so an Answers must stay where it is for as long as the dialog can
// still answer.
struct Answers
{
    std::vector<bool> given;
    void attach (ConfirmDialog& d)
    {
        d.onResult = [this] (bool v) { given.push_back (v); };
    }
};

// The dialog has no parent to lay it out, so it gets its size here; the position of the card
// depends on it.
std::unique_ptr<ConfirmDialog> dialog (const juce::String& message = "Replace the current sketch?")
{
    auto d = std::make_unique<ConfirmDialog> ("New Workspace", message, "Replace", 1, "Cancel");
    d->setSize (800, 600);
    return d;
}
} // namespace

TEST (ConfirmDialog, AnswersExactlyOnceWhateverComesAfter)
{
    test::ScopedUiScale scale (100);
    using Action = std::function<void (ConfirmDialog&)>;
    const Action enter = [] (ConfirmDialog& d) { d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); };
    const Action escape = [] (ConfirmDialog& d) { d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); };
    const Action confirmClick = [] (ConfirmDialog& d)
    { d.mouseDown (test::leftClickAt (d, d.getConfirmBounds ().getCentre ())); };
    const Action cancelClick = [] (ConfirmDialog& d)
    { d.mouseDown (test::leftClickAt (d, d.getCancelBounds ().getCentre ())); };
    // The point (5, 5) is on the veil: the card is 380 wide in a dialog of 800 and starts well
    // below the top.
    const Action veilClick = [] (ConfirmDialog& d) { d.mouseDown (test::leftClickAt (d, {5.0f, 5.0f})); };
    const struct
    {
        const char* name;
        Action first, second;
        bool answer;
    } table[] = {
        {"Enter twice", enter, enter, true},
        {"Enter then Cancel", enter, cancelClick, true},
        {"Escape then Enter", escape, enter, false},
        {"confirm click then Escape", confirmClick, escape, true},
        {"cancel click then confirm click", cancelClick, confirmClick, false},
        {"veil click then Enter", veilClick, enter, false},
    };
    for (const auto& row : table)
    {
        auto d = dialog ();
        Answers a;
        a.attach (*d);
        row.first (*d);
        row.second (*d);
        // The size comes first: a second answer fails here, and after a missing one a.given[0]
        // would read an empty vector.
        ASSERT_EQ (a.given.size (), 1u) << row.name;
        EXPECT_EQ (a.given[0], row.answer) << row.name;
        EXPECT_TRUE (d->isResolved ());
    }
}

TEST (ConfirmDialog, SwallowsEveryKeyAndIgnoresModifiedOnes)
{
    auto d = dialog ();
    Answers a;
    a.attach (*d);
    for (const auto& key :
         {juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0),
          juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), juce::KeyPress ('a'),
          juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress (juce::KeyPress::deleteKey)})
        EXPECT_TRUE (d->keyPressed (key)) << key.getTextDescription ();
    // Return with Shift and Escape with Ctrl are not the plain keys, so they are consumed like the
    // others without answering.
    EXPECT_TRUE (a.given.empty ());
}

TEST (ConfirmDialog, AClickOnTheCardItselfDoesNothing)
{
    auto d = dialog ();
    Answers a;
    a.attach (*d);
    const auto card = d->getCardBounds ();
    d->mouseDown (test::leftClickAt (*d, {card.getX () + 30.0f, card.getY () + 20.0f}));
    EXPECT_TRUE (a.given.empty ());
}

TEST (ConfirmDialog, CardGeometryFollowsTheMessageAndTheScale)
{
    for (int percent : {100, 200})
    {
        test::ScopedUiScale scale (percent);
        const float s = percent / 100.0f;
        auto d = dialog ("");
        EXPECT_FLOAT_EQ (d->getCardBounds ().getHeight (), 150.0f * s);
        EXPECT_FLOAT_EQ (d->getCardBounds ().getWidth (), 380.0f * s);
        // 45 percent of the free height goes above the card: at scale 100 that is (600 - 150) *
        // 0.45 = 202.5, at 200 it is (600 - 300) * 0.45 = 135.
        EXPECT_FLOAT_EQ (d->getCardBounds ().getY (), (600.0f - 150.0f * s) * 0.45f);
        d->addTextField ("Pattern 2", "Name");
        // The text field adds 46 units to the card: 150 becomes 196, which is 392 pixels at scale
        // 200.
        EXPECT_FLOAT_EQ (d->getCardBounds ().getHeight (), 196.0f * s);
        EXPECT_EQ (d->getText (), "Pattern 2");
        auto longer = dialog (juce::String::repeatedString ("A long message that wraps. ", 20));
        EXPECT_GT (longer->getCardBounds ().getHeight (), 150.0f * s);
        const auto confirm = d->getConfirmBounds ();
        EXPECT_FLOAT_EQ (confirm.getRight (), d->getCardBounds ().getRight () - 18.0f * s);
        EXPECT_FLOAT_EQ (d->getCancelBounds ().getRight (), confirm.getX () - 8.0f * s);
    }
    // Without a text field the text is empty.
    EXPECT_EQ (dialog ()->getText (), "");
}

TEST (ConfirmDialog, TheTextFieldAnswersWithReturnAndEscape)
{
    for (bool confirm : {true, false})
    {
        auto d = dialog ();
        d->addTextField ("Kick", "Pad name");
        Answers a;
        a.attach (*d);
        auto* field = d->getTextField ();
        ASSERT_NE (field, nullptr);
        field->setText ("Snare");
        if (confirm)
            field->onReturnKey ();
        else
            field->onEscapeKey ();
        // A Return after the answer must change nothing: in the second pass, answered by Escape,
        // the answer stays false.
        field->onReturnKey ();
        ASSERT_EQ (a.given.size (), 1u);
        EXPECT_EQ (a.given[0], confirm);
        // The typed text outlives the answer, also a cancelling one, so an owner can read it
        // afterwards.
        EXPECT_EQ (d->getText (), "Snare");
    }
}

TEST (ConfirmDialog, PaintsTitleAndDestructiveButtonOnBothSkins)
{
    for (int skin : {0, 1})
    {
        test::ScopedSkin theme (skin);
        test::ScopedUiScale scale (100);
        auto d = dialog ();
        const auto image = d->createComponentSnapshot (d->getLocalBounds ());
        test::writePng (image, skin == 0 ? "confirm-dark" : "confirm-light");
        const auto confirm = d->getConfirmBounds ().toNearestInt ();
        const auto c = image.getPixelAt (confirm.getX () + 4, confirm.getY () + 3);
        EXPECT_GT (c.getRed (), c.getGreen () + 60) << "a destructive confirm button is red on every skin";
        const auto veil = image.getPixelAt (3, 3);
        const juce::Colour expected (skin == 0 ? 0xb8060a12u : 0x66000000u);
        EXPECT_EQ (veil.getAlpha (), expected.getAlpha ());
        // Image pixels hold colours multiplied by their alpha, so small channels lose precision:
        // 0x06 at alpha 0xb8 is stored as about 4 and reads back as 5 or 6. The alpha itself is
        // exact.
        EXPECT_NEAR (veil.getRed (), expected.getRed (), 2);
        EXPECT_NEAR (veil.getBlue (), expected.getBlue (), 2);
    }
}

// A parent that closes under an open question does not answer it: the dialog still answers once,
// by its own keys, for as long as its owner keeps it.
TEST (ConfirmDialog, ClosingTheParentGivesNoAnswer)
{
    auto parent = std::make_unique<juce::Component> ();
    auto d = dialog ();
    Answers a;
    a.attach (*d);
    parent->addAndMakeVisible (*d);
    // A JUCE component detaches its children when it is destroyed and does not delete them, so d
    // still owns a live dialog.
    parent.reset ();
    EXPECT_TRUE (a.given.empty ()) << "the parent's closing answered it";
    d->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_EQ (a.given, std::vector<bool> ({false}));
}

// Only its buttons, Return, Escape and a click outside the card answer: an owner that takes the
// question away (a newer one replaces it) hears nothing from it, and it still answers once later.
TEST (ConfirmDialog, ADialogItsOwnerTakesAwayGivesNoAnswerOfItsOwn)
{
    juce::Component parent;
    auto d = dialog ();
    Answers a;
    a.attach (*d);
    parent.addAndMakeVisible (*d);
    parent.removeChildComponent (d.get ());
    parent.addAndMakeVisible (*d);
    parent.removeChildComponent (d.get ());
    EXPECT_TRUE (a.given.empty ()) << "taking the dialog away answered it";
    d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (a.given, std::vector<bool> ({true}));
}
