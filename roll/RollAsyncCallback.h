#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class PianoRollEditor;

/** Work the roll puts off to a later turn of the message loop: the message holds only a weak
    reference to the roll, so it does nothing once the roll is gone, and what it closes is never
    deleted inside its own callback. Message thread. */
class RollAsyncCallback : public juce::CallbackMessage
{
public:
    enum class Kind
    {
        openNoteMenu,      // the note menu a held press asked for
        repaint,           // the whole roll
        closeNoteSettings, // the row's note settings card, then a repaint
    };

    /** Posts one message of the kind for the roll. */
    static void post (PianoRollEditor& roll, Kind kind);

    void messageCallback () override;

private:
    RollAsyncCallback (PianoRollEditor& roll, Kind kind);

    juce::Component::SafePointer<PianoRollEditor> roll;
    Kind kind;
};

} // namespace quirkstave
