#pragma once

#include <set>
#include <utility>

namespace quirkstave
{

/** The roll's Tuning Snap retunes that the edit commands call after notes or points moved: each
    forwards to the roll's tuning. Message thread. */
class RollTuningCalls
{
public:
    virtual ~RollTuningCalls () = default;

    /** With Tuning Snap on: the notes land on the loaded tuning, then the notes sounding with them. */
    virtual void retuneNoteSet (const std::set<int>& ids) = 0;
    /** With a tuning whose root follows the bass: the flat notes overlapping from..to (but those
        left out) land on their new bass's tuning. */
    virtual void retuneNotesInSpan (double from, double to, const std::set<int>& leaveOut) = 0;
    /** With Tuning Snap on: just these (note id, point index) points land on the loaded tuning. */
    virtual void retunePitchPoints (const std::set<std::pair<int, int>>& points) = 0;
};

} // namespace quirkstave
