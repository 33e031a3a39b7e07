/*
 * Loads an extension's picture from inside its folder and keeps a shrunk copy in memory. A request
 * passes the path checks first, then the cache, and only on a miss is the file read, its header
 * measured, the picture decoded and scaled down. The cache is shared by all calls and takes no
 * lock, so calls that reach it must not overlap.
 */
#include "extensions/files/ExtensionImages.h"

#include "appearance/CheckedImage.h"
#include "settings/RegularFile.h"

#include <climits>
#include <cstdlib>
#include <list>
#include <map>

namespace quirkstave
{

namespace
{
// Reads the size from the header alone, so oversized pictures are turned away before any pixels
// are decoded. True means a size was found, not that it is acceptable.
bool measure (const juce::uint8* d, size_t size, int& width, int& height)
{
    if (size >= 25 && d[0] == 0x89)
    {
        if (d[1] != 'P' || d[2] != 'N' || d[3] != 'G')
            return false;
        auto be32 = [d] (size_t at)
        {
            return ((juce::uint32) d[at] << 24) | ((juce::uint32) d[at + 1] << 16) | ((juce::uint32) d[at + 2] << 8)
                   | d[at + 3];
        };
        // PNG keeps width and height as big-endian words at bytes 16 and 20: 00 00 02 80 is 640. A
        // value too large for int becomes -1, which the caller's range check refuses.
        const auto w = be32 (16), h = be32 (20);
        width = w > (juce::uint32) INT_MAX ? -1 : (int) w;
        height = h > (juce::uint32) INT_MAX ? -1 : (int) h;
        return true;
    }
    if (size >= 2 && d[0] == 0xff && d[1] == 0xd8)
    {
        size_t p = 2;
        while (p + 9 < size)
        {
            if (d[p] != 0xff)
            {
                ++p;
                continue;
            }
            const auto marker = d[p + 1];
            // These markers stand alone without a length field, so only their two bytes are
            // skipped.
            if ((marker >= 0xd0 && marker <= 0xd8) || marker == 0x01)
            {
                p += 2;
                continue;
            }
            // Frame headers carry the size, height first. The three codes left out lie in the same
            // range but are not frame headers.
            if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            {
                height = (d[p + 5] << 8) | d[p + 6];
                width = (d[p + 7] << 8) | d[p + 8];
                return true;
            }
            // The stored length counts its own two bytes but not the marker's: a length of 16
            // moves on by 18. Even a length of 0 advances by 2, so the loop ends.
            p += (size_t) ((d[p + 2] << 8) | d[p + 3]) + 2;
        }
    }
    return false;
}

// Each key in images stands exactly once in order, and bytes is the sum of pixelBytes over the
// images; insertion and eviction must change all three together.
struct Cache
{
    std::map<juce::String, juce::Image> images;
    std::list<juce::String> order; // oldest first
    size_t bytes = 0;
};

Cache& cache ()
{
    static Cache instance;
    return instance;
}

size_t pixelBytes (const juce::Image& image)
{
    // Counts four bytes a pixel whatever the real format, so 256 x 256 costs 262144. Adding and
    // evicting have to use the same formula or the total drifts.
    return image.isValid () ? (size_t) image.getWidth () * (size_t) image.getHeight () * 4u : 0u;
}

juce::Image shrunk (const juce::Image& image)
{
    const int longer = std::max (image.getWidth (), image.getHeight ());
    if (! image.isValid () || longer <= cachedExtensionImageSide)
        return image;
    const double scale = (double) cachedExtensionImageSide / longer;
    // A very thin picture could round to 0 on its short side: 4 pixels at a scale of 0.1 give 0,
    // raised to 1.
    return image.rescaled (std::max (1, juce::roundToInt (image.getWidth () * scale)),
                           std::max (1, juce::roundToInt (image.getHeight () * scale)),
                           juce::Graphics::highResamplingQuality);
}
} // namespace

juce::Image decodeCheckedImage (const juce::MemoryBlock& bytes)
{
    const auto size = bytes.getSize ();
    if (size > maxExtensionImageBytes || size < 5)
        return {};
    int width = 0, height = 0;
    if (! measure (static_cast<const juce::uint8*> (bytes.getData ()), size, width, height))
        return {};
    if (width < 1 || width > maxExtensionImageSide || height < 1 || height > maxExtensionImageSide)
        return {};
    PictureBounds bounds;
    bounds.maxSide = maxExtensionImageSide;
    return decodePictureChecked (bytes.getData (), size, bounds);
}

juce::Image loadExtensionImage (const juce::File& folder, const juce::String& relativePath)
{
    if (relativePath.isEmpty ())
        return {};
    const auto file = folder.getChildFile (relativePath);
    // Compares path texts only, which stops a relative path that climbs out with "..".
    if (! file.isAChildOf (folder) || file.isDirectory () || file.isSymbolicLink () || ! file.existsAsFile ())
        return {};
    // A link anywhere on the way (not only the last step) may lead out: compare the real paths.
    char* realFolder = ::realpath (folder.getFullPathName ().toRawUTF8 (), nullptr);
    char* realFile = ::realpath (file.getFullPathName ().toRawUTF8 (), nullptr);
    const bool inside =
        realFolder != nullptr && realFile != nullptr
        && juce::File (juce::String::fromUTF8 (realFile)).isAChildOf (juce::File (juce::String::fromUTF8 (realFolder)));
    // realpath allocates both results; they are freed on every path, and free accepts the null of
    // a failed call.
    std::free (realFolder);
    std::free (realFile);
    if (! inside)
        return {};
    const auto size = file.getSize ();
    if (size > (juce::int64) maxExtensionImageBytes || ! file.hasFileExtension ("png;jpg;jpeg"))
        return {};

    auto& c = cache ();
    // Time and size are part of the key, so an edited file misses and is read again, while its old
    // entry stays until it is evicted.
    const auto key = file.getFullPathName () + "|" + juce::String (file.getLastModificationTime ().toMilliseconds ())
                     + "|" + juce::String (size);
    if (const auto hit = c.images.find (key); hit != c.images.end ())
    {
        // A hit moves to the back, which makes the front the least recently used.
        c.order.remove (key);
        c.order.push_back (key);
        return hit->second;
    }
    juce::MemoryBlock bytes;
    // A failed read or decode is cached too, as an empty image of cost 0, and isn't tried again
    // while the entry lasts and the file keeps its time and size.
    const auto image = loadRegularFile (file, (juce::int64) maxExtensionImageBytes, bytes)
                           ? shrunk (decodeCheckedImage (bytes))
                           : juce::Image ();
    const auto cost = pixelBytes (image);
    // Empty images add no bytes, so the count limit is what bounds them. Stopping at an empty list
    // lets a picture that costs more than the whole budget still be stored.
    while (! c.order.empty () && (c.bytes + cost > extensionImageCacheBytes || c.images.size () >= 300))
    {
        const auto oldest = c.order.front ();
        c.order.pop_front ();
        c.bytes -= pixelBytes (c.images[oldest]);
        c.images.erase (oldest);
    }
    c.images[key] = image;
    c.order.push_back (key);
    c.bytes += cost;
    return image;
}

size_t extensionImageCacheSize ()
{
    return cache ().bytes;
}

} // namespace quirkstave
