/*
 * Spares a pass its drawing when the result would equal the last one. PassPicture::paint lets the
 * pass draw into a CallRecorder, which notes the calls and forwards only changes of clip,
 * transform and saved state to the frame's context. If the starting state, the calls and the
 * pixels underneath match the last kept drawing, the finished pixels are copied back. Otherwise
 * the calls are replayed, and the pixels before and after are stored for the next paint. Both ways
 * then apply the pass's state changes to the context. An area that cannot be kept is painted
 * directly.
 */
#include "gui/paint/PassPicture.h"

#include "gui/paint/SoftwareRenderer.h"

#include <cstring>

namespace quirkstave
{

namespace
{
using Call = PassPicture::Call;
using Op = Call::Op;

// Equal by content, not by identity, because the kept calls hold copies of their images. Two null
// images are equal.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.isNull () || b.isNull ())
        return a.isNull () == b.isNull ();
    if (a.getFormat () != b.getFormat () || a.getBounds () != b.getBounds ())
        return false;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    // Only the pixels of a row are compared, not the padding up to the line stride: 10 pixels of 3
    // bytes give 30 bytes.
    const auto bytes = (size_t) pa.width * (size_t) pa.pixelStride;
    for (int y = 0; y < pa.height; ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), bytes) != 0)
            return false;
    return true;
}

// FillType's own comparison tests images by identity, which a kept copy would always fail. So the
// images are taken out first and compared by their pixels.
bool sameFill (const juce::FillType& a, const juce::FillType& b)
{
    auto withoutImage = [] (juce::FillType f)
    {
        f.image = {};
        return f;
    };
    return withoutImage (a) == withoutImage (b) && sameImage (a.image, b.image);
}

// Rectangles are compared in order, so one region cut up in two ways counts as different. That
// costs a redraw, never a wrong picture.
template <typename List>
bool sameList (const List& a, const List& b)
{
    if (a.getNumRectangles () != b.getNumRectangles ())
        return false;
    for (int i = 0; i < a.getNumRectangles (); ++i)
        if (a.getRectangle (i) != b.getRectangle (i))
            return false;
    return true;
}

// A picture kept is compared with the pass's later calls: the pictures it drew are kept as they
// were, since their owner may draw into them again.
void keepImagesOf (Call& call)
{
    if (call.image.isValid ())
        call.image = call.image.createCopy ();
    if (call.fill.image.isValid ())
        call.fill.image = call.fill.image.createCopy ();
}

/** Notes a pass's calls. What its later calls depend on (the clip, the transform) is asked of
    the frame's context, which takes the same changes of state; the drawing is only noted. */
class CallRecorder final : public juce::LowLevelGraphicsContext
{
public:
    CallRecorder (juce::LowLevelGraphicsContext& t, std::vector<Call>& into) : target (t), calls (into)
    {
        // The first entry stands for the state the pass was given, so getFont has an answer before
        // any setFont.
        fonts.push_back (target.getFont ());
    }

    bool unbalanced = false;
    /** The states the pass saved and left saved. */
    int depth () const noexcept { return (int) fonts.size () - 1; }

