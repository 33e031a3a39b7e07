#pragma once

#include "gui/kit/HouseModal.h"
#include "services/online/RevealInFileManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace quirkstave
{

/** The progress of a running render: its percentage and a bar, repainted every 66 ms. Message
    thread. */
class ExportProgressComp : public juce::Component, private juce::Timer
{
public:
    ExportProgressComp (const std::atomic<float>& progress, bool forScan);
    void paint (juce::Graphics&) override;

private:
    void timerCallback () override { repaint (); }
    const std::atomic<float>& progress;
    bool forScan;
};

/** The card after an export: a summary, an area to drag the file into another program (a copy
    in "Renders" goes), SAVE AS... and SHOW IN FOLDER. Message thread. */
class AudioExportResultComp : public juce::Component
{
public:
    AudioExportResultComp (juce::File file, juce::String durationText, juce::String sizeText, juce::String description,
                           juce::String infoLine);

    std::function<void ()> onSaveAs;
    /** Where a drag goes: by default an external file drag. Tests replace it. */
    std::function<void (const juce::File&)> startFileDrag;
    /** What SHOW IN FOLDER starts its programs with: by default runOutsideProgram. Called off the
        message thread. Tests replace it. */
    ProgramRunner runProgram;

    juce::Rectangle<int> dragAreaBounds () const { return {0, 26, getWidth (), 92}; }
    juce::Rectangle<int> saveAsButtonBounds () const { return {0, getHeight () - 28, getWidth () / 2 - 4, 28}; }
    juce::Rectangle<int> showInFolderButtonBounds () const
    {
        return {getWidth () / 2 + 4, getHeight () - 28, getWidth () / 2 - 4, 28};
    }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent& e) override { mouseMove (e); }
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override { dragging = false; }

    const juce::File file;
    juce::File dawCopy;
    const juce::String durationText, sizeText, description, infoLine;
    bool dragging = false, dragAreaHover = false;
    int buttonHover = 0;
};

/** The format summary of a render: "24-bit 48kHz WAV", "32-bit float 44.1kHz WAV, normalized".
    Any thread. */
juce::String renderDescription (int bitDepth, double sampleRate, bool flac, bool normalise, bool includeEffects);

/** A typed save name with the rendered extension: kept when it differs only in case. Any thread. */
juce::File withRenderedExtension (juce::File chosen, const juce::String& extension);

/** The editor's side of one render at a time: the values the render thread reports, the progress
    and result windows and the Save As chooser. Message thread unless said. */
struct AudioExportState
{
    std::atomic<float> renderProgress{0.0f}; // written by the render thread
    int renderEventCount = 0;
    float renderPeak = 0.0f;
    std::unique_ptr<HouseModal> renderProgressModal, renderResultModal;
    /** The Scan Audio entry; a result card still showing stays under it. */
    std::unique_ptr<HouseModal> scanEntryModal;
    /** The Scan Audio card's choices, kept for this editor's next Scan Audio and read by the render
        it starts: the range (0 the whole track, 1 the loop) and whether the result adds a new
        layer (0) or replaces the active one (1). */
    int scanRenderRange = 1, scanAddMode = 0;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File lastOutput;
};

} // namespace quirkstave
