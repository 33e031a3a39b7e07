/*
 * Translates between CLAP's parameter calls and JUCE's parameter objects. The constructor builds
 * the entries and a sorted id index once, and neither changes size afterwards, so lookups need no
 * lock. Host values go straight into the JUCE parameter, while the plug-in's own changes only set
 * atomic marks, which writePending later collects and turns into events. The pending flag spares
 * it the walk over the entries when nothing is marked.
 */
#include "plugin/clap/ClapParameters.h"

#include <algorithm>
#include <cstring>

namespace quirkstave::clap
{
namespace
{
// Set while a host value is being applied, so that the listener does not send it back.
thread_local bool applyingHostValue = false;

void copyText (const juce::String& text, char* dest, size_t size) noexcept
{
    // With a size of 0, size - 1 would wrap round and the terminator would land far outside dest.
    if (size == 0)
        return;
    text.copyToUTF8 (dest, size);
    dest[size - 1] = 0;
}
} // namespace

clap_id ParameterTable::idFor (const juce::String& juceId) noexcept
{
    // FNV-1a over the UTF-8 bytes; never the invalid id.
    uint32_t h = 2166136261u;
    // The cast keeps bytes above 127 from being sign-extended, which would make ids depend on the
    // platform's char. The product wraps modulo 2^32 by design.
    for (auto p = juceId.toRawUTF8 (); *p != 0; ++p)
        h = (h ^ (uint8_t) *p) * 16777619u;
    return h == CLAP_INVALID_ID ? h - 1 : h;
}

ParameterTable::ParameterTable (juce::AudioProcessor& processor)
{
    const auto& params = processor.getParameters ();
    for (int i = 0; i < params.size (); ++i)
    {
        auto e = std::make_unique<Entry> ();
        e->parameter = params[i];
        // A parameter without a JUCE id is hashed by its position, so the fourth one hashes the
        // text "3" and its id does change if it moves.
        const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (params[i]);
        e->id = idFor (withId != nullptr ? withId->getParameterID () : juce::String (i));
        e->name = params[i]->getName (CLAP_NAME_SIZE - 1);
        byId.emplace_back (e->id, entries.size ());
        // The order matches the processor's, because the listener callbacks use JUCE's parameter
        // index to pick an entry.
        entries.push_back (std::move (e));
        params[i]->addListener (this);
    }
    std::sort (byId.begin (), byId.end ());
    // Two JUCE ids hashing alike would make one parameter unreachable.
    jassert (std::adjacent_find (byId.begin (), byId.end (), [] (auto& a, auto& b) { return a.first == b.first; })
             == byId.end ());
}

ParameterTable::~ParameterTable ()
{
    // The parameters must still exist here, so the table has to go before its processor.
    for (auto& e : entries)
        e->parameter->removeListener (this);
}

const ParameterTable::Entry* ParameterTable::find (clap_id id) const noexcept
{
    // Pairs compare by id first, and index 0 is the smallest, so the search lands on the first
    // pair with this id, or on the next larger id, which the test below rejects.
    const auto it = std::lower_bound (byId.begin (), byId.end (), std::make_pair (id, (size_t) 0));
    return it != byId.end () && it->first == id ? entries[it->second].get () : nullptr;
}

bool ParameterTable::info (uint32_t index, clap_param_info_t& out) const
{
    if (index >= entries.size ())
        return false;
    const auto& e = *entries[index];
    std::memset (&out, 0, sizeof (out));
    out.id = e.id;
    out.flags = CLAP_PARAM_IS_AUTOMATABLE;
    if (e.parameter->isDiscrete () || e.parameter->isBoolean ())
        out.flags |= CLAP_PARAM_IS_STEPPED;
    // Assigns rather than adds: a parameter that is not automatable loses the automatable and
    // stepped flags set above.
    if (! e.parameter->isAutomatable ())
        out.flags = CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY;
    out.cookie = e.parameter;
    copyText (e.name, out.name, sizeof (out.name));
    out.min_value = 0.0;
    out.max_value = 1.0;
    out.default_value = e.parameter->getDefaultValue ();
    return true;
}

bool ParameterTable::value (clap_id id, double& out) const
{
    const auto* e = find (id);
    if (e == nullptr)
        return false;
    out = e->parameter->getValue ();
    return true;
}

bool ParameterTable::valueToText (clap_id id, double value, char* display, uint32_t size) const
{
    const auto* e = find (id);
    if (e == nullptr || display == nullptr || ! std::isfinite (value))
        return false;
    // Values outside the range are clamped, so 1.2 shows the text for 1. A label follows after a
    // space, as in "440 Hz".
    auto text = e->parameter->getText ((float) juce::jlimit (0.0, 1.0, value), (int) size);
    const auto label = e->parameter->getLabel ();
    if (label.isNotEmpty ())
        text << " " << label;
    copyText (text, display, size);
    return true;
}

bool ParameterTable::textToValue (clap_id id, const char* display, double& value) const
{
    const auto* e = find (id);
    if (e == nullptr || display == nullptr)
        return false;
    // "nan" reads as a number; no value of ours is one.
    const float read = e->parameter->getValueForText (juce::String::fromUTF8 (display));
    if (! std::isfinite (read))
        return false;
    value = juce::jlimit (0.0f, 1.0f, read);
    return true;
}

// Also answers false for NaN and infinity, leaving the parameter as it was.
bool ParameterTable::applyHostValue (const clap_event_param_value_t& ev)
{
    auto* e = find (ev.param_id);
    if (e == nullptr || ! std::isfinite (ev.value))
        return false;
    const auto v = (float) juce::jlimit (0.0, 1.0, ev.value);
    // JUCE calls the listeners on this thread before the send returns, so the flag covers exactly
    // this change. Being thread-local, it does not hide a change another thread makes meanwhile.
    applyingHostValue = true;
    e->parameter->setValue (v);
    e->parameter->sendValueChangedMessageToListeners (v);
    applyingHostValue = false;
    return true;
}

void ParameterTable::parameterValueChanged (int index, float)
{
    if (applyingHostValue || index < 0 || index >= (int) entries.size ())
        return;
    // The entry's mark comes before the shared flag, so a writer that sees pending also finds the
    // mark. No value is stored: several changes before the next send leave as one event with the
    // latest value.
    entries[(size_t) index]->changed.store (true, std::memory_order_release);
    pending.store (true, std::memory_order_release);
}

void ParameterTable::parameterGestureChanged (int index, bool starting)
{
    if (index < 0 || index >= (int) entries.size ())
        return;
    auto& e = *entries[(size_t) index];
    (starting ? e.gestureStarts : e.gestureEnds).fetch_add (1, std::memory_order_acq_rel);
    pending.store (true, std::memory_order_release);
}

void ParameterTable::writePending (const clap_output_events_t* out)
{
    // Cleared before the entries are read, so a change arriving during the walk raises it again
    // for the next call.
    if (! pending.exchange (false, std::memory_order_acq_rel) || out == nullptr)
        return;
    auto header = [] (uint16_t type, uint32_t size) {
        return clap_event_header_t{size, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    };
    for (auto& ep : entries)
    {
        auto& e = *ep;
        // Gestures are counted but sent at most once per call: two starts, some changes and two
        // ends become one begin, one value and one end, in that order, so the value falls inside
        // its gesture.
        const int starts = e.gestureStarts.exchange (0, std::memory_order_acq_rel);
        const int ends = e.gestureEnds.exchange (0, std::memory_order_acq_rel);
        const bool changed = e.changed.exchange (false, std::memory_order_acq_rel);
        if (starts > 0)
        {
            const clap_event_param_gesture_t g{header (CLAP_EVENT_PARAM_GESTURE_BEGIN, sizeof (g)), e.id};
            out->try_push (out, &g.header);
        }
        if (changed)
        {
            clap_event_param_value_t v{};
            v.header = header (CLAP_EVENT_PARAM_VALUE, sizeof (v));
            v.param_id = e.id;
            v.cookie = e.parameter;
            // In CLAP, -1 is the wildcard: the value holds for the whole parameter, not for one
            // note, port, channel or key.
            v.note_id = -1;
            v.port_index = -1;
            v.channel = -1;
            v.key = -1;
            // Read after the mark was cleared, so a later change marks the entry again and is not
            // lost.
            v.value = e.parameter->getValue ();
            out->try_push (out, &v.header);
        }
        if (ends > 0)
        {
            const clap_event_param_gesture_t g{header (CLAP_EVENT_PARAM_GESTURE_END, sizeof (g)), e.id};
            out->try_push (out, &g.header);
        }
    }
}
} // namespace quirkstave::clap
