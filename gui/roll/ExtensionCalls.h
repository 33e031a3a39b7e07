#pragma once

#include "processor/EditorViewState.h"

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** The roll's entry points the extensions call, so that the roll's own forwards stay the one way
    in: the Extensions button's mark, loading and running, the library, a review, a shortcut's
    capture, the online index's refresh, the pattern's start and shown playhead, the selection, the
    key and the pitch grid. Each forwards to the roll. Message thread. */
class ExtensionCalls
{
public:
    virtual ~ExtensionCalls () = default;

    /** The Extensions button shows, marked as checked, and the roll repaints. */
    virtual void markExtensionsChanged () = 0;
    /** Scans the extension folders once (again when forced). */
    virtual void reloadExtensions (bool force) = 0;
    virtual void runExtensionEntry (int extension, int entry) = 0;
    virtual void openExtensionsLibrary () = 0;
    /** The review of the folder waiting at that place of the review list. */
    virtual void startExtensionReview (int reviewIndex, bool openAfterTurnOn) = 0;
    /** The key capture for an entry's shortcut. */
    virtual void captureToolShortcut (const juce::String& extensionId, const juce::String& entryId,
                                      const juce::String& title) = 0;
    /** Fetches the online index when it is due (or forced). */
    virtual void refreshExtensionIndexIfDue (bool force) = 0;
    /** Where the open pattern starts, in transport beats. */
    virtual double timeOffset () const noexcept = 0;
    /** The playhead's beat as the roll shows it. */
    virtual double displayedPlayheadBeat () const noexcept = 0;
    virtual bool isNoteSelected (int id) const = 0;
    /** The key and scale, applied as a user's choice would be. */
    virtual void setScale (const EditorViewState::Scale& scale) = 0;
    /** The pitch grid divides the octave other than in twelve, and in how many steps. */
    virtual bool isEdoGrid () const noexcept = 0;
    virtual int snapEdoDivisions () const noexcept = 0;
};

} // namespace quirkstave
