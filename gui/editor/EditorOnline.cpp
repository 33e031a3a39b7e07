/*
 * Opens the What's New dialog over the editor and decides, on repeated calls of
 * tickOnlineServices, when the update banner and the dialog's start-up showing are due. The tick
 * returns true when it has just put something on screen, and whatsNewStartUpActed ends the
 * start-up part once it has acted.
 */
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/online/WhatsNewDialog.h"
#include "model/ThreadContract.h"
#include "services/online/NewsStore.h"
#include "services/online/OnlineServices.h"
#include "settings/AppSettings.h"
#include "settings/FirstRun.h"

namespace quirkstave
{

void QuirkstaveAudioProcessorEditor::showWhatsNew (bool openOnNews)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (whatsNewDialog != nullptr)
        return;
    whatsNewDialog = std::make_unique<WhatsNewDialog> (openOnNews, programVersionText);
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    whatsNewDialog->onClose = [safe]
    {
        auto* editor = safe.getComponent ();
        // The release below leaves the pointer null, so a second close ends here.
        if (editor == nullptr || editor->whatsNewDialog == nullptr)
            return;
        editor->removeChildComponent (editor->whatsNewDialog.get ());
        // The dialog is still in its own click or key handler: it goes once that has returned.
        std::shared_ptr<WhatsNewDialog> dialog (editor->whatsNewDialog.release ());
        // The empty lambda exists to hold a reference: the dialog is deleted when the posted
        // message is.
        juce::MessageManager::callAsync ([dialog] {});
    };
    whatsNewDialog->setVisible (true);
    addAndMakeVisible (*whatsNewDialog);
    whatsNewDialog->setBounds (getLocalBounds ());
    whatsNewDialog->toFront (true);
    whatsNewDialog->grabKeyboardFocus ();
}

bool QuirkstaveAudioProcessorEditor::tickOnlineServices ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    bool shown = false;
    newsStore ().startFetchOnce ();
    if (! updateBanner.isVisible () && onlineServices ().updateAvailable.load ())
    {
        updateBanner.setVisible (true);
        resized ();
        shown = true;
    }
    // An overlay in the way leaves the flag clear, so the dialog waits for a later tick.
    if (whatsNewStartUpActed || isStartupOverlayShowing ())
        return shown;
    auto& settings = AppSettings::instance ();
    if (juce::Time::getMillisecondCounter () - constructedAtMs < 1400 || ! settings.showWhatsNewOnStartup)
        return shown;
    const int unseen = newsStore ().unseenCount ();
    // With a new settings file the version is noted and the dialog stays closed.
    if (settingsFileWasNew ())
    {
        whatsNewStartUpActed = true;
        rememberWhatsNewVersion (programVersionText);
        return shown;
    }
    // Two unseen items open the dialog with openOnNews true; none, but a changed version, opens it
    // with false. If neither holds the flag stays clear, so news arriving later can still open it.
    if (unseen > 0 || settings.lastSeenWhatsNewVersion != programVersionText)
    {
        whatsNewStartUpActed = true;
        rememberWhatsNewVersion (programVersionText);
        showWhatsNew (unseen > 0);
        return true;
    }
    return shown;
}

} // namespace quirkstave
