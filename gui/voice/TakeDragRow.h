#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

/** The one-line row that shows the latest voice take: its name, a small overview and a drag handle.
    Dragging hands the file to other programs; a double-click shows it in the file browser. It polls
    its take path twice a second and reads a new take's overview then. Message thread only. */
class TakeDragRow : public juce::Component, private juce::Timer
{
public:
    /** takePath gives the take to show (empty: none); it is asked on every poll and gesture. */
    explicit TakeDragRow (std::function<juce::String ()> takePath = {});
    ~TakeDragRow () override;

    void setTakePathSource (std::function<juce::String ()> source);
    /** The take path when it names an existing file, else empty. */
    juce::String takeFile () const;
    /** One poll: reads the overview of a new take path and repaints. */
    void poll ();
    const std::vector<float>& getPeaks () const noexcept { return peaks; }

    /** What a drag and a double-click do with the file; the defaults start the system's drag and
        drop and open the file's folder with xdg-open. Tests replace them. */
    std::function<void (const juce::File&)> dragOut, reveal;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override { dragging = false; }
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** Up to 90 peak magnitudes: the largest of the first 256 samples of each ninetieth of the file. */
    static std::vector<float> readPeaks (const juce::File& file);

private:
    void timerCallback () override { poll (); }
    juce::File existingTake () const;

    std::function<juce::String ()> source;
    juce::String shownTakePath;
    std::vector<float> peaks;
    bool dragging = false;
};

} // namespace quirkstave
