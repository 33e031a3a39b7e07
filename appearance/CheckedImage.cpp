/*
 * Turns PNG, JPEG and GIF bytes into JUCE images, with an invalid image as the answer to a library
 * error or a size beyond the bounds. decodePictureChecked picks the path from the first bytes. The
 * PNG and JPEG paths share one pattern: the public function owns the reader and the buffers, a
 * helper runs the library under setjmp and fills them, and the pixels are then copied into an ARGB
 * image. Both helpers check the stated size after reading the header and before growing a buffer.
 */
#include "appearance/CheckedImage.h"
#include "appearance/GifBlocks.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace quirkstave
{
namespace
{
struct PngSource
{
    const juce::uint8* data;
    size_t size, position;
};

void readFromMemory (png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*> (png_get_io_ptr (png));
    // position never passes size, so this subtraction cannot wrap, while position + count could.
    // With 10 bytes left, a request for 12 ends in png_error, which does not return, so the copy
    // is not reached.
    if (count > source->size - source->position)
        png_error (png, "truncated");
    std::memcpy (out, source->data + source->position, count);
    source->position += count;
}

// libpng's errors return here through the jump buffer set in decodeInto; nothing between the
// two frames owns anything that needs destroying.
[[noreturn]] void onError (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

// An empty handler keeps libpng from printing its warnings to stderr; decoding goes on after one.
void onWarning (png_structp, png_const_charp) {}

// Owns the libpng structures, so they are released on every way out of decodePngChecked. Either
// pointer may be null after construction, and both must be tested before decodeInto uses them.
struct PngReader
{
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngReader ()
    {
        png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png != nullptr)
            info = png_create_info_struct (png);
    }
    ~PngReader () { png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Decodes into rgba (rows of width x 4 bytes, straight alpha); false on any libpng error. Kept
// free of C++ objects with destructors, as the jump skips them.
bool decodeInto (PngReader& reader, PngSource& source, PictureBounds bounds, std::vector<juce::uint8>& rgba,
                 std::vector<png_bytep>& rows, png_uint_32& width, png_uint_32& height)
{
    auto* png = reader.png;
    auto* info = reader.info;
    // Has to come before the libpng calls below, as an error in one of them lands here with a
    // non-zero value. The buffers belong to the caller and are freed normally when it returns.
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_set_read_fn (png, &source, readFromMemory);
    png_set_user_limits (png, (png_uint_32) bounds.maxSide, (png_uint_32) bounds.maxSide);
    png_set_chunk_malloc_max (png, 8 * 1024 * 1024); // text and profile chunks cannot inflate past this
    png_read_info (png, info);

    int depth = 0, colourType = 0;
    png_get_IHDR (png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    // The default side limit alone would admit 16384 x 16384, about 268 million pixels, so the
    // product is checked as well, widened to 64 bits before multiplying.
    if (width == 0 || height == 0 || width > (png_uint_32) bounds.maxSide || height > (png_uint_32) bounds.maxSide
        || (juce::int64) width * height > bounds.maxPixels)
        return false;

    // Together these bring the PNG colour types to 8-bit RGBA: palettes, low-depth grey and
    // transparency chunks are expanded, 16-bit samples cut to 8, grey spread over three channels,
    // and opaque alpha added where there is none. They must be set before png_read_update_info,
    // which works out the new row size.
    png_set_expand (png);
    png_set_strip_16 (png);
    png_set_gray_to_rgb (png);
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling (png);
    png_read_update_info (png, info);
    // The row pointers below lie width * 4 bytes apart, so a longer row would run into the next
    // one and past the end of the buffer.
    if (png_get_rowbytes (png, info) != (size_t) width * 4)
        return false;

    rgba.resize ((size_t) width * height * 4);
    rows.resize (height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = rgba.data () + (size_t) y * width * 4;
    png_read_image (png, rows.data ());
    png_read_end (png, nullptr);
    return true;
}

//================================================================================================== JPEG
struct JpegErrors
{
    // Must stay the first member: onJpegError receives a pointer to the manager and casts it to
    // the whole struct to find the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's default error_exit ends the process; this replacement jumps back into decodeJpegInto
// instead.
[[noreturn]] void onJpegError (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
}

void onJpegMessage (j_common_ptr) {}

struct JpegReader
{
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    // Set once jpeg_create_decompress has returned, so the destructor leaves alone a struct that
    // libjpeg did not finish setting up.
    bool created = false;
    ~JpegReader ()
    {
        if (created)
            jpeg_destroy_decompress (&info);
    }
};

// Decodes into rgb (width x 3 bytes per row); false on any libjpeg error. As with PNG, nothing
// with a destructor lives between this frame and the error handler.
bool decodeJpegInto (JpegReader& reader, const void* data, size_t size, PictureBounds bounds,
                     std::vector<juce::uint8>& rgb, std::vector<JSAMPLE>& line, JDIMENSION& width, JDIMENSION& height)
{
    auto& info = reader.info;
    // jpeg_std_error fills in the default handlers, so the two replacements must follow it. err
    // must be set before jpeg_create_decompress, which can already report an error through it.
    info.err = jpeg_std_error (&reader.errors.manager);
    reader.errors.manager.error_exit = onJpegError;
    reader.errors.manager.output_message = onJpegMessage;
    if (setjmp (reader.errors.jump))
        return false;

    jpeg_create_decompress (&info);
    reader.created = true;
    jpeg_mem_src (&info, static_cast<const unsigned char*> (data), (unsigned long) size);
    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > (JDIMENSION) bounds.maxSide
        || info.image_height > (JDIMENSION) bounds.maxSide
        || (juce::int64) info.image_width * info.image_height > bounds.maxPixels)
        return false;
    // CMYK and YCCK files are read as four channels and turned into RGB by hand below. The choice
    // has to follow the header, which sets a default, and precede jpeg_start_decompress.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress (&info);
    const int channels = info.output_components;
    if ((channels != 3 && channels != 4) || info.output_width != info.image_width
        || info.output_height != info.image_height)
        return false;
    width = info.output_width;
    height = info.output_height;

    rgb.resize ((size_t) width * height * 3);
    line.resize ((size_t) width * (size_t) channels);
    while (info.output_scanline < height)
    {
        JSAMPROW rows[] = {line.data ()};
        // Taken before the read, which moves output_scanline on.
        const auto y = info.output_scanline;
        if (jpeg_read_scanlines (&info, rows, 1) != 1)
            return false;
        auto* out = rgb.data () + (size_t) y * width * 3;
        for (JDIMENSION x = 0; x < width; ++x, out += 3)
        {
            const auto* in = line.data () + (size_t) x * (size_t) channels;
            if (channels == 3)
            {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
            else // Adobe writes CMYK inverted
            {
                // With inverted values 255 means no ink, so each colour is scaled by the black
                // channel: 200, 100, 0 with black 128 gives 100, 50, 0.
                out[0] = (juce::uint8) (in[0] * in[3] / 255);
                out[1] = (juce::uint8) (in[1] * in[3] / 255);
                out[2] = (juce::uint8) (in[2] * in[3] / 255);
            }
        }
    }
    jpeg_finish_decompress (&info);
    return true;
}
} // namespace

bool looksLikePng (const void* data, size_t size) noexcept
{
    // The size test keeps the comparison inside the data. The pointer is not tested here, so
    // callers check it for null first.
    return size >= 8 && png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) == 0;
}

juce::Image decodePngChecked (const void* data, size_t size, PictureBounds bounds)
{
    if (data == nullptr || ! looksLikePng (data, size))
        return {};
    PngReader reader;
    if (reader.png == nullptr || reader.info == nullptr)
        return {};

    PngSource source{static_cast<const juce::uint8*> (data), size, 0};
    std::vector<juce::uint8> rgba;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    if (! decodeInto (reader, source, bounds, rgba, rows, width, height))
        return {};

    // Left uncleared, as the loops below write every pixel.
    juce::Image image (juce::Image::ARGB, (int) width, (int) height, false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < (int) height; ++y)
    {
        const auto* in = rgba.data () + (size_t) y * width * 4;
        for (int x = 0; x < (int) width; ++x, in += 4)
        {
            juce::PixelARGB pixel;
            pixel.setARGB (in[3], in[0], in[1], in[2]);
            // JUCE's ARGB pixels hold colours already multiplied by alpha, while PNG keeps them
            // straight: pure red at half alpha is stored with red at about half.
            pixel.premultiply ();
            *reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (x, y)) = pixel;
        }
    }
    return image;
}

juce::Image decodeJpegChecked (const void* data, size_t size, PictureBounds bounds)
{
    if (data == nullptr || size < 3)
        return {};
    JpegReader reader;
    std::vector<juce::uint8> rgb;
    std::vector<JSAMPLE> line;
    JDIMENSION width = 0, height = 0;
    if (! decodeJpegInto (reader, data, size, bounds, rgb, line, width, height))
        return {};

    juce::Image image (juce::Image::ARGB, (int) width, (int) height, false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < (int) height; ++y)
    {
        const auto* in = rgb.data () + (size_t) y * width * 3;
        for (int x = 0; x < (int) width; ++x, in += 3)
            reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (x, y))->setARGB (255, in[0], in[1], in[2]);
    }
    return image;
}

juce::Image decodePictureChecked (const void* data, size_t size, PictureBounds bounds)
{
    if (data == nullptr || size == 0)
        return {};
    if (looksLikePng (data, size))
        return decodePngChecked (data, size, bounds);

    const auto* bytes = static_cast<const juce::uint8*> (data);
    // Data without this marker goes on to the GIF check, which refuses whatever does not start
    // with the letters GIF.
    if (size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return decodeJpegChecked (data, size, bounds);

    // What JUCE's reader allocates is the first frame's own rectangle, not the screen's.
    if (! gifFramesFit (data, size, bounds.maxSide, bounds.maxPixels))
        return {};
    // The stream reads the caller's bytes in place instead of copying them; it is gone before this
    // function returns.
    juce::MemoryInputStream in (data, size, false);
    return juce::GIFImageFormat ().decodeImage (in);
}

} // namespace quirkstave
