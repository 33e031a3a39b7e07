/*
 * Auditions a held pattern through the window's preview callbacks and builds a text report on one
 * pixel of the roll. Releasing the pattern only stamps a time and restarts the tick; the tick then
 * calls back here until the delay has passed, and the pattern, its sound and the pending stamp are
 * dropped together. The window callbacks may be empty, so they are tested before use. The report
 * renders the roll and the components over the point afresh, so building one costs several full
 * paints.
 */
#include "gui/roll/RollAudition.h"

#include "appearance/Theme.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/ThreadContract.h"

#include <typeinfo>

namespace quirkstave
{

// Nothing starts from silence here: without a running preview the method returns, so moving a held
// pattern only changes a sound that is already playing.
void RollAudition::restartAudition ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool playing =
        ctx.calls.windowCallbacks ().onIsPreviewPlaying && ctx.calls.windowCallbacks ().onIsPreviewPlaying ();
    log ("restartAudition: playing=" + juce::String (playing ? 1 : 0)
         + " preview=" + (heldPreview != nullptr ? heldPreview->caption : juce::String ("null"))
         + " beat=" + juce::String (heldPreviewBeat, 2) + " semis=" + juce::String (heldPreviewSemitones));
    if (! playing)
        return;
    // A preview runs but there is no pattern to replay, or no way to start one, so the running
    // preview is stopped instead of left sounding.
    if (heldPreview == nullptr || ! ctx.calls.windowCallbacks ().onStartPreview)
    {
        if (ctx.calls.windowCallbacks ().onStopPreview)
            ctx.calls.windowCallbacks ().onStopPreview ();
        return;
    }
    // Works on a copy, because the shift to the held beat must not add up in the pattern over
    // repeated restarts.
    auto notes = heldPreview->notes;
    for (auto& n : notes)
    {
        n.start += heldPreviewBeat;
        // Clamped to the MIDI note range: note 120 raised by 12 plays as 127, not 132.
        n.nn = juce::jlimit (0, 127, n.nn + heldPreviewSemitones);
        n.id = 0;
    }
    const bool ok =
        ! notes.empty () && ctx.calls.windowCallbacks ().onStartPreview (notes, heldPreviewBeat, heldPreview->length);
    log ("restartAudition: notes=" + juce::String ((int) notes.size ()) + " ok=" + juce::String (ok ? 1 : 0));
    // An empty pattern or a refused start must not leave the earlier preview playing at the old
    // beat or pitch.
    if (! ok && ctx.calls.windowCallbacks ().onStopPreview)
        ctx.calls.windowCallbacks ().onStopPreview ();
}

bool RollAudition::heldAuditionPlaying () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The roll's preview also plays the tool dialogs' Hear: only a held pattern makes it this one.
    return heldPreview != nullptr && ctx.calls.windowCallbacks ().onIsPreviewPlaying
           && ctx.calls.windowCallbacks ().onIsPreviewPlaying ();
}

void RollAudition::stopHeldAudition ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (ctx.calls.windowCallbacks ().onStopPreview)
        ctx.calls.windowCallbacks ().onStopPreview ();
}

void RollAudition::releaseHeldPreview ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (heldPreview == nullptr)
        return;
    rememberedPreviewCaption = heldPreviewCaption;
    // Zero means that no clearing is pending, so the stamp is kept at 1 microsecond or more even
    // if the clock reads 0.
    heldReleaseTime = juce::jmax (1.0e-3, tick.clockMs ());
    tick.restart ();
}

void RollAudition::clearHeldPreviewAfterNull ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Released at 1000 ms, ticks up to 1449 ms return here and the first one at 1450 ms or later
    // goes on to clear.
    if (heldReleaseTime <= 0.0 || tick.clockMs () - heldReleaseTime < 450.0)
        return;
    // Resetting the stamp first makes the clearing run once per release; later ticks leave at the
    // test above.
    heldReleaseTime = 0.0;
    log ("clear: held null landed - stopping / clearing the ghost");
    if (ctx.calls.windowCallbacks ().onIsPreviewPlaying && ctx.calls.windowCallbacks ().onIsPreviewPlaying ()
        && ctx.calls.windowCallbacks ().onStopPreview)
        ctx.calls.windowCallbacks ().onStopPreview ();
    heldPreview.reset ();
    // Puts back the caption saved at the release, so the text outlives the pattern.
    if (rememberedPreviewCaption.isNotEmpty ())
        heldPreviewCaption = rememberedPreviewCaption;
    ctx.surface.repaint ();
}

