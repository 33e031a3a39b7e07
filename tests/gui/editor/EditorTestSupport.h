#pragma once

#include "appearance/Theme.h"
#include "settings/AppSettings.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave::test
{

juce::File buildFolder ();

} // namespace quirkstave::test
