/*
 * Tests a modal that wraps a card around a content component. A helper gives it plain content and
 * a size of 1000 x 700; the tests then read its bounds, send keys and clicks straight to its
 * handlers and collect what onResult reports. One modal answers once: true from Return or the
 * confirm button, false from Escape, the close button or, unless closeOnOutsideClick is off, the
 * veil. The last test closes the modal from inside its own answer, through deferred deletion.
 */
#include "gui/kit/DeferredRemoval.h"
#include "gui/kit/HouseModal.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// An empty confirm text builds a modal without a confirm button. The content is moved into the
// modal, so tests reach it through getContent.
std::unique_ptr<HouseModal> modal (const juce::String& confirm, int contentW = 360, int contentH = 62)
{
    auto content = std::make_unique<juce::Component> ();
    content->setSize (contentW, contentH);
    auto m = std::make_unique<HouseModal> ("Exporting Audio", std::move (content), confirm, "Cancel");
    m->setSize (1000, 700);
    return m;
}

struct Answers
{
    std::vector<bool> given;
    void attach (HouseModal& m)
    {
        m.onResult = [this] (bool v) { given.push_back (v); };
    }
};
} // namespace

TEST (HouseModal, TheCardWrapsItsContentAndCentresIt)
{
    const struct
    {
        juce::String confirm;
        juce::Rectangle<float> card, confirmButton, closeButton;
    } table[] = {
        // 360 x 62 content in 1000 x 700: a 396 x 158 card at (302, 271).
        {"Export", {302, 271, 396, 158}, {302 + 396 - 18 - 110, 271 + 158 - 44, 110, 30}, {570 - 8 - 80, 385, 80, 30}},
        {"", {302, 271, 396, 158}, {}, {302 + 396 - 18 - 80, 385, 80, 30}},
    };
    // The card adds 18 on each side, 44 above and 52 below the content: 360 + 36 = 396 and 62 + 96
    // = 158, centred at (1000 - 396) / 2 = 302 and (700 - 158) / 2 = 271. Without a confirm button
    // the close button takes the place at the right, moving from x 482 to 600.
    for (const auto& row : table)
    {
        auto m = modal (row.confirm);
        EXPECT_EQ (m->cardBounds (), row.card) << row.confirm;
        EXPECT_EQ (m->confirmButtonBounds (), row.confirmButton) << row.confirm;
        EXPECT_EQ (m->closeButtonBounds (), row.closeButton) << row.confirm;
        EXPECT_EQ (m->getContent ()->getBounds (), juce::Rectangle<int> (320, 315, 360, 62));
    }

    // The card follows a content that grows.
    auto m = modal ("Export");
    // Only the content is resized; the modal must notice and lay itself out again. The width
    // becomes 400 + 36 = 436, so the card starts at (1000 - 436) / 2 = 282 and the content 18
    // further in, at 300.
    m->getContent ()->setSize (400, 100);
    EXPECT_EQ (m->cardBounds (), juce::Rectangle<float> (282, 252, 436, 196));
    EXPECT_EQ (m->getContent ()->getPosition (), juce::Point<int> (300, 296));
}

