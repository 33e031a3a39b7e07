#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** The most bytes of a picture an extension or the index may hand over. */
constexpr size_t maxExtensionImageBytes = 1048576;
/** The largest side a decoded picture may state. */
constexpr int maxExtensionImageSide = 4096;
/** Cached pictures are kept at most this large on their longer side (the largest a card or a
    banner draws them at 200 %). */
constexpr int cachedExtensionImageSide = 1200;
/** The decoded bytes the picture cache keeps at most. */
constexpr size_t extensionImageCacheBytes = 64u * 1024u * 1024u;

/** PNG or JPEG bytes whose header states 1..4096 by 1..4096 pixels, decoded by the checked
    decoders; null for anything else. Any thread. */
juce::Image decodeCheckedImage (const juce::MemoryBlock& bytes);

/** A png/jpg/jpeg file of at most 1 MiB inside the folder (by real paths: no link leads out),
    cached by path, time and size within 64 MiB of pixels. Null on any failure. Message thread. */
juce::Image loadExtensionImage (const juce::File& folder, const juce::String& relativePath);

/** The cache's decoded bytes now, for tests. Message thread. */
size_t extensionImageCacheSize ();

} // namespace quirkstave