    bool isVectorDevice () const override { return target.isVectorDevice (); }
    void setOrigin (juce::Point<int> o) override
    {
        add (Op::origin).point = o;
        target.setOrigin (o);
    }
    void addTransform (const juce::AffineTransform& t) override
    {
        add (Op::transform).transform = t;
        target.addTransform (t);
    }
    float getPhysicalPixelScaleFactor () override { return target.getPhysicalPixelScaleFactor (); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override
    {
        add (Op::clipRect).intRect = r;
        return target.clipToRectangle (r);
    }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override
    {
        add (Op::clipList).intList = r;
        return target.clipToRectangleList (r);
    }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override
    {
        add (Op::excludeClip).intRect = r;
        target.excludeClipRectangle (r);
    }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        auto& c = add (Op::clipPath);
        c.path = p;
        c.transform = t;
        target.clipToPath (p, t);
    }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        auto& c = add (Op::clipImage);
        c.image = i;
        c.transform = t;
        target.clipToImageAlpha (i, t);
    }
    // The clip questions go to the real context, so a pass that skips what lies outside the clip
    // notes the same calls it would have drawn.
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return target.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds () const override { return target.getClipBounds (); }
    bool isClipEmpty () const override { return target.isClipEmpty (); }
    void saveState () override { push (Op::save); }
    void restoreState () override { pop (Op::restore); }
    // A layer saves the state as saveState does, and its end restores it.
    void beginTransparencyLayer (float opacity) override { push (Op::beginLayer).value = opacity; }
    // The target saw only a saveState when the layer began, so this restores a state there and
    // ends no layer. The real layer is opened and closed by replay.
    void endTransparencyLayer () override { pop (Op::endLayer); }
    // Not forwarded, since nothing is drawn while noting and no question the pass can ask here
    // depends on the fill.
    void setFill (const juce::FillType& f) override { add (Op::fill).fill = f; }
    void setOpacity (float opacity) override { add (Op::opacity).value = opacity; }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { add (Op::quality).number = (int) q; }
    void fillAll () override { add (Op::fillAll); }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        auto& c = add (Op::fillIntRect);
        c.intRect = r;
        c.flag = replace;
    }
    void fillRect (const juce::Rectangle<float>& r) override { add (Op::fillRect).rect = r; }
    void fillRectList (const juce::RectangleList<float>& r) override { add (Op::fillRectList).list = r; }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        auto& c = add (Op::fillPath);
        c.path = p;
        c.transform = t;
    }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override
    {
        auto& c = add (Op::image);
        c.image = i;
        c.transform = t;
    }
    void drawLine (const juce::Line<float>& l) override { add (Op::line).line = l; }
    void setFont (const juce::Font& f) override
    {
        // The target's font stays as it was. getFont answers from the recorder's own stack, which
        // push and pop keep in step with the saved states.
        add (Op::font).font = f;
        fonts.back () = f;
    }
    const juce::Font& getFont () override { return fonts.back (); }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        auto& c = add (Op::glyph);
        c.number = glyph;
        c.transform = t;
    }

private:
    juce::LowLevelGraphicsContext& target;
    std::vector<Call>& calls;
    std::vector<juce::Font> fonts; // the font is part of the saved state

    // The reference lasts only until the next add, which may move the vector's storage, so callers
    // fill in the call at once.
    Call& add (Op op)
    {
        calls.emplace_back ().op = op;
        return calls.back ();
    }
    Call& push (Op op)
    {
        fonts.push_back (fonts.back ());
        target.saveState ();
        return add (op);
    }
    void pop (Op op)
    {
        // With one entry left there is no state of the pass's own to restore. Restoring the target
        // here would undo the save that PassPicture::paint made around the noting.
        if (fonts.size () < 2)
        {
            // Below the state the pass was given: drawn as it comes, never kept.
            unbalanced = true;
            add (op);
            return;
        }
        fonts.pop_back ();
        target.restoreState ();
        add (op);
    }
};

// Carries out one noted call on g, layers and drawing included. replayState is the variant that
// changes the state only.
void replay (juce::LowLevelGraphicsContext& g, const Call& c)
{
    switch (c.op)
    {
        case Op::origin:
            g.setOrigin (c.point);
            break;
        case Op::transform:
            g.addTransform (c.transform);
            break;
        case Op::clipRect:
            g.clipToRectangle (c.intRect);
            break;
        case Op::clipList:
            g.clipToRectangleList (c.intList);
            break;
        case Op::excludeClip:
            g.excludeClipRectangle (c.intRect);
            break;
        case Op::clipPath:
            g.clipToPath (c.path, c.transform);
            break;
        case Op::clipImage:
            g.clipToImageAlpha (c.image, c.transform);
            break;
        case Op::save:
            g.saveState ();
            break;
        case Op::restore:
            g.restoreState ();
            break;
        case Op::beginLayer:
            g.beginTransparencyLayer (c.value);
            break;
        case Op::endLayer:
            g.endTransparencyLayer ();
            break;
        case Op::fill:
            g.setFill (c.fill);
            break;
        case Op::opacity:
            g.setOpacity (c.value);
            break;
        case Op::quality:
            g.setInterpolationQuality ((juce::Graphics::ResamplingQuality) c.number);
            break;
        case Op::font:
            // The font is filled in by setFont alone, so it may be dereferenced for this op only.
            g.setFont (*c.font);
            break;
        case Op::fillAll:
            g.fillAll ();
            break;
        case Op::fillIntRect:
            g.fillRect (c.intRect, c.flag);
            break;
        case Op::fillRect:
            g.fillRect (c.rect);
            break;
        case Op::fillRectList:
            g.fillRectList (c.list);
            break;
        case Op::fillPath:
            g.fillPath (c.path, c.transform);
            break;
        case Op::image:
            g.drawImage (c.image, c.transform);
            break;
        case Op::line:
            g.drawLine (c.line);
            break;
        case Op::glyph:
            g.drawGlyph (c.number, c.transform);
            break;
    }
}

