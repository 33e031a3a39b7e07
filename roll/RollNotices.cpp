/*
 * Drives the roll's one notice and its toast. The notice lives in roll.rollView.notice: a show
 * call overwrites whatever is there, age() wears its life down call by call, and handleClick() can
 * end it early. The toast is held here with an expiry time and is dropped when currentToast() is
 * read after that time.
 */
#include "roll/RollNotices.h"
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"

namespace quirkstave
{

void RollNotices::show (const juce::String& title, const juce::String& detail, float hold)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    roll.rollView.notice.title = title;
    roll.rollView.notice.detail = detail;
    roll.rollView.notice.visible = true;
    roll.rollView.notice.hasCloseBox = hold > 0.0f;
    roll.rollView.notice.rise = 0.0f;
    // Life above 1 is the hold. With hold 5 it is 1 + 5 * 0.33 = 2.65, so age() needs about 300
    // calls to bring it down to 1; a hold of zero or less starts at 1 and has no close box.
    roll.rollView.notice.life = 1.0f + juce::jmax (hold, 0.0f) * 60.0f * 0.0055f;
    roll.repaint ();
}

void RollNotices::showFixed (const char* title, const char* detail)
{
    roll.rollView.notice.title = title;
    roll.rollView.notice.detail = detail;
    roll.rollView.notice.visible = true;
    roll.rollView.notice.hasCloseBox = false;
    roll.rollView.notice.rise = 0.0f;
    roll.rollView.notice.life = 1.0f;
    roll.repaint ();
}

void RollNotices::showStuckNotes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    showFixed ("Stuck notes detected", "Press ESC to kill all notes");
}

void RollNotices::showPolyphony ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    showFixed ("Max polyphony reached (15 voices)",
               "Some notes may be cut off -- reduce overlapping notes at the playhead");
}

void RollNotices::showOutputDisabled ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    showFixed ("Output is disabled", "Click AUTO or TRIGGER to turn it back on");
}

void RollNotices::showStoppedDaw ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    showFixed ("Stopped your DAW", "Space is set to PLUGIN - press Space again to play Quirkstave");
}

void RollNotices::age ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! roll.rollView.notice.visible)
        return;
    // The rise runs only through the last unit of life: about 182 calls at 0.0055 each, adding 0.4
    // a time, so near 73 in all.
    if (roll.rollView.notice.life <= 1.0f)
        roll.rollView.notice.rise += 0.4f;
    roll.rollView.notice.life -= 0.0055f;
    if (roll.rollView.notice.life <= 0.0f)
    {
        roll.rollView.notice.life = 0.0f;
        roll.rollView.notice.visible = false;
        roll.rollView.notice.hasCloseBox = false;
    }
    roll.repaint ();
}

bool RollNotices::handleClick (juce::Point<float> position)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // An empty rectangle means there is no box to hit, so the click is reported as not handled.
    const auto closeBox = roll.painter.painted.noticeClose;
    if (! roll.rollView.notice.visible || closeBox.isEmpty () || ! closeBox.contains (position))
        return false;
    roll.rollView.notice.visible = false;
    roll.rollView.notice.life = 0.0f;
    roll.rollView.notice.hasCloseBox = false;
    roll.repaint ();
    return true;
}

bool RollNotices::isVisible () const noexcept
{
    return roll.rollView.notice.visible;
}

juce::String RollNotices::title () const
{
    return roll.rollView.notice.title;
}

juce::String RollNotices::detail () const
{
    return roll.rollView.notice.detail;
}

void RollNotices::showToast (const juce::String& text, int milliseconds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    toast = text;
    // The unsigned sum may wrap, which the signed difference in currentToast() allows for. A
    // negative duration counts as 0, and the toast is then gone at the next read.
    toastExpiry = juce::Time::getMillisecondCounter () + (juce::uint32) juce::jmax (0, milliseconds);
    roll.repaint ();
}

juce::String RollNotices::currentToast ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (toast.isEmpty ())
        return {};
    // Wrap-safe: the counter difference read as signed.
    if ((juce::int32) (juce::Time::getMillisecondCounter () - toastExpiry) < 0)
        return toast;
    toast.clear ();
    return {};
}

} // namespace quirkstave
