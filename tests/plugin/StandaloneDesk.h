#pragma once

// The built standalone program as a user has it in front of them: a home folder of the test's
// own, an X server with a window manager (XScreen), the program started and restarted there and
// its window found; what is on the screen read back as words.
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempHome.h"
#include "tests/support/XScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace quirkstave::test
{

/** Whether this machine has the programs a standalone window test needs beside xdotool, ImageMagick
    and tesseract. Any thread. */
inline bool standaloneToolsPresent ()
{
    return screenToolsPresent ({"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xwininfo", "/usr/bin/xprop"});
}

/** What a new processor saves: the state a returning user's program left. Message thread, with JUCE
    initialised. */
inline juce::MemoryBlock freshProcessorState ()
{
    QuirkstaveAudioProcessor writer;
    juce::MemoryBlock state;
    writer.getStateInformation (state);
    return state;
}

class StandaloneDesk
{
public:
    /** Pictures go to the build's snapshot folder, their names after the prefix. */
    explicit StandaloneDesk (const juce::String& picturePrefix) : prefix (picturePrefix), x (home.path ()) {}
    ~StandaloneDesk () { app.reset (); }

    bool ready () const noexcept { return x.ready (); }
    juce::String missing () const { return x.missing (); }
    XScreen& screen () noexcept { return x; }
    juce::File homeFolder () const { return home.path (); }
    juce::File configFolder () const { return home.path ().getChildFile (".config/Corvantis/Quirkstave"); }

    /** A home as a returning user's: the program has run before (a saved state, so no first-run
        question), with the settings given written over the defaults (the start-up help, the view
        switch's tip and the hint line over the roll's foot off unless given). Message thread, with
        JUCE initialised. */
    void seedReturningUser (const juce::MemoryBlock& state, juce::var settings = {})
    {
        configFolder ().createDirectory ();
        if (settings.getDynamicObject () == nullptr)
            settings = juce::var (new juce::DynamicObject ());
        auto* object = settings.getDynamicObject ();
        for (const auto& [name, value] : {std::pair<const char*, juce::var> ("showQuickStartOnOpen", false),
                                          std::pair<const char*, juce::var> ("viewTipDismissed", true),
                                          std::pair<const char*, juce::var> ("showWhatsNewOnStartup", false),
                                          std::pair<const char*, juce::var> ("showStatusHints", false)})
            if (! object->hasProperty (name))
                object->setProperty (name, value);
        configFolder ().getChildFile ("settings.json").replaceWithText (juce::JSON::toString (settings));
        juce::XmlElement properties ("PROPERTIES");
        auto* value = properties.createNewChildElement ("VALUE");
        value->setAttribute ("name", "filterState");
        value->setAttribute ("val", state.toBase64Encoding ());
        properties.writeTo (configFolder ().getChildFile ("Quirkstave.settings"));
    }

    /** Starts the program with the arguments and waits for its framed window. */
    bool start (const juce::StringArray& arguments = {})
    {
        juce::StringArray args{builtStandaloneApp ().getFullPathName ()};
        args.addArray (arguments);
        app.reset ();
        app = std::make_unique<Started> (args, x.environment (),
                                         home.path ().getChildFile ("app-" + juce::String (++starts) + ".log"));
        return app->started () && x.waitForWindow ("^Quirkstave$", *app, 60000).has_value ();
    }

    bool running () { return app != nullptr && app->isRunning (); }

    /** The program's window as the window manager shows it now. */
    std::optional<ScreenWindow> window ()
    {
        return x.findWindow ("^Quirkstave$", app != nullptr ? app->processId () : 0, true);
    }
    /** Its inside on the screen; empty when it is not there. */
    juce::Rectangle<int> inside ()
    {
        const auto w = window ();
        return w ? w->inside : juce::Rectangle<int> ();
    }

    /** Closed with its window's close button; the exit code, if it ended within 20 s. */
    std::optional<int> closeWithTheButton ()
    {
        const auto w = window ();
        if (! w || ! x.click (w->closeButton ()))
            return std::nullopt;
        const auto code = app->waitForExit (20000);
        app.reset ();
        return code;
    }

    /** The pointer off the window, where it hovers nothing. */
    bool moveAway () { return x.moveTo ({2, 2}); }

    /** Wheel notches (positive down, towards the user) at a point, the modifier held ("shift",
        "ctrl" or none). */
    bool wheel (juce::Point<int> at, int notches, const juce::String& modifier = {})
    {
        Steps steps;
        if (modifier.isNotEmpty ())
            steps.keyDown (modifier);
        for (int i = 0; i < std::abs (notches); ++i)
            steps.wheel (notches > 0 ? 1 : -1).wait (40);
        if (modifier.isNotEmpty ())
            steps.keyUp (modifier);
        return x.at (at, steps);
    }

    /** A picture of the whole screen, by name. */
    ScreenPicture picture (const juce::String& name) { return x.screenshot (prefix + "-" + name); }
    juce::Image image (const juce::String& name) { return picture (name).image; }

    /** The words of an area of the screen now (screen pixels), read enlarged. */
    std::vector<ScreenWord> wordsIn (juce::Rectangle<int> area, const juce::String& name, int times = 3)
    {
        return readAreaWords (picture (name).file, area, times);
    }

    /** Looks at an area until the condition holds of its words, up to ms; the words then. */
    std::optional<std::vector<ScreenWord>>
    waitForWords (juce::Rectangle<int> area, const juce::String& name, int ms,
                  const std::function<bool (const std::vector<ScreenWord>&)>& holds, int times = 3)
    {
        const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) ms;
        do
        {
            auto words = wordsIn (area, name, times);
            if (holds (words))
                return words;
            juce::Thread::sleep (200);
        } while (juce::Time::getMillisecondCounter () < end);
        return std::nullopt;
    }

private:
    juce::String prefix;
    TempHome home;
    XScreen x;
    std::unique_ptr<Started> app;
    int starts = 0;
};

/** The first phrase of two words, or the word alone when second is empty. */
inline std::optional<juce::Rectangle<int>> findText (const std::vector<ScreenWord>& words, const juce::String& first,
                                                     const juce::String& second = {})
{
    return second.isEmpty () ? findWord (words, first) : findPhrase (words, first, second);
}

/** The first word that holds the part, in any case: small text read off a screen loses a letter
    at its edges now and then. */
inline std::optional<juce::Rectangle<int>> findWordHolding (const std::vector<ScreenWord>& words,
                                                            const juce::String& part)
{
    for (const auto& w : words)
        if (w.text.containsIgnoreCase (part))
            return w.box;
    return std::nullopt;
}

} // namespace quirkstave::test
