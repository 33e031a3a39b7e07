#pragma once

#include "appearance/Theme.h"
#include "gui/paint/RollPainter.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

namespace quirkstave::test
{

/** A painter over a hand-made view of 1000 x 600 in the first (dark) skin, painted into software
    images at a device-pixel scale; each paint advances the frame clock by 16 ms. */
struct PassFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    RollView view;
    PaintProfile profile;
    RollPainter painter{view, profile};
    std::uint64_t stamps = 0;

    PassFixture ()
    {
        Theme::get ().setSkinIndex (0);
        view.geometry.width = 1000;
        view.geometry.height = 600;
        view.geometry.scrollY = 50.0f;
        view.sequence = this;
    }
    ~PassFixture () override { Theme::get ().setSkinIndex (0); }

    RollGeometry& geometry () noexcept { return view.geometry; }

    void setNotes (std::vector<NoteData> notes)
    {
        view.notes = std::move (notes);
        view.noteStamps.resize (view.notes.size ());
        for (auto& stamp : view.noteStamps)
            stamp = ++stamps;
        view.notesVersion = (std::int64_t) stamps;
    }

    juce::Image paint (float scale = 1.0f, double stepMs = 16.0)
    {
        view.frameMs += stepMs;
        juce::Image image (juce::Image::ARGB, (int) std::ceil (view.geometry.width * scale),
                           (int) std::ceil (view.geometry.height * scale), true, juce::SoftwareImageType ());
        juce::Graphics g (image);
        if (scale != 1.0f)
            g.addTransform (juce::AffineTransform::scale (scale));
        painter.fillBackground (g, Theme::get ().background ());
        painter.paintStages (g);
        return image;
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight (); ++y)
            for (int x = 0; x < a.getWidth (); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }

    /** How often the colour changes going down column x from y0 to y1. */
    static int changesDown (const juce::Image& image, int x, int y0, int y1)
    {
        int n = 0;
        for (int y = y0 + 1; y < y1; ++y)
            n += image.getPixelAt (x, y) != image.getPixelAt (x, y - 1) ? 1 : 0;
        return n;
    }

    /** The columns of row y, from x0 to x1, whose colour differs from the one at x0. */
    static std::vector<int> columnsUnlike (const juce::Image& image, int y, int x0, int x1)
    {
        std::vector<int> xs;
        const auto base = image.getPixelAt (x0, y);
        for (int x = x0; x < x1; ++x)
            if (image.getPixelAt (x, y) != base)
                xs.push_back (x);
        return xs;
    }
};

} // namespace quirkstave::test
