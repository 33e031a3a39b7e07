// The standalone program's application: built into the standalone executable only.
#include "gui/app/InstanceHandOff.h"
#include "gui/app/OpenFiles.h"
#include "gui/app/StandaloneSettings.h"
#include "gui/editor/StandaloneHolder.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <optional>

namespace quirkstave
{
namespace
{
/** Lets the editor find the running window's device manager and settings. */
StandaloneHolder* findStandaloneHolder () noexcept
{
    // One static object, refilled on each call, so a pointer returned earlier shows the values of
    // the latest call. Its pointers are borrowed from JUCE's holder and are null when there is
    // none.
    static StandaloneHolder holder;
    auto* app = juce::StandalonePluginHolder::getInstance ();
    holder.deviceManager = app != nullptr ? &app->deviceManager : nullptr;
    holder.properties = app != nullptr ? app->settings.get () : nullptr;
    holder.shouldMuteInput = [] ()
    {
        // Looks the holder up again at the time of the call, since it may have gone since the
        // function was stored.
        auto* a = juce::StandalonePluginHolder::getInstance ();
        return a != nullptr && (bool) a->shouldMuteInput.getValue ();
    };
    return app != nullptr ? &holder : nullptr;
}
} // namespace

class QuirkstaveStandaloneApp : public juce::JUCEApplication
{
public:
    QuirkstaveStandaloneApp ()
    {
        StandaloneHolder::setProvider (&findStandaloneHolder);
        const auto options = standaloneSettingsOptions ();
        // Runs before appProperties learns its storage options. ApplicationProperties opens its
        // file on first use, so whatever the adoption leaves on disk is what gets read.
        adoptOldStandaloneSettings (checkedChild (appDataRoot (), "Quirkstave.settings"),
                                    standaloneSettingsFile (options));
        appProperties.setStorageParameters (options);
    }

    ~QuirkstaveStandaloneApp () override
    {
        // The listener's callback uses this object and its window, so it goes first. After a
        // normal shutdown all three are already empty and these calls do nothing.
        instanceLock.reset ();
        pluginHolder.reset ();
        mainWindow.reset ();
    }

    const juce::String getApplicationName () override { return "Quirkstave"; }
    const juce::String getApplicationVersion () override { return "0.9.106"; }
    // One process owns the opening of files by its own lock, not by JUCE's check.
    bool moreThanOneInstanceAllowed () override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        const auto files = parseCommandLineFiles (commandLine);

        // Tries to become the process that opens files for later starts. If another one holds the
        // lock and there are files to open, they are sent there and this process quits before it
        // makes a window. Without files it starts as a further, independent window.
        instanceLock = std::make_unique<InstanceHandOff> (InstanceHandOff::defaultFolder ());
        if (instanceLock->tryToOwn ())
        {
            // The callback captures this, so instanceLock has to be reset before the window and
            // the rest are torn down.
            instanceLock->startListening ([this] (const juce::StringArray& paths)
                                          { queueFilesToOpen (openableFiles (paths)); });
        }
        else
        {
            // Asked before the lock object is let go. It tells a lock held by another process from
            // a folder that cannot be used, in which case there is nobody to send to.
            const bool anotherOwns = instanceLock->isFolderUsable ();
            instanceLock.reset ();
            if (anotherOwns && ! files.isEmpty ())
            {
                juce::StringArray paths;
                for (const auto& f : files)
                    paths.add (f.getFullPathName ());
                if (InstanceHandOff (InstanceHandOff::defaultFolder ()).sendPaths (paths))
                {
                    // Nothing has been created yet, so shutdown then runs with no window and no
                    // plug-in holder.
                    quit ();
                    return;
                }
                // Nobody took them (the owner hangs or does not listen): open them here instead.
            }
        }

        // Without a display the plug-in runs in a bare holder, with no window. Only one of
        // mainWindow and pluginHolder is set.
        if (juce::Desktop::getInstance ().getDisplays ().displays.size () > 0)
        {
            mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
                "Quirkstave",
                juce::LookAndFeel::getDefaultLookAndFeel ().findColour (juce::ResizableWindow::backgroundColourId),
                appProperties.getUserSettings (), false, juce::String (), nullptr,
                juce::Array<juce::StandalonePluginHolder::PluginInOuts> (), false);
            mainWindow->setVisible (true);
        }
        else
        {
            pluginHolder = createPluginHolder ();
        }

