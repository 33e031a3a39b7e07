/*
 * Fills the callbacks through which the roll's preferences panel reads and changes things outside
 * the roll. One function does the wiring when called; the lambdas run later, whenever the panel
 * uses them. Those that act on the processor hold plain references to it, so it must outlive them,
 * while those that act on the window check a SafePointer first. A UI-scale change takes the
 * longest path: the callback remembers the previous percentage and the last size result, and
 * passes both to a helper that sets new limits and resizes the window.
 */
#include "gui/editor/EditorPreferences.h"
#include "gui/roll/PianoRollEditor.h"

#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/ProcessorParts.h"
#include "processor/ProcessorServices.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "services/online/OnlineServices.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
// Gives an empty string for a wrapper type without a case here.
juce::String formatNameOf (juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_Undefined:
            return "CLAP"; // what the CLAP wrapper reports
        case juce::AudioProcessor::wrapperType_VST3:
            return "VST3";
        case juce::AudioProcessor::wrapperType_AudioUnit:
            return "AU";
        case juce::AudioProcessor::wrapperType_AAX:
            return "AAX";
        case juce::AudioProcessor::wrapperType_Standalone:
            return "Standalone";
        default:
            return {};
    }
}

/** The size the last UI-scale change asked the window for, and the size it was given. */
struct ScaledSize
{
    // Both start as (0, 0), which no window with a real size equals, so the first change scales
    // from the current size.
    juce::Point<int> asked, given;
};

/** The window after a UI-scale change: new limits, and unless it fills the display, a size
    scaled by the change and kept on the display. Scaled back before the window was resized, it
    starts from the size the last change asked for, not the one the display allowed. */
void fitWindowToScale (QuirkstaveAudioProcessorEditor& editor, int oldPercent, int newPercent, ScaledSize& last)
{
    // At 150% the minimum is 900 by 600 and the maximum stays 2000 by 1200; at 200% the minimum is
    // 1200 by 800 and the maximum grows to 2400 by 1600.
    const float x = (float) newPercent / 100.0f;
    const int minW = (int) (600.0f * x), minH = (int) (400.0f * x);
    auto* top = editor.getTopLevelComponent ();
    auto* window = dynamic_cast<juce::ResizableWindow*> (top);
    if (window != nullptr)
        window->setResizeLimits (minW, minH, juce::jmax (2000, 2 * minW), juce::jmax (1200, 2 * minH));
    editor.setResizeLimits (minW, minH, juce::jmax (2000, 2 * minW), juce::jmax (1200, 2 * minH));
    const bool fills =
        editor.isFullscreen () || (window != nullptr && (window->isFullScreen () || window->isKioskMode ()));
    // A window that fills the display keeps its size and is only laid out again; the test on
    // oldPercent also keeps the division below from dividing by zero.
    if (! fills && oldPercent > 0)
    {
        const float f = (float) newPercent / (float) oldPercent;
        const juce::Point<int> now (editor.getWidth (), editor.getHeight ());
        // For example, 1000 by 700 at 100% asks for 2000 by 1400 at 200%, and the display may
        // leave 1800 by 1000. Going back to 100% from there halves the asked size and returns to
        // 1000 by 700, not 900 by 500. Once the user has resized the window, the sizes differ and
        // the current one counts.
        const auto from = now == last.given ? last.asked : now;
        const juce::Point<int> asked (juce::roundToInt ((float) from.x * f), juce::roundToInt ((float) from.y * f));
        // The upper end is raised to the minimum where needed, because jlimit needs a range that
        // is not inverted.
        int w = juce::jlimit (minW, juce::jmax (minW, 2000), asked.x);
        int h = juce::jlimit (minH, juce::jmax (minH, 1200), asked.y);
        if (const auto* display =
                juce::Desktop::getInstance ().getDisplays ().getDisplayForRect (top->getScreenBounds ()))
        {
            auto area = display->userArea;
            if (auto* peer = top->getPeer ())
                if (const auto frame = peer->getFrameSizeIfPresent ())
                    area = frame->subtractedFrom (area);
            area = area.reduced (8);
            // The minimum wins over a display that is too small for it.
            w = juce::jmin (w, juce::jmax (minW, area.getWidth ()));
            h = juce::jmin (h, juce::jmax (minH, area.getHeight ()));
        }
        editor.setSize (w, h);
        editor.fitEditorWindow ();
        // The asked size is stored before any limit is applied, and the given one is read back
        // after the fitting, so the comparison at the next change uses the size the editor really
        // has.
        last = {asked, {editor.getWidth (), editor.getHeight ()}};
    }
    // setSize lays out only when the size changes, but a new scale needs a new layout even at the
    // same size.
    editor.resized ();
    editor.repaint ();
}
} // namespace

void wirePreferences (QuirkstaveAudioProcessorEditor& editor)
{
    auto& p = editor.getProcessor ();
    auto& o = editor.getPianoRoll ().preferences.outside;
    auto& sketch = p.getParts ().getSketchSettings ();
    o.metronomeSoundValue = [&sketch] { return sketch.metroSound.load (); };
    o.metronomeSound = [&sketch] (int sound) { sketch.metroSound.store (juce::jlimit (0, 2, sound)); };
    o.metronomeVolumeValue = [&sketch] { return sketch.metroVol.load (); };
    o.metronomeVolume = [&sketch] (float volume) { sketch.metroVol.store (juce::jlimit (0.0f, 2.0f, volume)); };
    o.previewsToMidiOut = [&p] (int mode) { p.setPreviewsToMidiOut (mode); };
    o.usagePing = [] { sendUsagePingOnce (onlineServices ()); };
    o.formatName = formatNameOf (p.wrapperType);
    o.midiEffectEdition = editor.isMidiEffectEdition ();
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&editor);
    o.headerLayoutChanged = [safe]
    {
        if (auto* e = safe.getComponent ())
            e->resized ();
    };
    // Linux offers one rendering engine, so the choice changes nothing there but our caches.
    o.rendererChanged = [safe] (bool software)
    {
        if (auto* e = safe.getComponent ())
            if (auto* peer = e->getTopLevelComponent ()->getPeer ())
                peer->setCurrentRenderingEngine (software ? 0 : peer->getAvailableRenderingEngines ().size () - 1);
    };
    editor.getPianoRoll ().helpBar.rendererChanged = o.rendererChanged;
    // Held by shared pointers because a std::function may be copied, and the copies must go on
    // sharing one memory of the last change.
    auto lastPercent = std::make_shared<int> (AppSettings::instance ().uiScalePercent ());
    auto lastSize = std::make_shared<ScaledSize> ();
    o.uiScaleChanged = [safe, lastPercent, lastSize]
    {
        const int now = AppSettings::instance ().uiScalePercent ();
        // The exchange hands over the old percentage while storing the new one: after 100 then
        // 150, the helper gets 100 and 150, a factor of 1.5.
        if (auto* e = safe.getComponent ())
            fitWindowToScale (*e, std::exchange (*lastPercent, now), now, *lastSize);
    };
    // In other hosts and formats this function leaves the three per-note callbacks unset.
    if (p.wrapperType == juce::AudioProcessor::wrapperType_Undefined && p.isBitwigHost ())
    {
        o.bitwigPerNoteMode = [&p] { return p.getBitwigPerNote (); };
        o.applyBitwigPerNote = [&p] (bool on) { return p.applyBitwigPerNoteSetting (on); };
        o.perNoteNotesSent = [&p] { return p.getPerNoteNotesSent (); };
    }
}

} // namespace quirkstave
