#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave::test
{

/** Checks that the pop-up menu opened last (the newest desktop window) is drawn in the given
    look, not JUCE's default one: the look is the menu's, and most of its pixels are the look's
    menu background. Call it before the message loop runs after the menu opened: on a shared
    display another program's window may take the focus, and a menu without it closes itself.
    Closes every menu after. Message thread. */
inline void expectOpenedMenuInLook (juce::LookAndFeel& look, int desktopWindowsBefore)
{
    auto& desktop = juce::Desktop::getInstance ();
    ASSERT_GT (desktop.getNumComponents (), desktopWindowsBefore) << "the menu opened";
    auto* menu = desktop.getComponent (desktop.getNumComponents () - 1);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (&menu->getLookAndFeel (), &look);
    const auto background = look.findColour (juce::PopupMenu::backgroundColourId);
    ASSERT_NE (background, juce::LookAndFeel_V4 ().findColour (juce::PopupMenu::backgroundColourId));
    const auto shot = menu->createComponentSnapshot (menu->getLocalBounds (), false, 1.0f);
    // Most of the menu is its background (the rest is text, ticks and arrows).
    int backgroundPixels = 0;
    for (int y = 0; y < shot.getHeight (); ++y)
        for (int x = 0; x < shot.getWidth (); ++x)
            backgroundPixels += shot.getPixelAt (x, y) == background ? 1 : 0;
    EXPECT_GT (backgroundPixels, shot.getWidth () * shot.getHeight () / 2) << "the panel's menu background";
    juce::PopupMenu::dismissAllActiveMenus ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

/** Chooses the item of that text in the newest shown pop-up menu that has one, as a keyboard or
    screen-reader user does (the item's own press action), and lets its result arrive. Call it
    before the message loop runs after the menu opened: a menu without the keyboard focus, as on a
    display without a window manager, closes itself within a few milliseconds. False when no shown
    menu has such an item. Message thread. */
inline bool pickOpenedMenuItem (const juce::String& text)
{
    auto& desktop = juce::Desktop::getInstance ();
    for (int i = desktop.getNumComponents (); --i >= 0;)
    {
        auto* menu = desktop.getComponent (i);
        if (menu == nullptr || ! menu->isVisible ())
            continue;

        for (auto* item : menu->getChildren ())
            if (auto* handler = item->getAccessibilityHandler (); handler != nullptr && handler->getTitle () == text)
            {
                const bool pressed = handler->getActions ().invoke (juce::AccessibilityActionType::press);
                juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
                return pressed;
            }
    }
    return false;
}

} // namespace quirkstave::test
