#pragma once

#include "model/CurvePoints.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quirkstave::sketchxml
{

//==============================================================================
// Value encodings shared by every stored form. All functions: any thread.

/** The value when it is finite, else the fallback: nothing non-finite is ever written. */
inline double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** A real exactly as XmlElement::setAttribute writes a double (60.0, 0.5, 2.5e6), only faster.
    The value must be finite. */
juce::String formatReal (double value);

/** The same text into a buffer of at least maxRealChars bytes; returns its length. */
std::size_t formatReal (double value, char* destination) noexcept;
constexpr std::size_t maxRealChars = 400;

/** A real in the XML writer's shortest form (60.0, 0.5, 2.5e6). The value must be finite. */
void setReal (juce::XmlElement& element, const juce::Identifier& name, double value);

/** Flags are written only when set, as 1. */
inline void setFlag (juce::XmlElement& element, const juce::Identifier& name)
{
    element.setAttribute (name, 1);
}

/** ARGB as a signed decimal int (0xFF22C55E is -14498466). */
inline void setColour (juce::XmlElement& element, const juce::Identifier& name, std::uint32_t argb)
{
    element.setAttribute (name, static_cast<int> (argb));
}

inline double readReal (const juce::XmlElement& e, juce::StringRef name, double fallback)
{
    return e.getDoubleAttribute (name, fallback);
}

inline int readInt (const juce::XmlElement& e, juce::StringRef name, int fallback)
{
    return e.getIntAttribute (name, fallback);
}

/** True when the first non-blank character is 1, t, T, y or Y. */
inline bool readFlag (const juce::XmlElement& e, juce::StringRef name, bool fallback)
{
    return e.getBoolAttribute (name, fallback);
}

inline std::uint32_t readColour (const juce::XmlElement& e, juce::StringRef name, std::uint32_t fallback)
{
    return static_cast<std::uint32_t> (e.getIntAttribute (name, static_cast<int> (fallback)));
}

//==============================================================================
/** Collects the children of one element and hands them to it in linear time.

    XmlElement keeps its children in a singly linked list without a tail pointer, so every
    addChildElement walks the whole list: 80,000 appends take half a minute. Prepending is constant
    time, so the builder keeps the children in order and prepends them back to front when it
    finishes (explicitly or on destruction).

    The builder must see every child of the element: children the element already had when the
    builder finishes stay first, but are then walked once per added child.
*/
class ChildListBuilder
{
public:
    explicit ChildListBuilder (juce::XmlElement& parentElement) noexcept : parent (parentElement) {}
    ~ChildListBuilder () { finish (); }

    ChildListBuilder (const ChildListBuilder&) = delete;
    ChildListBuilder& operator= (const ChildListBuilder&) = delete;

    /** Takes ownership and returns the child, which stays valid until the parent is deleted. */
    juce::XmlElement& add (std::unique_ptr<juce::XmlElement> child);

    /** A new empty child with the tag. */
    juce::XmlElement& create (const juce::Identifier& tag);

    void reserve (std::size_t count) { pending.reserve (count); }

    /** Hands the collected children to the parent; the builder can then collect more. */
    void finish () noexcept;

private:
    juce::XmlElement& parent;
    std::vector<std::unique_ptr<juce::XmlElement>> pending;
};

/** One attribute of an element, as attributesOf lists them. */
struct XmlAttribute
{
    juce::Identifier name;
    juce::String value;
};

/** The element's attributes in their order, in time linear in their number: XmlElement's own
    access by index walks its list from the start every time, so a loop over a hostile element of
    200,000 attributes would take minutes. Any thread. */
std::vector<XmlAttribute> attributesOf (const juce::XmlElement& element);

inline double pointValue (const PitchPoint& point) noexcept
{
    return point.p;
}
inline double pointValue (const AutomationPoint& point) noexcept
{
    return point.v;
}

/** Stable sort by ascending time (equal times keep their order). A NaN time sorts last, so the
    order stays strict and weak whatever a file holds. */
template <typename List, typename TimeOf>
void sortByTime (List& list, TimeOf timeOf)
{
    const auto key = [&timeOf] (const auto& item)
    {
        const double t = timeOf (item);
        return std::isnan (t) ? std::numeric_limits<double>::infinity () : t;
    };

    std::stable_sort (list.begin (), list.end (), [&key] (const auto& a, const auto& b) { return key (a) < key (b); });
}

template <typename Curve>
void sortByTime (Curve& points)
{
    sortByTime (points, [] (const auto& point) { return point.t; });
}

/** "t", the value under valueName and the four handles (each 0 when absent), "broken". */
AutomationPoint readAutomationPoint (const juce::XmlElement& element, juce::StringRef valueName, double valueDefault,
                                     bool readBroken = true);

/** Largest number of points read into one curve inside a note (pitch points, lane curves, LFO,
    layer and chop curves, slice times, ranges); later points are ignored. Above the 24,000 a
    recorded take can hold. */
constexpr std::size_t maxCurvePointsRead = 32768;

/** Largest number of gradient stops, LFOs of each kind and expression layers read into one
    note (and LFOs into one lane); later ones are ignored. Well above what validation accepts. */
constexpr std::size_t maxModulatorsRead = 256;

/** Largest number of points read into one CC lane (the lane spans the whole timeline). */
constexpr std::size_t maxLanePointsRead = 262144;

} // namespace quirkstave::sketchxml
