#pragma once

// What the nesting pre-checks promise about JUCE's XML reader, checked on one text: by the fuzz
// program on everything it makes, and by the tests on the corpus it left.

#include "extract/SketchCheck.h"
#include "sketch/CheckedXml.h"
#include "sketch/FastXml.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace quirkstave::fuzz
{

/** The most ancestors any node of the tree has: never more than the reader's recursion. */
inline int ancestorsOf (const juce::XmlElement& root)
{
    struct Level
    {
        const juce::XmlElement* element;
        int depth;
    };
    std::vector<Level> pending{{&root, 0}};
    int deepest = 0;

    while (! pending.empty ())
    {
        const auto [element, depth] = pending.back ();
        pending.pop_back ();
        deepest = std::max (deepest, depth);

        for (auto* child = element->getFirstChildElement (); child != nullptr; child = child->getNextElement ())
            pending.push_back ({child, depth + 1});
    }

    return deepest;
}

/** JUCE's reader on a 256 KiB stack: a few hundred levels at most under the sanitizers, far
    fewer than a text of the fuzzer's length can open, far more than the limit below needs. A
    recursion the walks did not foresee overflows it. */
inline std::unique_ptr<juce::XmlElement> parseOnSmallStack (const juce::String& text)
{
    struct Job
    {
        const juce::String* text;
        std::unique_ptr<juce::XmlElement> result;
    } job{&text, {}};

    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, 256 * 1024);
    pthread_t thread;
    const auto body = [] (void* p) -> void*
    {
        auto& j = *static_cast<Job*> (p);
        j.result = juce::parseXML (*j.text);
        return nullptr;
    };

    const bool started = pthread_create (&thread, &attributes, body, &job) == 0;
    pthread_attr_destroy (&attributes);

    if (! started)
        body (&job);
    else
        pthread_join (thread, nullptr);

    return std::move (job.result);
}

/** Null when the promises hold for the bytes, else which one broke. A text the reader would
    never finish makes this never return. */
inline const char* brokenXmlPrecheckPromise (const char* bytes, std::size_t size)
{
    constexpr int limit = 12;

    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return nullptr;

    const auto text = juce::String::fromUTF8 (bytes, (int) size);
    const bool strictAccepts = xmlNestingWithin (text, limit);
    const int measured = detail::measureParserNesting (text);

    if (strictAccepts && measured > limit)
        return "the strict walk passed a text the exact walk finds deeper or cannot follow";

    sketchxml::FastXmlDocument fast;
    const bool fastAccepts = fast.parse (bytes, size, limit, 1);

    if (! (strictAccepts || measured <= limit || fastAccepts))
        return nullptr;

    const auto tree = parseOnSmallStack (text);

    if (tree != nullptr && measured <= limit && ancestorsOf (*tree) > measured)
        return "JUCE's tree is deeper than the exact walk measured";

    if (fastAccepts)
    {
        if (tree == nullptr)
            return "the fast reader accepted a text JUCE's reader refuses";

        if (! fast.getRoot ()->toXmlElement ()->isEquivalentTo (tree.get (), false))
            return "the fast reader's tree differs from JUCE's";
    }

    return nullptr;
}

} // namespace quirkstave::fuzz
