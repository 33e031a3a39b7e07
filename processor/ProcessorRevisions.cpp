#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

bool QuirkstaveAudioProcessor::beginRevision (const juce::String& kind)
{
    getSketchId (); // the first save of a new sketch gives it its id
    return revisions.begin (kind);
}

void QuirkstaveAudioProcessor::commitRevision (bool saved)
{
    revisions.commit (saved, mainSequence.getVersion ());
}

} // namespace quirkstave
