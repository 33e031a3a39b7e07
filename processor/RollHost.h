#pragma once

#include "processor/RollInputHost.h"
#include "processor/RollLinkHost.h"
#include "processor/RollSketchHost.h"
#include "processor/RollSoundHost.h"
#include "processor/RollTransportHost.h"
#include "processor/RollTriggerHost.h"

namespace quirkstave
{

/** What the piano roll asks of the processor it edits for, and all it may ask: the roll includes
    these headers, never the processor's. It joins the roles so the processor (and the tests' fake)
    implement one class and the roll is handed one pointer; a part of the roll that needs one role
    holds only that role. Each function says the thread it may be called on. */
class RollHost : public RollTransportHost,
                 public RollSoundHost,
                 public RollInputHost,
                 public RollTriggerHost,
                 public RollSketchHost,
                 public RollLinkHost
{
public:
    ~RollHost () override = default;
};

} // namespace quirkstave
