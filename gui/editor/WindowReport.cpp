/*
 * Collects what the program can learn about its window, scaling, displays and host, and turns it
 * into text. buildSystemReport returns its short list of lines directly. The longer report runs
 * from writeWindowReport through buildWindowReport, which walks the component parents and then the
 * X11 windows, asks hostVisibleArea for the visible part, and hands the text to
 * windowReportFileText before it is saved. Facts that cannot be read are left out or written as
 * unknown or none, so one failed query does not stop a report.
 */
#include "gui/editor/WindowReport.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/StandaloneHolder.h"
#include "gui/kit/UiFonts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"

#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <typeinfo>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quirkstave
{

namespace
{
juce::String decimals (double v, int n)
{
    return juce::String (v, n);
}

// The readable C++ name of the component's dynamic type, found through the Itanium ABI demangler.
// When demangling fails the mangled name is used instead, so the result still identifies the
// class.
juce::String className (const juce::Component& c)
{
    const char* mangled = typeid (c).name ();
    int status = 0;
    char* plain = abi::__cxa_demangle (mangled, nullptr, nullptr, &status);
    const juce::String name (status == 0 && plain != nullptr ? plain : mangled);
    // The demangler allocates with malloc, so free is the matching release; the String has its own
    // copy by now, and free accepts the null of a failed call.
    std::free (plain);
    return name;
}

double transformScale (const juce::Component& c)
{
    const auto t = c.getTransform ();
    if (t.isIdentity ())
        return 1.0;
    return (std::abs (t.mat00) + std::abs (t.mat11)) * 0.5;
}

/** An X11 window: its parent, class, geometry on the root window. */
struct NativeWindow
{
    ::Window parent = 0;
    juce::String className;
    juce::Rectangle<int> bounds;
    bool ok = false;
};

// Reads one window in root coordinates. ok turns true only after the tree, the attributes and the
// position have been read, so callers must test it before using the other fields. A null display
// or a zero window returns at once with ok false.
NativeWindow queryWindow (::Display* display, ::Window window)
{
    NativeWindow w;
    if (display == nullptr || window == 0)
        return w;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return w;
    // XQueryTree hands over a list of children that the caller must free. Only the parent is
    // wanted here, so the list goes before the next early return can leak it.
    if (children != nullptr)
        XFree (children);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return w;
    int x = 0, y = 0;
    ::Window child = 0;
    // The attributes give x and y relative to the parent, so the window's own corner (0, 0) is
    // translated to the root instead. That lets the bounds of a window and its parent be
    // subtracted from each other later.
    XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child);
    XClassHint hint{};
    if (XGetClassHint (display, window, &hint) != 0)
    {
        // The class is copied before its buffer is freed below, and cut to 95 characters. A window
        // without a class hint keeps an empty name and still counts as ok.
        w.className = juce::String (hint.res_class != nullptr ? hint.res_class : "").substring (0, 95);
        if (hint.res_name != nullptr)
            XFree (hint.res_name);
        if (hint.res_class != nullptr)
            XFree (hint.res_class);
    }
    // The root window is reported as 0. This ends the walk in buildWindowReport, and tells
    // hostVisibleArea that no host window encloses this one.
    w.parent = parent == root ? 0 : parent;
    w.bounds = {x, y, attributes.width, attributes.height};
    w.ok = true;
    return w;
}

/** One connection to the X server for one report. */
struct XConnection
{
    // A null name selects the display named by the environment. If it cannot be opened the pointer
    // stays null, which queryWindow and the destructor both check.
    XConnection () : display (XOpenDisplay (nullptr)) {}
    ~XConnection ()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    ::Display* display;
};

// dladdr finds the loaded module that contains formatRect. Inside a host that is the plug-in's own
// library and not the host's program, so the report dates the right binary.
juce::File ownModuleFile ()
{
    Dl_info info{};
    if (dladdr (reinterpret_cast<void*> (&formatRect), &info) != 0 && info.dli_fname != nullptr)
        return juce::File (juce::String (info.dli_fname));
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}
} // namespace

juce::String formatRect (juce::Rectangle<int> r)
{
    return juce::String (r.getX ()) + "," + juce::String (r.getY ()) + " " + juce::String (r.getWidth ()) + "x"
           + juce::String (r.getHeight ());
}

