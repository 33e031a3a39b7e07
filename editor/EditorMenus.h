#pragma once

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The window's pop-up menus: File, Options and Record from the header, the synth tab's menu and
    the synth view's synth and plug-in scan menus. Each menu is built fresh when it is asked for
    and answered asynchronously; a result handler does nothing once the window is gone or the
    menu was dismissed. The window owns this part and forwards its named entry points here.
    Message thread. */
class EditorMenus
{
public:
    explicit EditorMenus (QuirkstaveAudioProcessorEditor& window);

    void showFileMenu ();
    void showOptionsMenu ();
    void showRecordMenu ();
    /** The synth tab's right-click menu: "Unload Synth" while a plug-in is loaded, else none. */
    void showSynthTabMenu ();
    void showSynthMenu ();
    void showPluginScanMenu ();

private:
    QuirkstaveAudioProcessorEditor& window;
};

} // namespace quirkstave
