// Linked into every test program and benchmark that can make a processor: each makes it as the
// deliverables do, with the interface's scale start-up registered, so a processor made here
// works out its scale from the test display as a loaded plug-in does from its own.
#include "gui/kit/UiScale.h"
#include "settings/UiScale.h"

namespace
{
const bool registered = []
{
    quirkstave::setUiScaleStartUp (&quirkstave::startUiScaleFromDisplay);
    return true;
}();
} // namespace
