#pragma once

#include "sketch/SketchDocument.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace quirkstave
{

class QuirkstaveAudioProcessor;

std::unique_ptr<juce::XmlElement> writeVoiceRoutes (QuirkstaveAudioProcessor&);
void readVoiceRoutes (QuirkstaveAudioProcessor&, const juce::XmlElement&);

/** The sketch record codec: the processor's live state as a sketch document and back. The
    document's form is sketch/'s; this only gathers and applies. */
class ProcessorState
{
public:
    /** The whole live state as a document record. Any thread (hosts save on their own): every
        part is copied under its own short lock. May give the processor a sketch id and refresh
        the notes hash. */
    static quirkstave::SketchDocument capture (QuirkstaveAudioProcessor&);

    /** Applies a parsed root in the load order; lists hold the notes lists the tree holds empty
        (readSketchContainer). Any thread; steps that only the message thread may run are posted
        there. */
    static void load (QuirkstaveAudioProcessor&, juce::XmlElement& root,
                      const quirkstave::NoteListSource* lists = nullptr);

    /** The instruments' records. Kept small and apart: the real instruments replace them. */
    static void captureInstruments (QuirkstaveAudioProcessor&, quirkstave::SketchDocument&);
    static void loadInstruments (QuirkstaveAudioProcessor&, const quirkstave::SketchDocument&, const juce::XmlElement& root);

    /** The main sequence's notes and States in one batch: the audio thread sees one publication.
        The notes are moved into the sequence. Message thread or the loading thread. */
    static void loadNotes (QuirkstaveAudioProcessor&, std::vector<quirkstave::NoteData>&& notes,
                           const quirkstave::StoredStates* states);

private:
    static void captureInfo (QuirkstaveAudioProcessor&, quirkstave::SketchDocument&);
    static juce::String notesHash (QuirkstaveAudioProcessor&, const quirkstave::NoteSequence& counted,
                                   const std::vector<quirkstave::NoteData>& notes, int patternId,
                                   const juce::String& patternName);
};

} // namespace quirkstave
