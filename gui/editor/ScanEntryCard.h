#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

class QuirkstaveAudioProcessorEditor;

/** The Scan Audio card: render the current track for scanning, or load an audio file (chosen or
    dropped), with the render's range and whether the result is a new layer or replaces the active
    one. The choices are written in place into the integers it is given. Message thread. */
class ScanEntryComp : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    ScanEntryComp (bool canRender, bool loopAvailable, bool hasLayers, int& range, int& addMode);

    std::function<void ()> onRenderCurrentTrack, onLoadAudioFile;
    std::function<void (const juce::File&)> onFileDropped;

    juce::TextButton render{"RENDER CURRENT TRACK"}, load{"LOAD AUDIO FILE..."}, loop{"Loop"}, whole{"Whole track"},
        newLayer{"New layer"}, replace{"Replace active"};

    /** An audio file's extension as the card takes it: from the last "." after the last separator. */
    static bool isScanAudioFile (const juce::String& path);

    void paint (juce::Graphics&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int, int) override;
    bool dragHover = false;

private:
    void refreshToggles ();
    const bool canRender, loopAvailable, hasLayers;
    int& range;
    int& addMode;
};

/** File > Scan Audio: the card in the editor's modal frame (a notice instead while a render
    runs). Message thread. */
void showScanAudioDialog (QuirkstaveAudioProcessorEditor& editor);
/** The "SCAN AUDIO (Spectrogram)" chooser; the chosen file becomes a scan layer. Message thread. */
void chooseScanAudioFile (QuirkstaveAudioProcessorEditor& editor);

} // namespace quirkstave