TEST (HouseModal, KeysAndClicksAnswerOnce)
{
    using Action = std::function<void (HouseModal&)>;
    const Action escape = [] (HouseModal& m) { m.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); };
    const Action enter = [] (HouseModal& m) { m.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); };
    const Action confirmClick = [] (HouseModal& m)
    { m.mouseDown (test::leftClickAt (m, m.confirmButtonBounds ().getCentre ())); };
    const Action closeClick = [] (HouseModal& m)
    { m.mouseDown (test::leftClickAt (m, m.closeButtonBounds ().getCentre ())); };
    const Action veilClick = [] (HouseModal& m) { m.mouseDown (test::leftClickAt (m, {5.0f, 5.0f})); };
    const Action cardClick = [] (HouseModal& m)
    { m.mouseDown (test::leftClickAt (m, m.cardBounds ().getTopLeft () + juce::Point<float> (30.0f, 20.0f))); };

    const struct
    {
        const char* name;
        juce::String confirm;
        bool outsideCloses;
        std::vector<Action> actions;
        // Compared as a whole list, so an extra answer fails just like a wrong one, and {} demands
        // silence.
        std::vector<bool> answers;
    } table[] = {
        {"Return confirms", "Export", true, {enter, escape, closeClick}, {true}},
        {"Return does nothing without a confirm button", "", true, {enter}, {}},
        {"Escape always closes", "", true, {escape, escape}, {false}},
        {"the confirm button", "Export", true, {confirmClick, closeClick}, {true}},
        {"the close button, twice", "Export", true, {closeClick, closeClick}, {false}},
        {"a click on the veil", "Export", true, {veilClick}, {false}},
        {"a click on the veil, kept open", "Export", false, {veilClick, cardClick}, {}},
        {"a click on the card itself", "Export", true, {cardClick}, {}},
    };
    for (const auto& row : table)
    {
        auto m = modal (row.confirm);
        m->closeOnOutsideClick = row.outsideCloses;
        Answers a;
        a.attach (*m);
        for (const auto& act : row.actions)
            act (*m);
        EXPECT_EQ (a.given, row.answers) << row.name;
    }

    auto m = modal ("Export");
    // No callback is set yet, so this looks at the return value only.
    EXPECT_TRUE (m->keyPressed (juce::KeyPress ('a'))) << "every key is swallowed";
    Answers a;
    a.attach (*m);
    m->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (a.given.empty ()) << "a modified Return answers nothing";
}

TEST (HouseModal, PaintsVeilCardAndAccentButton)
{
    test::ScopedUiScale scale (100);
    test::ScopedSkin dark (0);
    auto m = modal ("Export");
    const auto image = m->createComponentSnapshot (m->getLocalBounds (), true, 1.0f);
    test::writePng (image, "ui_house_modal");

    const auto veil = image.getPixelAt (3, 3);
    EXPECT_EQ (veil.getAlpha (), 0xb8);
    const auto card = m->cardBounds ().toNearestInt ();
    // 3 pixels in from the edge lies in the margin of 18, which the content does not cover.
    const auto inside = image.getPixelAt (card.getX () + 3, card.getCentreY ());
    EXPECT_GT (inside.getAlpha (), 0xf0) << "the card is nearly opaque";
    const auto button = m->confirmButtonBounds ().toNearestInt ();
    const auto b = image.getPixelAt (button.getX () + 4, button.getY () + 4);
    const auto accent = Theme::get ().accent ();
    // The button is expected in the accent darkened by 1.15: a channel of 230 should come out near
    // 200.
    EXPECT_NEAR (b.getRed (), accent.getRed () / 1.15, 12);
    EXPECT_NEAR (b.getGreen (), accent.getGreen () / 1.15, 12);
    EXPECT_NEAR (b.getBlue (), accent.getBlue () / 1.15, 12);
}

TEST (HouseModal, ItsOwnerClosesItFromTheAnswer)
{
    juce::Component editor;
    editor.setSize (1000, 700);
    std::unique_ptr<HouseModal> slot = modal ("Export");
    // SafePointer turns null when the component is deleted, so it still tells removal from
    // deletion after slot has been emptied.
    juce::Component::SafePointer<HouseModal> alive (slot.get ());
    bool answered = false;
    slot->onResult = [&] (bool)
    {
        answered = true;
        // The running callback is a member of the modal, so deleting the modal directly would
        // destroy the lambda while it runs.
        deleteChildLater (editor, slot);
    };
    editor.addAndMakeVisible (*slot);
    slot->setBounds (editor.getLocalBounds ());
    slot->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (answered);
    EXPECT_EQ (slot, nullptr);
    EXPECT_EQ (editor.getNumChildComponents (), 0);
    EXPECT_NE (alive.getComponent (), nullptr) << "still alive while its own key handler runs";
    test::pumpMessages (20);
    EXPECT_EQ (alive.getComponent (), nullptr);
}
