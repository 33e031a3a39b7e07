#pragma once

#include "model/CurvePoints.h"
#include "model/NoteData.h"
#include "tools/generators/Arpeggio.h"
#include "tools/generators/Ramp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

    /** Clears every callback to the owner, this class's and a subclass's own, so that what the
        window still has pending (a slider's posted change, a timer) reaches the window alone. The
        owner calls it when it lets the window go before deleting it. */
    virtual void detachFromOwner ();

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

protected:
    /** Empties a callback but keeps what it holds until the window goes: the callback may be the
        one running now, closing the window from inside itself. */
    template <typename Signature>
    void retire (std::function<Signature>& callback)
    {
        if (callback)
            retired.push_back (std::make_shared<std::function<Signature>> (std::move (callback)));
        callback = nullptr;
    }

private:
    std::vector<std::shared_ptr<void>> retired;
    juce::String label;
    int historyRequests = 0;
};

} // namespace quirkstave
