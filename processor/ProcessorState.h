#pragma once

#include "sketch/NotesDocument.h"
#include "sketch/SketchDocument.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace quirkstave
{

class QuirkstaveAudioProcessor;
struct RestoreSteps;

std::unique_ptr<juce::XmlElement> writeVoiceRoutes (QuirkstaveAudioProcessor&);
void readVoiceRoutes (QuirkstaveAudioProcessor&, const juce::XmlElement&);

/** The sketch record codec: the processor's live state as a sketch document and back. The
    document's form is sketch/'s; this only gathers and applies. */
class ProcessorState
{
public:
    /** A notes hash a save computes while it writes the rest: capture leaves a placeholder of the
        hash's length in the document, and finishNotesHash writes the hash over it. */
    struct DeferredNotesHash
    {
        bool pending = false;
        bool fromDocument = true; // the document's own notes; else boundNotes
        std::vector<quirkstave::NoteData> boundNotes;
        quirkstave::NotesDocumentHeader header;
        std::uint64_t version = 0;
        int patternId = 0;
    };

    /** The whole live state as a document record, with the notes hash left to the caller when it
        is not cached. Any thread (hosts save on their own): every part is copied under its own
        short lock. May give the processor a sketch id. */
    static quirkstave::SketchDocument capture (QuirkstaveAudioProcessor&, DeferredNotesHash& deferred);

    /** The hash deferred: pure, any thread (the save runs it on a helper). */
    static juce::String computeNotesHash (const quirkstave::SketchDocument&, const DeferredNotesHash&);

    /** Writes the hash over the placeholder in a written container and caches it. False when no
        placeholder is found. The capturing thread. */
    static bool finishNotesHash (QuirkstaveAudioProcessor&, const DeferredNotesHash&, const juce::String& hash,
                                 juce::MemoryBlock& container);

    /** Applies a parsed root in the load order; lists hold the notes lists the tree holds empty
        (readSketchContainer). Any thread; steps that only the message thread may run are posted
        there. False, with nothing changed, for a document it refuses. notesLeftOut, when given, is
        set to the notes the load could not take, or -1 for a document without notes. */
    static bool load (QuirkstaveAudioProcessor&, juce::XmlElement& root,
                      const quirkstave::NoteListSource* lists = nullptr, int* notesLeftOut = nullptr);

    /** After a restore that took a host's state: keeps its bytes when the load could not take all
        of its notes (notesLeftOut > 0), and forgets the kept bytes of an earlier one otherwise. The
        restoring thread. */
    static void keepHostStateIfCut (QuirkstaveAudioProcessor&, const void* data, int sizeInBytes, int notesLeftOut);

    /** Copies the kept bytes of a cut host state while the sketch is as its restore left it, and
        forgets them once it was edited. False when there are none to give. Any thread but the
        audio thread. */
    static bool copyKeptHostState (QuirkstaveAudioProcessor&, juce::MemoryBlock& destData);

    /** The sketch's settings, view and look as a capture takes them; steps: a host thread's
        restore that the message thread has yet to apply, or null. Any thread. */
    static void captureSettings (QuirkstaveAudioProcessor&, quirkstave::SketchDocument&,
                                 const std::shared_ptr<const RestoreSteps>& steps);

    /** The trigger modulation routes and cues. Any thread. */
    static void captureTriggers (QuirkstaveAudioProcessor&, quirkstave::SketchDocument&);

    /** A hash of the saved state's settings, instruments, triggers and voice routes: everything
        saved but the notes and their lanes and patterns, the hosted plug-ins and the extension
        data. Cheap enough to take a few times a second. Message thread. */
    static std::int64_t settingsFingerprint (QuirkstaveAudioProcessor&);

    /** The instruments' records. Kept small and apart: the real instruments replace them. */
    static void captureInstruments (QuirkstaveAudioProcessor&, quirkstave::SketchDocument&);
    static void loadInstruments (QuirkstaveAudioProcessor&, const quirkstave::SketchDocument&,
                                 const juce::XmlElement& root);

    /** The main sequence's notes and States in one batch: the audio thread sees one publication.
        The notes are moved into the sequence. Message thread or the loading thread. */
    static void loadNotes (QuirkstaveAudioProcessor&, std::vector<quirkstave::NoteData>&& notes,
                           const quirkstave::StoredStates* states);

private:
    static void captureInfo (QuirkstaveAudioProcessor&, quirkstave::SketchDocument&, DeferredNotesHash* deferred);
    static quirkstave::SketchDocument capture (QuirkstaveAudioProcessor&, DeferredNotesHash* deferred);
    /** A change of tempo or meter alone does not make a new hash: only the notes decide. */
    static quirkstave::NotesDocumentHeader notesHashHeader (QuirkstaveAudioProcessor&, const juce::String& patternName);
};

} // namespace quirkstave
