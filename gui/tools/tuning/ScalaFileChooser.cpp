/*
 * Builds a file chooser with no starting folder, filtered to .scl and .kbm, that prefers the
 * native dialog.
 */
#include "gui/tools/tuning/ScalaFileChooser.h"

namespace quirkstave
{

std::unique_ptr<juce::FileChooser> makeScalaFileChooser ()
{
    return std::make_unique<juce::FileChooser> ("Import a Scala scale (.scl) or keyboard map (.kbm)", juce::File (),
                                                "*.scl;*.kbm", true);
}

} // namespace quirkstave
