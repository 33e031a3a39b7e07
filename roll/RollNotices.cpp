#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"

namespace quirkstave
{

void PianoRollEditor::showNotice (const juce::String& title, const juce::String& detail, float hold)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    rollView.notice.title = title;
    rollView.notice.detail = detail;
    rollView.notice.visible = true;
    rollView.notice.hasCloseBox = hold > 0.0f;
    rollView.notice.rise = 0.0f;
    rollView.notice.life = 1.0f + juce::jmax (hold, 0.0f) * 60.0f * 0.0055f;
    repaint ();
}

void PianoRollEditor::setFixedNotice (const char* title, const char* detail)
{
    rollView.notice.title = title;
    rollView.notice.detail = detail;
    rollView.notice.visible = true;
    rollView.notice.hasCloseBox = false;
    rollView.notice.rise = 0.0f;
    rollView.notice.life = 1.0f;
    repaint ();
}

void PianoRollEditor::showStuckNotesNotice ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    setFixedNotice ("Stuck notes detected", "Press ESC to kill all notes");
}

void PianoRollEditor::showPolyphonyNotice ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    setFixedNotice ("Max polyphony reached (15 voices)",
                    "Some notes may be cut off -- reduce overlapping notes at the playhead");
}

void PianoRollEditor::showOutputDisabledNotice ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    setFixedNotice ("Output is disabled", "Click AUTO or TRIGGER to turn it back on");
}

void PianoRollEditor::showStoppedDawNotice ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    setFixedNotice ("Stopped your DAW", "Space is set to PLUGIN - press Space again to play Quirkstave");
}

void PianoRollEditor::ageNotice ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! rollView.notice.visible)
        return;
    if (rollView.notice.life <= 1.0f)
        rollView.notice.rise += 0.4f;
    rollView.notice.life -= 0.0055f;
    if (rollView.notice.life <= 0.0f)
    {
        rollView.notice.life = 0.0f;
        rollView.notice.visible = false;
        rollView.notice.hasCloseBox = false;
    }
    repaint ();
}

bool PianoRollEditor::handleNoticeClick (juce::Point<float> position)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto closeBox = painter.painted.noticeClose;
    if (! rollView.notice.visible || closeBox.isEmpty () || ! closeBox.contains (position))
        return false;
    rollView.notice.visible = false;
    rollView.notice.life = 0.0f;
    rollView.notice.hasCloseBox = false;
    repaint ();
    return true;
}

void PianoRollEditor::showToast (const juce::String& text, int milliseconds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    toastText = text;
    toastExpiry = juce::Time::getMillisecondCounter () + (juce::uint32) juce::jmax (0, milliseconds);
    repaint ();
}

juce::String PianoRollEditor::currentToast ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (toastText.isEmpty ())
        return {};
    // Wrap-safe: the counter difference read as signed.
    if ((juce::int32) (juce::Time::getMillisecondCounter () - toastExpiry) < 0)
        return toastText;
    toastText.clear ();
    return {};
}

} // namespace quirkstave
