/*
 * Spares the drawing of unchanged rows by comparing what they are made of from frame to frame.
 * prepare flattens the inputs into a list of 32-bit words and holds it against the list of the
 * kept rows and that of the frame before, which decides the mode. writeRows follows that mode: it
 * copies kept rows back, or writes and blends as usual and, when keeping, saves the result.
 * prepare has to run first, since it sizes the buffer the row writers share.
 */
#include "gui/paint/BaseComposite.h"

#include <cstring>

namespace quirkstave
{

namespace
{
struct WordList
{
    std::vector<std::uint32_t>& words;

    void add (std::uint32_t v) { words.push_back (v); }
    void add (int v) { add ((std::uint32_t) v); }
    void add (bool v) { add (v ? 1u : 0u); }
    void add (std::uint64_t v)
    {
        add ((std::uint32_t) v);
        add ((std::uint32_t) (v >> 32));
    }
    void add (const void* p) { add ((std::uint64_t) reinterpret_cast<std::uintptr_t> (p)); }
    // Takes the bit pattern, so the comparison is exact: 0.0f and -0.0f count as different, which
    // costs a match but never gives a false one.
    void add (float v)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        add (bits);
    }
    void add (juce::Rectangle<int> r)
    {
        add (r.getX ());
        add (r.getY ());
        add (r.getWidth ());
        add (r.getHeight ());
    }
    void add (juce::Rectangle<float> r)
    {
        add (r.getX ());
        add (r.getY ());
        add (r.getWidth ());
        add (r.getHeight ());
    }
};
} // namespace

void BaseComposite::prepare (const HeldFrame& held, const LayerBlend& blend, Versions versions, bool off)
{
    mode = Mode::none;
    words.clear ();
    const FrameRows& background = held.background;
    const FrameRows& layerRows = blend;
    // Only a background the frame's clip gets whole, in a colour nothing shows through, makes
    // the rows depend on nothing the frame held before.
    if (off || ! held.backgroundHeld || ! background.dest.has_value () || held.background.colour.getAlpha () != 255
        || ! layerRows.dest.has_value () || ! blend.src.has_value () || layerRows.dest->data != background.dest->data
        || blend.bottom () <= blend.top ())
    {
        // Without a last list the next frame cannot start keeping. The kept rows and their words
        // stay, so a later frame that matches them can still copy.
        lastWords.clear ();
        return;
    }

    WordList w{words};
    auto addRows = [&w] (const FrameRows& rows)
    {
        w.add (rows.dest.has_value ());
        if (! rows.dest.has_value ())
            return;
        w.add (rows.dest->pixelStride); // the rows do not depend on which frame they land in
        w.add (rows.area);
        // The count goes before the rectangles so that lists of different lengths cannot run into
        // the words that follow and compare equal.
        w.add (rows.clip.getNumRectangles ());
        for (const auto& r : rows.clip)
            w.add (r);
    };
    auto addRectangles = [&w, &addRows] (const RectanglesFill& fill)
    {
        addRows (fill);
        w.add ((int) fill.rectangles.size ());
        for (size_t i = 0; i < fill.rectangles.size (); ++i)
        {
            w.add (fill.rectangles[i]);
            w.add (fill.colours[i].getNativeARGB ());
        }
    };
    auto addPicture = [&w, &addRows] (const LayerBlend& picture, std::uint64_t version)
    {
        addRows (picture);
        w.add (picture.src.has_value ());
        if (! picture.src.has_value ())
            return;
        w.add (picture.src->data);
        w.add (picture.src->width);
        w.add (picture.src->height);
        w.add (picture.src->lineStride);
        w.add (picture.src->pixelStride);
        w.add (picture.at.x);
        w.add (picture.at.y);
        // The words above hold only the picture's address and shape; a picture redrawn in place
        // differs by its version alone.
        w.add (version);
    };

    addRows (background);
    w.add (held.background.colour.getNativeARGB ());
    w.add (held.gridHeld);
    if (held.gridHeld)
    {
        addRectangles (held.gridFill);
        addPicture (held.gridImage, versions.grid);
    }
    w.add (held.marksHeld);
    if (held.marksHeld)
        addRectangles (held.marks);
    w.add (held.shadowHeld);
    if (held.shadowHeld)
        addPicture (held.edgeShadow, versions.shadow);
    addPicture (blend, versions.layer);
    w.add ((int) held.settledRows.size ());
    for (const auto& [top, bottom] : held.settledRows)
    {
        w.add (top);
        w.add (bottom);
    }

    // The kept list is tried first, so equal frames A, A, A give none, keep, copy. After A, A, B,
    // a further A copies at once, because B alone did not replace the kept rows.
    if (! keptWords.empty () && words == keptWords)
        mode = Mode::copy;
    else if (words == lastWords)
    {
        mode = Mode::keep;
        keptWords = words;
        keptTop = blend.top ();
        keptLeft = background.area.getX ();
        pixelStride = background.dest->pixelStride;
        keptRowBytes = background.area.getWidth () * pixelStride;
        // Sized here, before the rows are handed out, so no writer reallocates under another. The
        // pixels are filled only as writeRows goes through the blend's rows in this frame.
        pixels.resize ((size_t) keptRowBytes * (size_t) (blend.bottom () - blend.top ()));
    }
    std::swap (words, lastWords);
}

