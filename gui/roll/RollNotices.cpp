/*
 * Runs the roll's centred notice card and its timed status-line toast. The card's state sits in
 * ctx.view.notice: the show calls fill it in whole, age counts its life down tick by tick, and
 * handleClick can end it early through the close box rectangle kept in ctx.painted. The toast is
 * separate, a text with an expiry time that is emptied when it is asked for after that time.
 */
#include "gui/roll/RollNotices.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollView.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/ThreadContract.h"

namespace quirkstave
{

void RollNotices::show (const juce::String& title, const juce::String& detail, float hold)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ctx.view.notice.title = title;
    ctx.view.notice.detail = detail;
    ctx.view.notice.visible = true;
    ctx.view.notice.hasCloseBox = hold > 0.0f;
    ctx.view.notice.rise = 0.0f;
    // Life above 1 is the hold, at 0.0055 a tick. A hold of 2 gives 1 + 2 x 60 x 0.0055 = 1.66, so
    // about 120 ticks pass before life reaches 1, and about 182 more take it to 0. A negative hold
    // counts as 0.
    ctx.view.notice.life = 1.0f + juce::jmax (hold, 0.0f) * 60.0f * 0.0055f;
    ctx.surface.repaint ();
}

void RollNotices::showFixed (const char* title, const char* detail)
{
    ctx.view.notice.title = title;
    ctx.view.notice.detail = detail;
    ctx.view.notice.visible = true;
    ctx.view.notice.hasCloseBox = false;
    ctx.view.notice.rise = 0.0f;
    ctx.view.notice.life = 1.0f;
    ctx.surface.repaint ();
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
    if (! ctx.view.notice.visible)
        return;
    // Tested before this tick's share is taken off: the card stands still through its hold and
    // rises during the last stretch.
    if (ctx.view.notice.life <= 1.0f)
        ctx.view.notice.rise += 0.4f;
    ctx.view.notice.life -= 0.0055f;
    if (ctx.view.notice.life <= 0.0f)
    {
        ctx.view.notice.life = 0.0f;
        ctx.view.notice.visible = false;
        ctx.view.notice.hasCloseBox = false;
        ctx.painted.noticeClose = {};
    }
    ctx.surface.repaint ();
}

bool RollNotices::handleClick (juce::Point<float> position)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto closeBox = ctx.painted.noticeClose;
    // An empty rectangle means no close box is on the screen, so the click passes on to whatever
    // lies below.
    if (! ctx.view.notice.visible || closeBox.isEmpty () || ! closeBox.contains (position))
        return false;
    ctx.view.notice.visible = false;
    ctx.view.notice.life = 0.0f;
    ctx.view.notice.hasCloseBox = false;
    ctx.surface.repaint ();
    return true;
}

bool RollNotices::isVisible () const noexcept
{
    return ctx.view.notice.visible;
}

juce::String RollNotices::title () const
{
    return ctx.view.notice.title;
}

juce::String RollNotices::detail () const
{
    return ctx.view.notice.detail;
}

void RollNotices::showToast (const juce::String& text, int milliseconds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    toast = text;
    toastExpiry = juce::Time::getMillisecondCounter () + (juce::uint32) juce::jmax (0, milliseconds);
    ctx.surface.repaint ();
}

juce::String RollNotices::currentToast () const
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
