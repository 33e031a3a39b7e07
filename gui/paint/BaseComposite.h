#pragma once

#include "gui/paint/HeldFrame.h"
#include "gui/paint/LayerBlend.h"

#include <cstdint>
#include <vector>

namespace quirkstave
{

/** The frame's rows under the notes as the held background, grid, marks and left edge shadow,
    then the notes layer's blend, leave them: kept from a frame, they are copied back into a later
    frame made of the same things at the same place instead of being written and blended again.
    Only rows the held background covers whole with an opaque colour are kept, so what the frame
    held before cannot show through. prepare: message thread; writeRows: any thread during the
    blend's run, one writer per row. */
class BaseComposite
{
public:
    /** How often what the rows are made of was drawn: the notes layer (drawn or moved), the
        grid's picture and the left edge shadow's picture. */
    struct Versions
    {
        std::uint64_t layer = 0, grid = 0, shadow = 0;
    };

    /** Before the blend's rows are handed out: notes what held and blend are made of, and
        whether the rows kept earlier are theirs (then they are copied), or the frame before was
        made of the same (then this frame's are kept). off: neither (the probe looks at each
        stage). Message thread; allocates when it starts to keep. */
    void prepare (const HeldFrame& held, const LayerBlend& blend, Versions versions, bool off);
    /** Writes frame rows top..bottom (inside the blend's) as held.writeRows, then blend.blendRows,
        would, from the kept rows when prepare chose so; held and blend as prepared. Any thread
        during the run, one writer per row. */
    void writeRows (const HeldFrame& held, const LayerBlend& blend, int top, int bottom) const noexcept;
    /** A frame begins: until prepare, nothing is copied or kept. Message thread. */
    void startFrame () noexcept { mode = Mode::none; }
    /** Whether this frame's prepare chose to copy the kept rows (for tests). */
    bool copies () const noexcept { return mode == Mode::copy; }

private:
    enum class Mode : std::uint8_t
    {
        none,
        copy,
        keep
    } mode = Mode::none;
    std::vector<std::uint32_t> words, lastWords, keptWords; // what a frame's rows were made of
    // The kept rows: the background's columns of the blend's rows.
    std::vector<std::uint8_t> pixels;
    int keptTop = 0, keptLeft = 0, keptRowBytes = 0, pixelStride = 0;

    template <typename Write>
    void forEachRowRange (const HeldFrame& held, int top, int bottom, Write&& write) const noexcept;
    void copyRows (const HeldFrame& held, int top, int bottom, bool intoFrame) const noexcept;
};

} // namespace quirkstave
