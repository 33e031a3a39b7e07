#pragma once

#include "model/KeySpelling.h"
#include "sketch/SketchDocument.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <map>
#include <vector>

namespace quirkstave
{

class AudioLayerSet;

/** The sketch the roll edits beside its notes, as the processor keeps it: its file, song and
    pattern, the records the roll copies into it (naming, rows, extension texts), the solo and drag
    flags, the stored states and the audio scan layers. Each function says its thread. */
class RollSketchHost
{
public:
    virtual ~RollSketchHost () = default;

    /** The file the sketch was last saved to or opened from; empty for a new sketch. Any thread. */
    virtual juce::String sketchFilePath () const { return {}; }
    /** The song's patterns, or null where there is no song. Message thread. */
    virtual Arrangement* songArrangement () noexcept { return nullptr; }
    /** Whether the song plays exactly like the pattern alone (no song to speak of). Message
        thread. */
    virtual bool isArrangementTrivial () { return true; }
    /** The notes an export of the song takes: the flattened song whether or not it plays (the
        pattern's for a trivial arrangement). Message thread. */
    virtual std::vector<NoteData> songExportNotes () { return {}; }
    /** The id of the pattern open in the roll, 0 none. Any thread. */
    virtual int editedPatternId () const noexcept { return 0; }
    /** An extension's stored text in the sketch, empty when it has none. Any thread. */
    virtual juce::String extensionSketchData (const juce::String& /*extensionId*/) { return {}; }
    /** Replaces an extension's stored text in the sketch when, with every other extension's text, it
        keeps the sketch's extension data within totalLimitBytes of UTF-8; false (nothing changed)
        otherwise. The check and the store are one step. Any thread. */
    virtual bool setExtensionSketchData (const juce::String& /*extensionId*/, const juce::String& /*text*/,
                                         std::size_t /*totalLimitBytes*/)
    {
        return false;
    }
    /** The roll's key spelling, copied whole whenever the roll rebuilds it, with the packed key it
        was built from. Message thread. */
    virtual void setNoteNaming (const KeySpelling& spelling, int key) = 0;
    /** The rows' names and colours the sketch keeps. Message thread. */
    virtual void setCustomNoteSettings (const std::map<int, CustomNoteSetting>& settings) = 0;
    /** The name of a mapped parameter, empty when it is not mapped. Message thread. */
    virtual juce::String parameterLaneName (int parameterIndex) const = 0;
    /** The audio scan layers. Message thread. */
    virtual AudioLayerSet& getAudioLayers () noexcept = 0;
    /** Whether a playing layer is heard alone, the instruments silenced. Any thread. */
    virtual bool isLayerAudioOnly () const noexcept { return false; }

    /** How many notes are soloed, as the roll last told it. Any thread. */
    virtual int getSoloCount () const noexcept = 0;
    /** Tells the processor the solo count; resync refreshes the engine's note view too. Any thread. */
    virtual void setSoloCount (int count, bool resync) noexcept = 0;
    /** Set while a gesture moves or resizes notes. Message thread. */
    virtual void setNotesBeingDragged (bool dragging) noexcept = 0;

    /** The host's "State" parameter value, 0..1 (0 without one). Any thread. */
    virtual float stateParameterValue () const noexcept { return 0.0f; }
    /** When a host's State switch lands: 0 at once, 1 at the next bar, 2 at the next loop. Any
        thread. */
    virtual int stateAutoTiming () const noexcept { return 0; }
    virtual void setStateAutoTiming (int) noexcept {}
    /** The next pending State is the roll's, not the host's: it lands at the loop wrap or when the
        transport stops, whatever the timing. Message thread. */
    virtual void aimStateSwitchAtLoop () noexcept {}
    /** Takes the audio thread's report that a pending State has started to play. Any thread. */
    virtual bool takeStateSwitchLanded () noexcept { return false; }
    /** Set while the song arrangement plays in place of the pattern. Any thread. */
    virtual bool isSongPlaying () const noexcept { return false; }
};

} // namespace quirkstave