juce::StringArray buildSystemReport (juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe)
{
    juce::StringArray lines;
    auto* editor = safe.getComponent ();
    if (editor == nullptr)
        return lines;
    auto& p = editor->getProcessor ();
    const auto module = ownModuleFile ();
    // A module file that cannot be found is dated at the epoch, so a report showing 1970 or
    // thereabouts means that no file time was available.
    const auto written = module.existsAsFile () ? module.getLastModificationTime () : juce::Time (0);
    lines.add ("app Quirkstave 0.9.10.6 | exe " + written.toISO8601 (true) + " | os "
               + juce::SystemStats::getOperatingSystemName ());
    const bool standalone = p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    lines.add (
        juce::String ("wrapper ") + juce::AudioProcessor::getWrapperTypeDescription (p.wrapperType) + " | host "
        + (standalone ? juce::String ("Standalone") : juce::String (juce::PluginHostType ().getHostDescription ())));
    lines.add ("processor sample_rate " + decimals (p.getSampleRate (), 1) + " | block "
               + juce::String (p.getBlockSize ()) + " | plugin_latency_samples " + juce::String (p.getLatencySamples ())
               + " (processing latency only)");
    // Stays null unless the program runs standalone and its holder has a device manager with a
    // current device; a plug-in never asks the holder.
    juce::AudioIODevice* device = nullptr;
    if (auto* holder = standalone ? StandaloneHolder::get () : nullptr;
        holder != nullptr && holder->deviceManager != nullptr)
        device = holder->deviceManager->getCurrentAudioDevice ();
    // The MIDI effect edition takes the unknown line even when a device is open.
    if (device != nullptr && ! editor->isMidiEffectEdition ())
        lines.add ("audio_device " + device->getTypeName () + " / " + device->getName () + " | rate "
                   + decimals (device->getCurrentSampleRate (), 1) + " | buffer "
                   + juce::String (device->getCurrentBufferSizeSamples ()) + " | output_latency_samples "
                   + juce::String (device->getOutputLatencyInSamples ()) + " | input_latency_samples "
                   + juce::String (device->getInputLatencyInSamples ()));
    else
        lines.add ("audio_device unknown (plugin: the host owns the device and its output latency)");
    // Only the first display marked as main is described; if none is, the line is missing from the
    // report.
    for (const auto& d : juce::Desktop::getInstance ().getDisplays ().displays)
        if (d.isMain)
        {
            lines.add ("primary_display scale " + decimals (d.scale, 2) + " | " + juce::String (d.totalArea.getWidth ())
                       + "x" + juce::String (d.totalArea.getHeight ()) + " logical | refresh unknown | ui_scale "
                       + decimals (AppSettings::instance ().uiScalePercent () / 100.0, 2));
            break;
        }
    return lines;
}

// Compares the native window with its X11 parent to learn how much room the host leaves, then
// converts that from pixels to component units. An empty rectangle means unknown, not hidden, and
// is returned as soon as one of the steps gives nothing usable.
juce::Rectangle<int> hostVisibleArea (juce::Component& editor)
{
    auto* top = editor.getTopLevelComponent ();
    auto* peer = top != nullptr ? top->getPeer () : nullptr;
    if (peer == nullptr)
        return {};
    XConnection x;
    const auto window = queryWindow (x.display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle ());
    if (! window.ok || window.parent == 0)
        return {};
    const auto parent = queryWindow (x.display, window.parent);
    // The lower limit of 50 also keeps the divisions below away from zero.
    if (! parent.ok || top->getWidth () < 50 || top->getHeight () < 50)
        return {};
    // Native pixels per component unit. A window 1600 px wide for a component 800 wide gives 2, so
    // a parent with 1200 px to the right of the window's left edge shows 600 units.
    const double sx = (double) window.bounds.getWidth () / top->getWidth ();
    const double sy = (double) window.bounds.getHeight () / top->getHeight ();
    // Ratios this far from 1 are taken as a sign that the two sizes do not belong together, and no
    // area is derived from them.
    if (sx <= 0.2 || sx >= 8.0 || sy <= 0.2 || sy >= 8.0)
        return {};
    // Both positions are on the root, so the difference is the window's place inside its parent. A
    // window starting 100 px left of its parent has origin.x -100, which adds 100 px to the width
    // measured from the window's own left edge.
    const auto origin = window.bounds.getPosition () - parent.bounds.getPosition ();
    // Rounding down leaves out a unit that is only partly in view. The result is not limited to
    // the window's size, so a larger parent gives an area larger than the editor.
    const int w = (int) std::floor ((parent.bounds.getWidth () - origin.x) / sx);
    const int h = (int) std::floor ((parent.bounds.getHeight () - origin.y) / sy);
    if (w < 50 || h < 50)
        return {};
    // The area so far starts at the top-level component's corner. The editor may sit lower inside
    // it or be transformed, so the area is mapped into the editor's own coordinates.
    return editor.getLocalArea (top, juce::Rectangle<int> (0, 0, w, h));
}

