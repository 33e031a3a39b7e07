/*
 * Replaces Xlib's process-wide error handler, whose default ends the program, with one that
 * ignores errors.
 */
#include <X11/Xlib.h>

namespace quirkstave::test
{
void makeXErrorsLenient ()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
} // namespace quirkstave::test
