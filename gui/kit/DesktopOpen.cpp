#include "gui/kit/DesktopOpen.h"

namespace quirkstave
{

bool openWithDesktop (const juce::String& target)
{
    // Nothing reads its output, so it gets no pipe a chatty opener could die writing to.
    juce::ChildProcess opener;
    return opener.start (juce::StringArray{"xdg-open", target}, 0);
}

} // namespace quirkstave