juce::String buildWindowReport (QuirkstaveAudioProcessorEditor& editor)
{
    juce::StringArray lines;
    lines.add ("== Quirkstave window report ==");
    lines.add ("host " + juce::String (juce::PluginHostType ().getHostDescription ()) + " | os "
               + juce::SystemStats::getOperatingSystemName ());
    lines.add (AppSettings::instance ().uiScaleReport ());
    lines.add ("editor bounds " + formatRect (editor.getBounds ()) + " | transform_scale "
               + decimals (transformScale (editor), 3) + " | approx_scale "
               + decimals (juce::Component::getApproximateScaleFactorForComponent (&editor), 3) + " | desktop_scale "
               + decimals (juce::Desktop::getInstance ().getGlobalScaleFactor (), 3));
    int index = 0;
    // At most six parents are listed, nearest first.
    for (auto* parent = editor.getParentComponent (); parent != nullptr && index < 6;
         parent = parent->getParentComponent (), ++index)
        lines.add ("parent[" + juce::String (index) + "] " + className (*parent) + " bounds "
                   + formatRect (parent->getBounds ()) + " | transform_scale " + decimals (transformScale (*parent), 3)
                   + " | on_desktop " + juce::String ((int) parent->isOnDesktop ()));
    auto* top = editor.getTopLevelComponent ();
    if (auto* peer = top != nullptr ? top->getPeer () : nullptr)
    {
        lines.add ("peer bounds " + formatRect (peer->getBounds ()) + " | platform_scale "
                   + decimals (peer->getPlatformScaleFactor (), 3) + " | top " + className (*top) + " "
                   + formatRect (top->getBounds ()));
        XConnection x;
        auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle ();
        // Climbs from the peer's window towards the root, ten windows at most. A failed query ends
        // the list early, and without an X connection that happens on the first pass.
        for (int i = 0; i < 10 && window != 0; ++i)
        {
            const auto w = queryWindow (x.display, window);
            if (! w.ok)
                break;
            // The window and client sizes are both filled from the one size that queryWindow
            // returns.
            lines.add ("hwnd[" + juce::String (i) + "] " + w.className + " window " + juce::String (w.bounds.getX ())
                       + "," + juce::String (w.bounds.getY ()) + " " + juce::String (w.bounds.getWidth ()) + "x"
                       + juce::String (w.bounds.getHeight ()) + " | client " + juce::String (w.bounds.getWidth ()) + "x"
                       + juce::String (w.bounds.getHeight ()));
            window = w.parent;
        }
    }
    const auto& displays = juce::Desktop::getInstance ().getDisplays ().displays;
    for (const auto& d : displays)
        lines.add ((d.isMain ? "display(main) " : "display ") + juce::String ("total ") + formatRect (d.totalArea)
                   + " | user " + formatRect (d.userArea) + " | scale " + decimals (d.scale, 3) + " | dpi "
                   + decimals (d.dpi, 1));
    const auto visible = hostVisibleArea (editor);
    lines.add ("host_visible_area "
               + (visible.getWidth () < 1 || visible.getHeight () < 1 ? juce::String ("unknown") : formatRect (visible))
               + " (editor coords)");
    const auto screen = editor.getScreenBounds ();
    // The whole editor must lie inside a display for this line to appear; an editor straddling two
    // displays gets none.
    for (const auto& d : displays)
        if (d.totalArea.contains (screen))
        {
            lines.add ("editor on display total " + formatRect (d.totalArea) + " | editor screen "
                       + formatRect (screen));
            break;
        }
    return lines.joinIntoString ("\n");
}

juce::String windowReportFileText (const juce::String& report, const juce::String& hostFitLog,
                                   const juce::String& hostScaleCallsLog)
{
    juce::String text = report;
    text << "\nhost_fit " << (hostFitLog.isEmpty () ? juce::String ("none") : hostFitLog);
    text << "\nhost_scale_calls " << (hostScaleCallsLog.isEmpty () ? juce::String ("none") : hostScaleCallsLog);
    text << "\n";
    juce::String out;
    out.preallocateBytes ((size_t) text.getNumBytesAsUTF8 () + 64);
    juce::juce_wchar previous = 0;
    // Walks by character, not by byte, so multi-byte UTF-8 text passes through whole. Remembering
    // the previous character keeps an existing CR LF from gaining a second CR: "a\nb\r\n" becomes
    // "a\r\nb\r\n".
    for (auto p = text.getCharPointer (); ! p.isEmpty ();)
    {
        const auto c = p.getAndAdvance ();
        if (c == '\n' && previous != '\r')
            out << "\r\n";
        else
            out << juce::String::charToString (c);
        previous = c;
    }
    return out;
}

juce::File windowReportFile ()
{
    return AppSettings::instance ().getSettingsFile ().getParentDirectory ().getChildFile ("window-report.txt");
}

// False means that the folder, the temporary or the replacement failed. The report is built in
// full before the disk is touched.
bool writeWindowReport (QuirkstaveAudioProcessorEditor& editor)
{
    const auto target = windowReportFile ();
    const auto text = windowReportFileText (buildWindowReport (editor), editor.hostFitLog, editor.hostScaleCallsLog);
    if (! target.getParentDirectory ().createDirectory ())
        return false;
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes the stream before the temporary is moved over the target.
        juce::FileOutputStream out (temporary.getFile (), 16384);
        if (! out.openedOk ())
            return false;
        // The two false flags ask for UTF-8 without a byte order mark, and the null line ending
        // keeps the CR LFs as they were prepared.
        const bool written = out.writeText (text, false, false, nullptr);
        // Up to 16384 bytes can still sit in the buffer, so a full disk may show only at the
        // flush; the status is read after it.
        out.flush ();
        if (! written || out.getStatus ().failed ())
            return false; // the temporary goes with its owner; the old report stays
    }
    if (! temporary.getFile ().existsAsFile ())
        return false;
    // JUCE's replacement retries the move 5 times, 100 ms apart, then removes the temporary.
    return temporary.overwriteTargetFileWithTemporary ();
}

} // namespace quirkstave
