/*
 * Times a full repaint of the extensions library filled with picture cards. The pictures are
 * generated on disk once, loaded through the extension image loader and placed directly in the
 * panel's item list, after which the layout is run by hand. Only the painting into an off-screen
 * image is timed.
 */
#include "extensions/files/ExtensionImages.h"
#include "gui/extensions/library/ExtensionsLibraryPanel.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{

/** Four 4096 x 4096 pictures in a folder, as extensions hand them over (the cache keeps them
    smaller). */
juce::File pictureFolder ()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ext-bench-cards");
    folder.createDirectory ();
    for (int i = 0; i < 4; ++i)
    {
        const auto file = folder.getChildFile ("thumb" + juce::String (i) + ".png");
        // The folder outlives the program, so later runs skip the slow encoding. After a change to
        // the size or colours below, the old files must be deleted for it to show.
        if (file.existsAsFile ())
            continue;
        juce::Image picture (juce::Image::RGB, 4096, 4096, true);
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203060u + (juce::uint32) i * 0x101010u), 0, 0,
                                                 juce::Colour (0xffe0a040u), 4096, 4096, false));
        g.fillAll ();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat ().writeImageToStream (picture, out);
    }
    return folder;
}

/** The library at its largest (860 x 600) with 100 cards of 4096 x 4096 pictures, painted whole. */
void hundredCardsPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = pictureFolder ();
    ExtensionsLibraryPanel panel;
    panel.setSize (860, 600);
    for (int i = 0; i < 100; ++i)
    {
        LibraryItem item;
        item.id = "card-" + juce::String (i);
        item.name = "Card " + juce::String (i);
        item.author = "Bench";
        item.version = "1.0";
        item.description = "A picture, a name, a line and a description of two lines that the card fits.";
        // Four files serve 100 cards, so 25 cards ask for each picture.
        item.thumbnail = loadExtensionImage (folder, "thumb" + juce::String (i % 4) + ".png");
        panel.itemsView.items.push_back (item);
    }
    panel.layoutItems ();
    juce::Image frame (juce::Image::ARGB, 860, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        panel.paintEntireComponent (g, false);
    }
    // Reports the width of the picture as the card holds it, which shows how far loading reduced
    // the 4096 pixels.
    state.counters["pictureSide"] = panel.itemsView.items.front ().thumbnail.getWidth ();
}
BENCHMARK (hundredCardsPaint)->Unit (benchmark::kMillisecond);

} // namespace
