#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave::sketchxml
{

class FastXmlDocument;

/** One element of a FastXmlDocument. The functions carry the names and the meaning of
    juce::XmlElement's (the same number and flag parsing, case-insensitive getChildByName, the first
    of repeated attributes), so that the stored-form readers serve both. Valid while its document
    lives; any thread, read only. */
class FastXmlElement
{
public:
    juce::String getTagName () const { return juce::String::fromUTF8 (tag, static_cast<int> (tagBytes)); }

    /** A run of text between elements, as XmlElement holds it: no tag, its text in "text". */
    bool isTextElement () const noexcept { return tagBytes == 0; }
    juce::String getText () const { return getStringAttribute ("text"); }

    /** Exact, case-sensitive. */
    bool isTag (const char* name, std::size_t bytes) const noexcept
    {
        return bytes == tagBytes && std::memcmp (name, tag, bytes) == 0;
    }

    /** Exact, case-sensitive, against a NUL-ended name. */
    bool isTag (const char* name) const noexcept
    {
        for (std::uint32_t i = 0; i < tagBytes; ++i)
            if (name[i] != tag[i]) // a shorter name stops at its NUL, which no tag holds
                return false;

        return name[tagBytes] == 0;
    }

    /** Ignoring case, as XmlElement::hasTagName. */
    bool hasTagName (juce::StringRef name) const noexcept;

    bool hasAttribute (juce::StringRef name) const noexcept { return find (name) != nullptr; }
    int getNumAttributes () const noexcept { return static_cast<int> (attributeCount); }
    juce::String getAttributeName (int index) const;
    juce::String getAttributeValue (int index) const;
    juce::String getStringAttribute (juce::StringRef name) const;
    int getIntAttribute (juce::StringRef name, int fallback = 0) const noexcept;
    double getDoubleAttribute (juce::StringRef name, double fallback = 0.0) const noexcept;
    bool getBoolAttribute (juce::StringRef name, bool fallback = false) const noexcept;

    /** The attribute's decoded value, ended by a NUL, or null when absent. */
    const char* find (juce::StringRef name) const noexcept;

    int getNumChildElements () const noexcept { return static_cast<int> (childCount); }
    const FastXmlElement* getFirstChildElement () const noexcept { return firstChild; }
    const FastXmlElement* getNextElement () const noexcept { return next; }
    const FastXmlElement* getChildByName (juce::StringRef name) const noexcept;

    template <bool filtered>
    struct Iterator
    {
        const FastXmlElement* element;
        juce::StringRef name;

        const FastXmlElement* operator* () const noexcept { return element; }
        bool operator!= (const Iterator& other) const noexcept { return element != other.element; }

        Iterator& operator++ () noexcept
        {
            element = element->next;

            if constexpr (filtered)
                while (element != nullptr && ! element->hasTagName (name))
                    element = element->next;

            return *this;
        }
    };

    template <bool filtered>
    struct Range
    {
        Iterator<filtered> first;
        Iterator<filtered> begin () const noexcept { return first; }
        Iterator<filtered> end () const noexcept { return {nullptr, first.name}; }
    };

    Range<false> getChildIterator () const noexcept { return {{firstChild, {}}}; }
    Range<true> getChildWithTagNameIterator (juce::StringRef name) const noexcept
    {
        return {{getChildByName (name), name}};
    }

    /** The element and everything in it as an XmlElement tree, as JUCE's reader would have built
        it from the same text. Iterative. */
    std::unique_ptr<juce::XmlElement> toXmlElement () const;

    /** The element with its attributes (in linear time, however many) and no children; a text
        element as XmlElement::createTextElement. */
    std::unique_ptr<juce::XmlElement> toXmlElementWithoutChildren () const;

private:
    friend class FastXmlDocument;

    struct Attribute
    {
        const char* name;
        std::uint32_t nameBytes;
        const char* value;
    };

    const char* tag = nullptr;
    std::uint32_t tagBytes = 0;
    std::uint32_t attributeCount = 0;
    const Attribute* attributes = nullptr;
    const FastXmlElement* firstChild = nullptr;
    const FastXmlElement* next = nullptr;
    std::uint32_t childCount = 0;
    std::uint32_t firstAttributeIndex = 0; // while parsing: turned into the pointer above
};

/** A document read from text in one pass into flat arrays, with every attribute value decoded in
    place: several times faster than juce::XmlDocument, and bounded (at most one element per four
    bytes of text). That is why the program keeps a reader beside JUCE's: a 10 MB sketch takes
    27 ms here and 134 ms through juce::parseXML (BM_FastParse and BM_Parse in bench/extract).

    It reads only the plain form the program writes: elements, attributes in quotes and text
    between elements with the five named escapes and numeric character references, an XML
    declaration at the start. Anything else (comments, processing instructions,
    CDATA, declarations, a "<" in a value, repeated attribute names, a closing tag that does not
    match, non-ASCII names, damaged UTF-8, nesting deeper than the limit, more than maxXmlNames
    different names) makes parse() return
    false, and the caller hands the text to JUCE's reader with all of its checks. Whatever parse()
    accepts, JUCE's reader reads to the same tree.

    Any thread; one thread at a time while parsing, then read only.
*/
class FastXmlDocument
{
public:
    FastXmlDocument ();
    ~FastXmlDocument ();

    /** Copies the bytes (which end at the first NUL, if any) and reads them; on false the document
        is empty. A large text is read in pieces on a few threads at once (pieces: 0 chooses by
        size); the tree is the same for any number of pieces. */
    bool parse (const char* text, std::size_t bytes, int maxDepth, int pieces = 0);

    const FastXmlElement* getRoot () const noexcept { return root; }

    /** How many elements with a separate closing tag the deepest point lies inside (an open root
        counts 1). */
    int getNestingDepth () const noexcept { return nestingDepth; }

private:
    struct Piece;

    void clear ();
    bool link (int maxDepth);

    std::vector<std::unique_ptr<Piece>> pieces;
    const FastXmlElement* root = nullptr;
    int nestingDepth = 0;
};

} // namespace quirkstave::sketchxml
