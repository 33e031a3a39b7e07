#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** What the painters read of a JUCE software renderer's current state: the one place the project
    reaches into the renderer's protected state, written against one version of JUCE's software
    renderer (SoftwareRenderer.cpp checks it). The painters that write straight into a frame do it
    as the renderer would, from this. Message thread (the thread drawing into the context). */
struct SoftwareRendererState
{
    enum class Kind
    {
        other,        // not a software renderer drawing into an ARGB or RGB image through rectangles
        drawsNothing, // its clip is empty: nothing it draws reaches a pixel
        rectangles    // the fields below hold
    };

    /** The current state of g's context. */
    static SoftwareRendererState of (juce::Graphics& g);

    Kind kind = Kind::other;
    const juce::RectangleList<int>* clip = nullptr; // device pixels; valid while g's state stands
    juce::Image image;
    const juce::FillType* fill = nullptr;
    juce::RenderingHelpers::TranslationOrTransform transform;
    juce::Graphics::ResamplingQuality quality = juce::Graphics::mediumResamplingQuality;
};

} // namespace quirkstave