        // Comes after the window exists, so that the window can be brought to the front for the
        // files.
        queueFilesToOpen (files);
    }

    void anotherInstanceStarted (const juce::String& commandLine) override
    {
        queueFilesToOpen (parseCommandLineFiles (commandLine));
    }

    void systemRequestedQuit () override
    {
        // Whichever of the two holders exists stores the plug-in's state into the settings, which
        // are then written to disk.
        if (pluginHolder != nullptr)
            pluginHolder->savePluginState ();
        if (mainWindow != nullptr)
            mainWindow->getPluginHolder ()->savePluginState ();
        appProperties.saveIfNeeded ();

        // Cancelled dialogs close only once the message loop runs again, so quitting is tried anew
        // after 100 ms, and again until no modal component was left to cancel. The application is
        // looked up afresh because it may have ended by then.
        if (juce::ModalComponentManager::getInstance ()->cancelAllModalComponents ())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance ())
                                                 app->systemRequestedQuit ();
                                         });
        }
        else
        {
            quit ();
        }
    }

    void shutdown () override
    {
        instanceLock.reset (); // stops listening, then lets go of the lock
        appProperties.saveIfNeeded ();
        pluginHolder.reset ();
        // Has to be read while the window still has its peer, before the reset below.
        const auto framePlace = windowFramePlace ();
        // The window's destructor stores its own position under the same two keys, so the values
        // below have to be set after it.
        mainWindow.reset ();
        // The window remembers where its inside is, and at the next start the window manager puts
        // the frame there, one title bar lower each time: the frame's place is remembered instead.
        if (auto* settings = appProperties.getUserSettings (); settings != nullptr && framePlace)
        {
            settings->setValue ("windowX", framePlace->x);
            settings->setValue ("windowY", framePlace->y);
        }
        // The second save puts the corrected position on disk.
        appProperties.saveIfNeeded ();
    }

private:
    void queueFilesToOpen (const juce::Array<juce::File>& files)
    {
        // An empty list also leaves the window where it is, so a start without files does not pull
        // it forward.
        if (files.isEmpty ())
            return;
        // Appended to what is still waiting, so files from several hand-offs add up. Without a
        // window they stay in the list.
        pendingOpenFiles ().addArray (files);
        if (mainWindow != nullptr)
        {
            if (mainWindow->isMinimised ())
                mainWindow->setMinimised (false);
            mainWindow->toFront (true);
        }
    }

    /** The top left of the window with the window manager's frame around it. */
    std::optional<juce::Point<int>> windowFramePlace () const
    {
        // No window, no peer or a frame size the system has not reported gives nullopt, and
        // shutdown then leaves the stored position as the window wrote it.
        auto* peer = mainWindow != nullptr ? mainWindow->getPeer () : nullptr;
        const auto frame =
            peer != nullptr ? peer->getFrameSizeIfPresent () : juce::ComponentPeer::OptionalBorderSize ();
        if (! frame)
            return std::nullopt;
        // With the inside at (100, 130) and a frame 4 wide on the left and 30 high on top, the
        // result is (96, 100).
        return mainWindow->getPosition () - juce::Point<int> (frame->getLeft (), frame->getTop ());
    }

    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder ()
    {
        // Takes the same settings and defaults as the window in initialise. The settings pointer
        // stays owned by appProperties.
        return std::make_unique<juce::StandalonePluginHolder> (
            appProperties.getUserSettings (), false, juce::String (), nullptr,
            juce::Array<juce::StandalonePluginHolder::PluginInOuts> (), false);
    }

    // Declared first and so destroyed last: the window and the holder below work with a bare
    // pointer to its settings.
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<InstanceHandOff> instanceLock;
};

} // namespace quirkstave

juce::JUCEApplicationBase* juce_CreateApplication ();
// Called by JUCE's start-up code, which owns the returned application object.
juce::JUCEApplicationBase* juce_CreateApplication ()
{
    return new quirkstave::QuirkstaveStandaloneApp ();
}
