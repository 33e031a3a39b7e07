#pragma once

#include <vector>

namespace quirkstave
{

/** The roll's own view calls the performance bench's steps drive: each forwards to the roll.
    Message thread. */
class RollBenchCalls
{
public:
    virtual ~RollBenchCalls () = default;

    /** Repaints the roll below its top bar, and the navigator's popup when it is popped out. */
    virtual void repaintViewArea () = 0;
    virtual void zoomXAt (float x, float factor) = 0;
    virtual void zoomYAt (float y, float factor) = 0;
    /** Pictures of the notes about to be deleted fade out. */
    virtual void spawnDeletePop (const std::vector<int>& noteIds) = 0;
    /** Throws the running delete pops away at once. */
    virtual void clearDeletePops () = 0;
    /** The note under (x, y), -1 for none. */
    virtual int noteAt (float x, float y, bool curveBandOnly, bool includeGhosts) const = 0;
    /** The timeline length the roll should have now. */
    virtual int timelineViewBeats () = 0;
};

} // namespace quirkstave
