#pragma once

#include "model/CurvePoints.h"
#include "roll/design/SpectralAnalyzer.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

class PianoRollEditor;

/** Stand-in: the audio scan layers wait for the audio scan. What the gradient stop selector needs
    of one: its custom gradient (low, mid and high colour), whether the layer draws with it, and
    the rebuild of its picture, which only counts here. Message thread. */
struct ScanLayer
{
    std::vector<ColourStop> customGradient{{0.0f, 0xff0b1020}, {0.5f, 0xff22c55e}, {1.0f, 0xfffbbf24}};
    bool useCustomGradient = false;
    int overlayRenders = 0;
};
/** One scan layer of the roll: its id, name, analyser, kind (0 a file or recording, 1 a render of
    the sketch), source file (temporaryFile: the program's own, deleted with the layer), whether
    it shows (alone, when solo) and at what opacity. */
struct ScanLayerEntry
{
    int id = 0;
    std::shared_ptr<ScanLayer> layer;
    juce::String name, path;
    std::shared_ptr<SpectralAnalyzer> analyzer;
    int kind = 0;
    bool temporaryFile = false, visible = true, solo = false, cleared = false;
    float opacity = 1.0f;
};
/** Rebuilds the view picture of one scan layer. */
void renderScanOverlay (ScanLayer& layer);

/** A colour selector that hands every change of its colour to onColour at once. Message thread. */
class GradientStopSelector : public juce::ColourSelector, public juce::ChangeListener
{
public:
    explicit GradientStopSelector (juce::Colour start);
    ~GradientStopSelector () override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::function<void (juce::Colour)> onColour;

private:
    static constexpr int flags = showAlphaChannel | showColourAtTop | showSliders | showColourspace;
};

/** Opens the selector for one stop (0 low, 1 mid, 2 high) of a scan layer's custom gradient, in a
    call-out box at the pointer; nothing happens for a missing layer or an empty gradient. */
void showGradientStopSelector (PianoRollEditor& roll, int layerId, int stopIndex);
/** Writes a colour into that stop (clamped to the gradient) and rebuilds the layer's picture
    when it draws with its custom gradient; nothing for a layer that is gone. */
void setScanGradientStop (PianoRollEditor& roll, int layerId, int stopIndex, juce::Colour colour);

} // namespace quirkstave