// A layer's end draws the layer: on a kept picture it is left out with the drawing, and so is
// its start, which would otherwise leave a layer open.
void replayState (juce::LowLevelGraphicsContext& g, const std::vector<Call>& calls)
{
    // Saves, restores and clip changes run in their noted order, so g ends with the clip,
    // transform, fill and font the pass left behind.
    for (const auto& c : calls)
    {
        if (c.op == Op::beginLayer)
            g.saveState ();
        else if (c.op == Op::endLayer)
            g.restoreState ();
        else if (! c.draws ())
            replay (g, c);
    }
}

// Copies the area's rows into one block without padding, the layout samePixels and writePixels
// expect. At 4 bytes a pixel, an area of 125 by 50 takes 500 bytes a row and 25000 in all. The
// area must lie inside the image.
void readPixels (juce::Image image, juce::Rectangle<int> area, std::vector<std::uint8_t>& into)
{
    const juce::Image::BitmapData pixels (image, area.getX (), area.getY (), area.getWidth (), area.getHeight (),
                                          juce::Image::BitmapData::readOnly);
    const auto bytes = (size_t) pixels.width * (size_t) pixels.pixelStride;
    into.resize (bytes * (size_t) pixels.height);
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy (into.data () + bytes * (size_t) y, pixels.getLinePointer (y), bytes);
}

bool samePixels (juce::Image image, juce::Rectangle<int> area, const std::vector<std::uint8_t>& as)
{
    const juce::Image::BitmapData pixels (image, area.getX (), area.getY (), area.getWidth (), area.getHeight (),
                                          juce::Image::BitmapData::readOnly);
    const auto bytes = (size_t) pixels.width * (size_t) pixels.pixelStride;
    // A block of another size cannot match, and comparing it row by row could read past its end.
    if (as.size () != bytes * (size_t) pixels.height)
        return false;
    for (int y = 0; y < pixels.height; ++y)
        if (std::memcmp (as.data () + bytes * (size_t) y, pixels.getLinePointer (y), bytes) != 0)
            return false;
    return true;
}

// The block must come from an area of the same size and pixel format. PassPicture::paint makes
// sure of it by comparing Start, which holds both. Write-only access is enough, as every pixel of
// the area is replaced.
void writePixels (juce::Image image, juce::Rectangle<int> area, const std::vector<std::uint8_t>& from)
{
    const juce::Image::BitmapData pixels (image, area.getX (), area.getY (), area.getWidth (), area.getHeight (),
                                          juce::Image::BitmapData::writeOnly);
    const auto bytes = (size_t) pixels.width * (size_t) pixels.pixelStride;
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy (pixels.getLinePointer (y), from.data () + bytes * (size_t) y, bytes);
}
} // namespace

bool PassPicture::Call::operator== (const Call& o) const
{
    if (op != o.op)
        return false;
    // Compares only the members that the op uses. A new op needs its members compared here, or a
    // changed call could pass for the old one and leave a stale picture on screen.
    switch (op)
    {
        case Op::origin:
            return point == o.point;
        case Op::transform:
            return transform == o.transform;
        case Op::clipRect:
        case Op::excludeClip:
            return intRect == o.intRect;
        case Op::clipList:
            return sameList (intList, o.intList);
        case Op::clipPath:
        case Op::fillPath:
            return path == o.path && transform == o.transform;
        case Op::clipImage:
        case Op::image:
            // The transform goes first, so an image that has merely moved is told apart without
            // reading its pixels.
            return transform == o.transform && sameImage (image, o.image);
        case Op::save:
        case Op::restore:
        case Op::endLayer:
        case Op::fillAll:
            return true;
        case Op::beginLayer:
        case Op::opacity:
            return value == o.value;
        case Op::fill:
            return sameFill (fill, o.fill);
        case Op::quality:
            return number == o.number;
        case Op::font:
            return font == o.font;
        case Op::fillIntRect:
            return intRect == o.intRect && flag == o.flag;
        case Op::fillRect:
            return rect == o.rect;
        case Op::fillRectList:
            return sameList (list, o.list);
        case Op::line:
            return line == o.line;
        case Op::glyph:
            // The glyph's font is not compared here: it comes from an earlier font call or from
            // Start, and both are compared.
            return number == o.number && transform == o.transform;
    }
    return false;
}

