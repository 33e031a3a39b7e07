#pragma once

// The built standalone program on an X server of the test's own, as a user has it in front of
// them: started from a home folder of the test's own, driven with the pointer and the keys through
// xdotool, judged by the pictures of the screen and the files it writes.
#include "tests/plugin/PrivateScreen.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace quirkstave::test
{

class StandaloneDesk
{
public:
    /** Pictures go to the build's snapshot folder under the prefix. */
    explicit StandaloneDesk (const juce::String& picturePrefix) : prefix (picturePrefix), screen (home.path ()) {}
    ~StandaloneDesk () { app.reset (); }

    bool ready () const noexcept { return screen.ready (); }
    juce::File homeFolder () const { return home.path (); }
    juce::File configFolder () const { return home.path ().getChildFile (".config/Corvantis/Quirkstave"); }
    const PrivateScreen& privateScreen () const noexcept { return screen; }

    /** A home as a returning user's: the program has run before (a saved state, so no first-run
        question), with the settings given written over the defaults (the start-up help, the
        view switch's tip and the hint line over the roll's foot off unless given). Message thread, with JUCE
       initialised. */
    void seedReturningUser (const juce::MemoryBlock& state, juce::var settings = {})
    {
        configFolder ().createDirectory ();
        auto* object = settings.getDynamicObject ();
        if (object == nullptr)
        {
            settings = juce::var (new juce::DynamicObject ());
            object = settings.getDynamicObject ();
        }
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
    bool start (const juce::StringArray& arguments = {}, const juce::StringArray& environment = {})
    {
        juce::StringArray args{builtStandaloneApp ().getFullPathName ()};
        args.addArray (arguments);
        auto env = screen.environment ();
        env.addArray (environment);
        app = std::make_unique<Started> (args, env,
                                         home.path ().getChildFile ("app-" + juce::String (++starts) + ".log"));
        if (! app->started ())
            return false;
        window = waitForAppWindow (screen, *app, 60000);
        return window.has_value ();
    }

    bool running () { return app != nullptr && app->isRunning (); }

    /** The window's inside on the screen, as the window manager has it now. */
    juce::Rectangle<int> inside ()
    {
        if (auto w = findAppWindow (screen))
            window = w;
        return window ? window->inside : juce::Rectangle<int> ();
    }
    std::optional<AppWindow> frame ()
    {
        inside ();
        return window;
    }

    /** Closed with its window's close button; the exit code, if it ended within 20 s. */
    std::optional<int> closeWithTheButton ()
    {
        const auto w = frame ();
        if (! w || ! clickAt (screen, w->closeButton ()))
            return std::nullopt;
        const auto code = app->waitForExit (20000);
        app.reset ();
        return code;
    }

    bool click (juce::Point<int> at, int button = 1)
    {
        if (! move (at))
            return false;
        return tool ({"xdotool", "click", juce::String (button)});
    }
    bool move (juce::Point<int> at)
    {
        const bool moved = tool ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y)});
        juce::Thread::sleep (300);
        return moved;
    }
    /** The pointer off the window, where it hovers nothing. */
    bool moveAway () { return move ({2, 2}); }
    bool key (const juce::String& keys)
    {
        const bool sent = tool ({"xdotool", "key", "--delay", "60", keys});
        juce::Thread::sleep (300);
        return sent;
    }
    bool type (const juce::String& text)
    {
        const bool sent = tool ({"xdotool", "type", "--delay", "80", text});
        juce::Thread::sleep (300);
        return sent;
    }
    /** Wheel clicks (4 up, 5 down) at a point, each with the modifier held ("shift", "ctrl" or none). */
    bool wheel (juce::Point<int> at, int button, int clicks, const juce::String& modifier = {})
    {
        if (! move (at))
            return false;
        for (int i = 0; i < clicks; ++i)
        {
            juce::StringArray args{"xdotool"};
            if (modifier.isNotEmpty ())
                args.addArray ({"keydown", modifier});
            args.addArray ({"click", juce::String (button)});
            if (modifier.isNotEmpty ())
                args.addArray ({"keyup", modifier});
            if (! tool (args))
                return false;
            juce::Thread::sleep (40);
        }
        juce::Thread::sleep (300);
        return true;
    }
    bool drag (juce::Point<int> from, juce::Point<int> to, int button = 1)
    {
        if (! move (from) || ! tool ({"xdotool", "mousedown", juce::String (button)}))
            return false;
        juce::Thread::sleep (150);
        for (int step = 1; step <= 8; ++step)
        {
            const auto at = from + (to - from) * step / 8;
            tool ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y)});
            juce::Thread::sleep (40);
        }
        juce::Thread::sleep (150);
        const bool up = tool ({"xdotool", "mouseup", juce::String (button)});
        juce::Thread::sleep (300);
        return up;
    }

    /** A picture of the whole screen, by name. */
    juce::File picture (const juce::String& name)
    {
        const auto file =
            juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots/" + prefix + "-" + name + ".png");
        file.getParentDirectory ().createDirectory ();
        tool ({"import", "-window", "root", file.getFullPathName ()});
        return file;
    }
    juce::Image image (const juce::String& name) { return juce::ImageFileFormat::loadFrom (picture (name)); }

    /** The words of an area of the screen now (screen pixels), read enlarged. */
    std::vector<ScreenWord> wordsIn (juce::Rectangle<int> area, const juce::String& name, int times = 3)
    {
        return readAreaWords (picture (name), area, times);
    }

    /** Looks at an area until the condition holds of its words, up to ms; the last words seen. */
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

    bool tool (const juce::StringArray& args) const { return screen.tool (args).has_value (); }

private:
    juce::String prefix;
    TempHome home;
    PrivateScreen screen;
    std::unique_ptr<Started> app;
    std::optional<AppWindow> window;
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
