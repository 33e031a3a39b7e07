#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/events.h>
#include <clap/ext/params.h>

#include <atomic>
#include <memory>
#include <vector>

namespace quirkstave::clap
{
/** The processor's parameters as CLAP parameters.

    Ids are a hash of each parameter's JUCE id, so they stay the same when parameters are added
    or reordered. Values are the normalised 0..1 values JUCE keeps.

    Changes the plug-in makes itself (its editor, a mapped control, the processor) are noted per
    parameter in atomics by a JUCE listener on whatever thread made them, and leave as CLAP
    parameter events at the next process() or flush(); a change the host made is not echoed back.
    */
class ParameterTable final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterTable (juce::AudioProcessor& processor); // main thread
    ~ParameterTable () override;

    // main thread
    uint32_t count () const noexcept { return (uint32_t) entries.size (); }
    bool info (uint32_t index, clap_param_info_t& out) const;
    bool valueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double& value) const;

    // any thread
    bool value (clap_id id, double& out) const;
    /** True while changes of the plug-in's own wait to be sent. */
    bool hasPendingOutput () const noexcept { return pending.load (std::memory_order_acquire); }

    // audio thread while active, main thread otherwise (never both: CLAP's flush rule)
    /** A host parameter event: sets the value and tells JUCE's listeners. False for an unknown id. */
    bool applyHostValue (const clap_event_param_value_t& e);
    /** Sends the plug-in's own changes as gesture and value events at time 0. */
    void writePending (const clap_output_events_t* out);

    /** The CLAP id of a JUCE parameter id, as the table computes it. Any thread. */
    static clap_id idFor (const juce::String& juceId) noexcept;

private:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        clap_id id = CLAP_INVALID_ID;
        juce::String name;
        std::atomic<bool> changed{false};
        std::atomic<int> gestureStarts{0}, gestureEnds{0};
    };

    const Entry* find (clap_id id) const noexcept;
    Entry* find (clap_id id) noexcept
    {
        return const_cast<Entry*> (static_cast<const ParameterTable&> (*this).find (id));
    }

    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int index, bool starting) override;

    std::vector<std::unique_ptr<Entry>> entries;  // in the processor's order
    std::vector<std::pair<clap_id, size_t>> byId; // sorted by id
    std::atomic<bool> pending{false};
};
} // namespace quirkstave::clap
