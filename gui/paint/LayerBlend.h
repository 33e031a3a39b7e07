#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace quirkstave
{

/** The rows of a software renderer's frame that one of the writers below reaches, and the
    frame's pixels while it is prepared. Reading: any thread between prepare and release;
    prepare and release: message thread. */
class FrameRows
{
public:
    /** The target's device rows reached, top..bottom. */
    int top () const noexcept { return area.getY (); }
    int bottom () const noexcept { return area.getBottom (); }
    std::int64_t pixels () const noexcept { return (std::int64_t) area.getWidth () * area.getHeight (); }

protected:
    friend class BaseComposite; // reads what a frame's rows are made of
    // Lets go of the target's pixels; an empty or refused prepare must not report the last
    // frame's rows.
    void forget ()
    {
        dest.reset ();
        target = {};
        area = {};
        clip.clear ();
    }
    juce::Image target;
    mutable std::optional<juce::Image::BitmapData> dest; // its pixels are written by the const writers
    juce::RectangleList<int> clip;                       // device pixels
    juce::Rectangle<int> area;                           // the rows and columns reached
};

/** What the rows of a cached picture have in common, found once when it is made: for each row
    the first row with the same pixels, and along each of those its runs of empty (all zero),
    opaque and other pixels. A blend reads like rows from one, skips the empty runs and copies
    the opaque ones: a pixel's blend over anything is the pixel itself there. find: any thread
    (it allocates); the rest: any thread once found. */
class PictureRows
{
public:
    enum class Kind : std::uint8_t
    {
        empty,
        opaque,
        mixed
    };
    struct Run
    {
        int from, to; // columns
        Kind kind;
    };

    /** Looks at every row of image (an ARGB picture of packed pixels; nothing else is found). */
    void find (const juce::Image& image);
    void clear () noexcept;
    bool fits (int width, int height) const noexcept { return width == columns && (size_t) height == first.size (); }
    /** The first row like row y, and that row's runs. */
    int firstLike (int y) const noexcept { return first[(size_t) y]; }
    const Run* runsBegin (int y) const noexcept { return runs.data () + runsAt[(size_t) first[(size_t) y]].first; }
    const Run* runsEnd (int y) const noexcept { return runsBegin (y) + runsAt[(size_t) first[(size_t) y]].second; }

private:
    int columns = 0;
    std::vector<int> first;
    std::vector<std::pair<int, int>> runsAt; // per row that is its own first: where its runs start, how many
    std::vector<Run> runs;
};

/** Where an image drawn through a software renderer lands when the renderer would only blend
    it pixel for pixel: into which image, at which device position, inside which rectangles. The
    roll blends its notes layer itself there, strip by strip on its painting threads, with the
    renderer's own pixel blend, so the frame comes out the same to the bit. prepare and release:
    message thread; the rest: any thread between them (the painting threads during a run). */
class LayerBlend : public FrameRows
{
public:
    /** Whether drawing source through g with transform is such a plain blend (a software
        context, its clip a list of rectangles, a whole-pixel placement, full opacity, an ARGB or
        RGB target); if so, remembers where. Allocates nothing once its lists have grown. */
    bool prepare (juce::Graphics& g, const juce::Image& source, const juce::AffineTransform& transform);

    /** Blends the source's pixels into rows top..bottom of the target. Any thread; different
        threads may blend different rows at once, between prepare and release. */
    void blendRows (int top, int bottom) const noexcept;
    /** The same for the target rows that rows top..bottom of the source land on. Any thread,
        as blendRows. */
    void blendSourceRows (int top, int bottom) const noexcept { blendRows (top + at.y, bottom + at.y); }
    /** How far down the target the source's rows land. Any thread, as blendRows. */
    int sourceRowShift () const noexcept { return at.y; }

    /** Until release, reads the source through rows, found for it when it was made: like rows
        from the first of them (warm), its empty stretches skipped and its opaque ones copied.
        Rows found for another picture are ignored. Message thread, after prepare; rows must
        stay as they are until release. */
    void readRowsThrough (const PictureRows& rows) noexcept;

    /** Lets go of the target's and the source's pixels. */
    void release ();

private:
    std::optional<juce::Image::BitmapData> src;
    juce::Point<int> at; // the device position of the source's top left
    const PictureRows* rows = nullptr;
    friend class ClipFill;
    friend class BaseComposite;
    // Columns of frame row y, sorted, that the blend will cover with opaque pixels; false when
    // there are more than fit.
    bool opaqueColumns (int y, std::pair<int, int>* spans, int capacity, int& count) const noexcept;
};

/** Where filling the whole clip of a software renderer with one colour (as fillAll does) lands,
    when that clip is a list of rectangles: filled strip by strip on the roll's painting threads,
    each pixel set or blended as the renderer does it. prepare and release: message thread; the
    rest: any thread between them (the painting threads during a run). */
class ClipFill : public FrameRows
{
public:
    /** Whether g is such a context (an ARGB or RGB software target clipped to rectangles, not
        rotated); if so, remembers where to fill. Allocates nothing once its list has grown. */
    bool prepare (juce::Graphics& g, juce::Colour colour);

    /** Fills rows top..bottom of the target. Any thread; different threads may fill different
        rows at once, between prepare and release. */
    void fillRows (int top, int bottom) const noexcept;
    /** The same but for the pixels over's blend of the same rows, next, replaces with opaque
        ones. Any thread, as fillRows, while over is prepared. */
    void fillRowsUnder (int top, int bottom, const LayerBlend& over) const noexcept;

    /** Lets go of the target's pixels. */
    void release ();

private:
    friend class BaseComposite;
    juce::PixelARGB colour;
};

/** Rectangles of one colour filled as a software renderer's fillRect (float) fills them, into a
    context whose clip is a list of rectangles: mapped to the device as the renderer maps them,
    then written strip by strip on the roll's painting threads, row by row where the renderer
    walks each rectangle's columns down the image. Message thread. */
class RectanglesFill : public FrameRows
{
public:
    /** Whether g is such a context (an ARGB software target clipped to rectangles, not
        rotated); if so, forgets earlier rectangles and remembers where to fill. */
    bool prepare (juce::Graphics& g);
    /** Adds a rectangle in g's coordinates, in its own colour. */
    void add (juce::Rectangle<float> r, juce::Colour colour);
    /** Adds a rectangle given in device pixels. */
    void addDevice (juce::Rectangle<float> device, juce::Colour colour);
    /** Where a rectangle in g's coordinates lands in device pixels, and back. */
    juce::Rectangle<float> toDevice (juce::Rectangle<float> r) const noexcept;
    juce::Rectangle<float> fromDevice (juce::Rectangle<float> device) const noexcept;

    /** Fills rows top..bottom of the target. Any thread; different threads may fill different
        rows at once, between prepare and release. */
    void fillRows (int top, int bottom) const noexcept;

    void release ();

private:
    friend class BaseComposite;
    juce::RenderingHelpers::TranslationOrTransform transform;
    std::vector<juce::Rectangle<float>> rectangles; // device pixels
    std::vector<juce::PixelARGB> colours;           // one per rectangle
};

} // namespace quirkstave
