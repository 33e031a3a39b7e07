#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave::test
{

/** Checks that the pop-up menu opened last (the newest desktop window) is drawn in the given
    look, not JUCE's default one: the look is the menu's, and most of its pixels are the look's
    menu background. Closes every menu after. Message thread. */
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

} // namespace quirkstave::test
