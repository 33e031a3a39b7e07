#pragma once

// Edits a user makes in our editor on the screen, as the plug-in window tests of each wrapper
// make them: the pointer through xdotool.
#include "tests/plugin/SavedOutputMode.h"

#include <gtest/gtest.h>

#include <optional>

namespace quirkstave::test
{

/** Turns the host's loop until the host has heard more than `from` notices (a generous limit),
    then for as long again as the instance takes for a second look, so that a second notice for
    the same edit would have come; returns the count. */
template <typename Count, typename Pump>
int noticesAfterEdit (int from, Count count, Pump pump)
{
    for (int i = 0; i < 150 && count () <= from; ++i)
        pump (100);
    pump (1500);
    return count ();
}

/** In an open project's editor at `editor` on the screen, a note placed with the pencil in the
    roll: the host hears of it once, and the project it saves holds it. notices () counts the
    host's state notices, saved () reads the project the host saves, pump (ms) turns the host's
    loop. */
template <typename Instance, typename Count, typename Saved, typename Pump>
void placeANote (Instance& in, juce::Rectangle<int> editor, Count notices, Saved saved, Pump pump)
{
    const std::optional<SavedSketch> before = saved ();
    ASSERT_TRUE (before.has_value ());
    const int count = notices ();
    ASSERT_TRUE (in.clickAt (editor.getCentre ()));
    EXPECT_EQ (noticesAfterEdit (count, notices, pump), count + 1) << "the host heard of the placed note, once";
    const auto placed = saved ();
    ASSERT_TRUE (placed.has_value ());
    EXPECT_EQ (placed->notes, before->notes + 1) << "the saved project holds the note";
}

} // namespace quirkstave::test