// Splits top..bottom into settled and unsettled ranges, in order and without handing out a row
// twice. For 0..100 with settled rows 20..30 it calls write with 0..20 false, 20..30 true and
// 30..100 false. It relies on settledRows being sorted by top, since from only moves down.
template <typename Write>
void BaseComposite::forEachRowRange (const HeldFrame& held, int top, int bottom, Write&& write) const noexcept
{
    // Rows a pass drew into before are not the held rows' alone: they get the blend as ever.
    int from = top;
    for (const auto& [settledTop, settledBottom] : held.settledRows)
    {
        if (settledBottom <= from || settledTop >= bottom)
            continue;
        if (settledTop > from)
            write (from, settledTop, false);
        write (juce::jmax (from, settledTop), juce::jmin (bottom, settledBottom), true);
        from = juce::jmax (from, settledBottom);
    }
    if (bottom > from)
        write (from, bottom, false);
}

// Copies between frame and buffer, in the direction intoFrame gives, and only inside the
// background's clip. The clip is among the compared words, so a copy reads the same pixels that
// the keep stored.
void BaseComposite::copyRows (const HeldFrame& held, int top, int bottom, bool intoFrame) const noexcept
{
    const FrameRows& background = held.background;
    const auto& frame = *background.dest;
    const int keptBottom = keptTop + (keptRowBytes > 0 ? (int) (pixels.size () / (size_t) keptRowBytes) : 0);
    top = juce::jmax (top, keptTop);
    bottom = juce::jmin (bottom, keptBottom);
    auto* kept = const_cast<std::uint8_t*> (pixels.data ());
    for (const auto& r : background.clip)
    {
        const int from = juce::jmax (top, r.getY ()), to = juce::jmin (bottom, r.getBottom ());
        const auto bytes = (size_t) r.getWidth () * (size_t) pixelStride;
        for (int y = from; y < to; ++y)
        {
            auto* framePixels = frame.getPixelPointer (r.getX (), y);
            // With keptTop 50, keptLeft 60, 3200 bytes a row and a stride of 4, the pixel at x
            // 100, y 52 lies at 2 * 3200 + 40 * 4 = 6560.
            auto* keptPixels = kept + (size_t) (y - keptTop) * (size_t) keptRowBytes
                               + (size_t) (r.getX () - keptLeft) * (size_t) pixelStride;
            if (intoFrame)
                std::memcpy (framePixels, keptPixels, bytes);
            else
                std::memcpy (keptPixels, framePixels, bytes);
        }
    }
}

void BaseComposite::writeRows (const HeldFrame& held, const LayerBlend& blend, int top, int bottom) const noexcept
{
    if (mode == Mode::copy)
    {
        forEachRowRange (held, top, bottom,
                         [&] (int from, int to, bool settled)
                         {
                             // Settled rows already hold another pass's drawing, which a copy
                             // would overwrite, so the layer is blended over them instead.
                             if (settled)
                                 blend.blendRows (from, to);
                             else
                                 copyRows (held, from, to, true);
                         });
        return;
    }
    held.writeRows (top, bottom);
    blend.blendRows (top, bottom);
    // Saved after the blend, so the kept rows include the notes layer and a copy needs no
    // blending. Settled rows are left out here and in the copy alike, as their ranges are among
    // the compared words.
    if (mode == Mode::keep)
        forEachRowRange (held, top, bottom,
                         [&] (int from, int to, bool settled)
                         {
                             if (! settled)
                                 copyRows (held, from, to, false);
                         });
}

} // namespace quirkstave
