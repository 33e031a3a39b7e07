#pragma once

#include "processor/EditorViewState.h"

#include <map>

namespace quirkstave
{

struct CustomNoteSetting;

/** What a script's result asks of the roll beyond its narrow context: the open pattern's start,
    the key, the red range, the loop, the meter and the rows' names and colours. Each forwards to
    the roll. Message thread. */
class ScriptResultCalls
{
public:
    virtual ~ScriptResultCalls () = default;

    /** Where the open pattern starts, in transport beats. */
    virtual double timeOffset () const noexcept = 0;
    /** The key and scale, applied as a user's choice would be. */
    virtual void setScale (const EditorViewState::Scale& scale) = 0;
    /** The ruler's red range, in transport beats (exists false: none). */
    virtual void setRedRange (bool exists, double start, double end) = 0;
    /** The loop markers set and switched as the loop menu would; false when refused. */
    virtual bool applyLoopRequest (bool hasOnOff, bool on, double start, double end) = 0;
    /** The meter asked for by the roll rather than the host; false when refused. */
    virtual bool requestMeter (int numerator, int denominator) = 0;
    /** The rows' own names and colours, by pitch. */
    virtual std::map<int, CustomNoteSetting>& rowSettings () = 0;
};

} // namespace quirkstave