//============================================================================== paint probe
namespace
{
juce::String hex (juce::Colour c)
{
    return juce::String::toHexString ((int) c.getARGB ()).paddedLeft ('0', 8).toUpperCase ();
}

juce::String yesNo (bool b)
{
    return b ? "yes" : "no";
}

juce::String rect (juce::Rectangle<int> r)
{
    return r.toString ();
}

// Renders the whole component with its children into an unclipped image at scale 1, so that local
// coordinates are pixel coordinates. Gives "-" when there is no area, no image or the point lies
// outside.
juce::String pixelOf (juce::Component& c, juce::Point<int> local)
{
    if (c.getWidth () <= 0 || c.getHeight () <= 0)
        return "-";
    const auto image = c.createComponentSnapshot (c.getLocalBounds (), false, 1.0f);
    if (! image.isValid () || ! image.getBounds ().contains (local))
        return "-";
    return hex (image.getPixelAt (local.x, local.y));
}

// Walks the children in index order, which is JUCE's back-to-front order, and goes down into each
// one that contains the point. A hidden child, or one whose bounds miss the point, is skipped with
// its whole subtree.
void listComponentsAtPoint (juce::Component& top, juce::Component& parent, juce::Point<int> p, int depth,
                            const juce::Component* rollItself, juce::String& out)
{
    const int n = parent.getNumChildComponents ();
    for (int i = 0; i < n; ++i)
    {
        auto* child = parent.getChildComponent (i);
        if (child == nullptr || ! child->isVisible ())
            continue;
        // Bounds are converted to the top component's coordinates, since p stays in those
        // coordinates at every depth.
        const auto bounds = top.getLocalArea (child->getParentComponent (), child->getBounds ());
        if (! bounds.contains (p))
            continue;
        bool clicksSelf = false, clicksChildren = false;
        child->getInterceptsMouseClicks (clicksSelf, clicksChildren);
        out << juce::String::repeatedString (" ", 4 + 2 * depth) << i << "/" << n << "  " << typeid (*child).name ();
        if (child->getName ().isNotEmpty ())
            out << " \"" << child->getName () << "\"";
        // The roll's own pixel is not sampled here, because the first section of the report
        // already covers it.
        out << "  bounds " << rect (bounds) << "  opaque " << (child->isOpaque () ? "Y" : "n") << "  alpha "
            << juce::String (child->getAlpha (), 2) << "  clickThrough " << (clicksSelf ? "n" : "Y") << "  pixel "
            << (child == rollItself ? juce::String ("(the roll - see [1])")
                                    : pixelOf (*child, child->getLocalPoint (&top, p)))
            << "\n";
        listComponentsAtPoint (top, *child, p, depth + 1, rollItself, out);
    }
}
} // namespace

juce::String RollAudition::buildPaintProbeReport (juce::Point<int> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& geometry = ctx.view.geometry;
    juce::String out;
    out << "Quirkstave paint probe  " << juce::Time::getCurrentTime ().toString (true, true) << "\n";
    out << "roll point " << p.x << ", " << p.y << "   roll size " << ctx.surface.getWidth () << "x"
        << ctx.surface.getHeight () << "   headerHeight " << geometry.headerHeight << "   grid "
        << rect (geometry.noteArea ().toNearestInt ()) << "   velocityPanelOpen "
        << yesNo (geometry.expressionPanelOpen) << "\n";
    out << "PianoColors::background() = " << hex (Theme::get ().background ()) << "   theme index "
        << Theme::get ().skinIndex () << "   quickBarCollapsed " << yesNo (ctx.calls.viewSettings ().quickBarCollapsed)
        << "\n\n";

    // The roll's own paint, stage by stage, into an image of its size.
    const auto lines = viewCalls.runPaintProbe (p.x, p.y);
    for (int i = 0; i < lines.size (); ++i)
        out << (i == 0 ? juce::String () : juce::String ("    ")) << lines[i] << "\n";
    // A size of at least 1 x 1 keeps the image valid for a roll without area. It starts out
    // transparent, so a pixel the roll never paints reads 00000000, the same text as for a point
    // outside.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, ctx.surface.getWidth ()),
                       juce::jmax (1, ctx.surface.getHeight ()), true, juce::SoftwareImageType ());
    {
        juce::Graphics g (image);
        ctx.surface.paint (g);
    }
    const auto finalPixel =
        image.getBounds ().contains (p) ? hex (image.getPixelAt (p.x, p.y)) : juce::String ("00000000");
    out << "    roll final: " << finalPixel << "\n\n";

    // From here on the point is needed in top-level coordinates, for the listing, the hit test and
    // the composite alike.
    auto* top = ctx.surface.getTopLevelComponent ();
    const auto q = top->getLocalPoint (&ctx.surface, p);
    out << "[2] components whose bounds contain the point (top-level coords " << q.x << ", " << q.y
        << "; listed in paint order, LATER WINS; pixel = that component's own snapshot)\n";
    listComponentsAtPoint (*top, *top, q, 0, &ctx.surface, out);
    if (auto* hit = top->getComponentAt (q))
        out << "    getComponentAt -> " << typeid (*hit).name () << "\n";
    out << "\n";
    // This snapshot includes everything painted over the roll, so a pixel that differs from the
    // roll's final one points to another component.
    const auto whole = top->getWidth () > 0 && top->getHeight () > 0
                           ? top->createComponentSnapshot (top->getLocalBounds (), false, 1.0f)
                           : juce::Image ();
    out << "[3] full editor composite pixel: "
        << (whole.isValid () && whole.getBounds ().contains (q) ? hex (whole.getPixelAt (q.x, q.y))
                                                                : juce::String ("(no snapshot)"))
        << "\n";
    return out;
}

} // namespace quirkstave
