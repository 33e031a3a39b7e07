#pragma once

#include "model/CurvePoints.h"
#include "model/NoteData.h"
#include "tools/generators/Arpeggio.h"
#include "tools/generators/Ramp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace quirkstave
{

/** A tool window of the roll. It never edits the model: the roll hands it callbacks for preview,
    apply and cancel, writes each preview itself and closes the window after the callback has
    returned. Message thread. */
class ToolDialog : public juce::Component
{
public:
    explicit ToolDialog (const juce::String& labelInNotices);

    /** The name notices give the window ("Ramp", "Chop", ...). */
    const juce::String& getLabel () const noexcept { return label; }

    /** One step of the window's own settings history (redo: from the redo stack); true when a
        step was taken. The roll sends Undo and Redo here first while the window is open. */
    virtual bool stepHistory (bool redo);

    /** How many history steps the roll asked for; an empty history swallows them too. */
    int getHistoryRequests () const noexcept { return historyRequests; }

    std::function<void ()> onPreview, onApply, onCancel;

    /** Runs a callback when set. */
    void preview ()
    {
        if (onPreview)
            onPreview ();
    }
    void apply ()
    {
        if (onApply)
            onApply ();
    }
    void cancel ()
    {
        if (onCancel)
            onCancel ();
    }

    void paint (juce::Graphics&) override;

private:
    juce::String label;
    int historyRequests = 0;
};

} // namespace quirkstave