bool PassPicture::Start::operator== (const Start& o) const
{
    // What the noted calls cannot show: the state they start from, and the place and format of the
    // pixels they land on.
    return sameFill (fill, o.fill) && font == o.font && quality == o.quality && transform == o.transform
           && device == o.device && format == o.format;
}

void PassPicture::paint (juce::Graphics& g, RollPass& pass, const RollView& view, RollFrame& frame,
                         juce::Rectangle<int> area)
{
    // Stays false unless this paint puts the stored picture back.
    kept = false;
    const auto renderer = SoftwareRendererState::of (g);
    Start start;
    if (renderer.kind == SoftwareRendererState::Kind::rectangles && renderer.fill != nullptr)
    {
        // With any other kind of state the device area stays empty, which leads to the direct path
        // below before the renderer's clip and fill are dereferenced.
        start.transform = renderer.transform.getTransform ();
        const auto device = area.toFloat ().transformedBy (start.transform);
        // An area of 100 by 41 at scale 1.5 is 150 by 61.5 device pixels. Its container is 62
        // high, so the two differ and the area is not kept; with a height of 40 it would be.
        start.device = device.getSmallestIntegerContainer ();
        // The clip to the area must fall on whole device pixels, as the picture does.
        if (start.device.toFloat () != device)
            start.device = {};
    }
    // Kept only where the whole area is drawn in this frame, into a frame the renderer owns.
    if (start.device.isEmpty () || ! renderer.image.getBounds ().contains (start.device)
        || ! renderer.clip->containsRectangle (start.device) || renderer.fill->isTiledImage ())
    {
        // Nothing is noted on this path, so the next paint that can be kept draws and reads its
        // pixels afresh.
        valid = false;
        pass.paint (g, view, frame);
        return;
    }
    // Copied before the pass runs, as the renderer's own fill changes once calls are replayed.
    start.fill = *renderer.fill;
    start.quality = (int) renderer.quality;
    start.format = renderer.image.getFormat ();
    const juce::Image image = renderer.image;

    auto& context = g.getInternalContext ();
    start.font = context.getFont ();
    calls.clear ();
    bool unbalanced = false;
    {
        // Undone below, so the clip and transform changes forwarded while noting do not reach the
        // replay, which applies them itself.
        context.saveState ();
        CallRecorder recorder (context, calls);
        juce::Graphics noted (recorder);
        // The pass runs on every paint, even when its picture is then reused: only the drawing is
        // spared, and anything else it sets is set each time.
        pass.paint (noted, view, frame);
        unbalanced = recorder.unbalanced;
        // One restore for each state the pass left saved, and one for the save above: a depth of 2
        // gives three.
        for (int i = recorder.depth (); i >= 0; --i)
            context.restoreState ();
    }
    // Whatever the pass changes goes into a state g saved when a save waits (as the pass's own
    // first change would have made it); moving the origin by nothing does only that.
    if (! calls.empty ())
        g.setOrigin (juce::Point<int> ());
    if (unbalanced)
    {
        valid = false;
        // The calls reach further down than the states saved here, so they are carried out once,
        // just as they came, with no clip to the area.
        for (const auto& c : calls)
            replay (context, c);
        return;
    }

    // The pixels underneath must match too, because the stored result has them blended in: over a
    // changed background it would bring the old one back. The cheaper tests run first.
    if (valid && start == last && calls == lastCalls && samePixels (image, start.device, before))
    {
        writePixels (image, start.device, after);
        // The copied pixels stand in for the drawing only; what the pass did to the state still
        // has to reach the context.
        replayState (context, calls);
        kept = true;
        return;
    }

    // Read before anything is drawn, as this is what the next paint compares its background with.
    readPixels (image, start.device, before);
    context.saveState ();
    // Drawing outside the area is cut off. The stored pixels cover the area alone, so a reused
    // picture could not bring such drawing back.
    context.clipToRectangle (area);
    for (const auto& c : calls)
        replay (context, c);
    context.restoreState ();
    // The restore dropped the pass's state changes along with the clip, so they are applied once
    // more without the drawing.
    replayState (context, calls);
    readPixels (image, start.device, after);
    // Copied only now, so a paint that reuses its picture copies no images.
    for (auto& c : calls)
        keepImagesOf (c);
    // The old list goes back into calls, where the next paint clears it and can use its storage
    // again.
    std::swap (calls, lastCalls);
    last = start;
    valid = true;
}

} // namespace quirkstave
