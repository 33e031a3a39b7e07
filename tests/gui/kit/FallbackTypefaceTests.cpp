/*
 * Checks that the characters the program's sources put into text can be drawn.
 * test::sourceCharacters picks them out of C++ source, withoutGlyph runs them through the UI faces
 * and notes the first place of each one that fails, and a face passes when it or its fallback has
 * the glyph. The scanner is tested on small snippets, and the check itself on a file holding a
 * character without a glyph, to show that it can fail. The remaining tests compare
 * FallbackTypeface with the bare faces it combines: coverage, widths, glyph positions and
 * outlines.
 */
#include "gui/kit/FallbackTypeface.h"
#include "gui/kit/UiFonts.h"
#include "tests/gui/kit/SourceCharacters.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace quirkstave;

namespace
{
// The order matters: the test of the fallback's signs pairs these by index with its own list of
// fonts.
constexpr UiFace allFaces[] = {UiFace::juraMedium,   UiFace::juraSemiBold,  UiFace::juraBold,
                               UiFace::sairaRegular, UiFace::sairaSemiBold, UiFace::sairaBold};

// Text in the face draws the character with a glyph: its own or the fallback's.
bool drawsWithGlyph (UiFace face, juce::juce_wchar c)
{
    const auto typeface = uiTypeface (face);
    // A face that is not a FallbackTypeface counts as lacking every character, so a lost wrapper
    // fails the check as well.
    const auto* withFallback = dynamic_cast<const FallbackTypeface*> (typeface.get ());
    return withFallback != nullptr && (withFallback->ownCoverage ().has (c) || withFallback->drawsWithFallback (c));
}

std::set<juce::juce_wchar> charactersIn (const char* cpp)
{
    std::set<juce::juce_wchar> out;
    for (const auto& c : test::sourceCharacters (juce::String::fromUTF8 (cpp)))
        out.insert (c.character);
    return out;
}

juce::String codePoint (juce::juce_wchar c)
{
    // Pads to four digits and keeps longer codes whole: 0xb1 gives U+00B1, 0x1f3af gives U+1F3AF.
    return "U+" + juce::String::toHexString ((int) c).toUpperCase ().paddedLeft ('0', 4);
}

// Each character of the files that some face would not draw with a glyph, with its first place.
std::map<juce::juce_wchar, juce::String> withoutGlyph (const juce::Array<juce::File>& files, const juce::File& root,
                                                       std::set<juce::juce_wchar>& seen)
{
    std::map<juce::juce_wchar, juce::String> missing;
    for (const auto& file : files)
        for (const auto& c : test::sourceCharacters (file.loadFileAsString ()))
        {
            // seen is only added to, never cleared, and takes covered characters too, so callers
            // start with an empty set.
            seen.insert (c.character);
            // Once one face fails a character the count is no longer 0, so its entry keeps the
            // first file and line.
            for (auto face : allFaces)
                if (! drawsWithGlyph (face, c.character) && missing.count (c.character) == 0)
                    missing[c.character] = file.getRelativePathFrom (root) + ":" + juce::String (c.line);
        }
    return missing;
}

juce::Image drawn (const juce::String& text, const juce::Font& font)
{
    juce::Image image (juce::Image::ARGB, 48, 32, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, image.getBounds (), juce::Justification::centred, false);
    return image;
}

int inkedPixels (const juce::Image& image)
{
    // The text is white on a clear image, so alpha is the coverage: pixels more than half covered
    // count, faint edges do not.
    int inked = 0;
    for (int y = 0; y < image.getHeight (); ++y)
        for (int x = 0; x < image.getWidth (); ++x)
            inked += image.getPixelAt (x, y).getAlpha () > 128 ? 1 : 0;
    return inked;
}
} // namespace

TEST (SourceCharacters, GathersEveryFormTextIsWrittenInAndSkipsComments)
{
    const struct
    {
        const char* cpp;
        // An empty set means the scanner must report nothing, as for signs in comments, escaped
        // backslashes, and plain numbers such as colours or masks. ASCII, U+200B and U+FEFF are
        // left out too, and bytes that are not UTF-8 are expected as U+FFFD. The last row splits
        // its literal because a b directly after \x8b would be read as another hex digit.
        std::set<juce::juce_wchar> expected;
    } table[] = {
        {"g.drawText (\"a \xe2\x9c\x95 b\", r, j);", {0x2715}},
        {"label.setText (juce::CharPointer_UTF8 (\"\\xe2\\x9c\\x93 Apply\"), n);", {0x2713}},
        {"auto t = juce::String::fromUTF8 (\"\\342\\226\\276\");", {0x25be}},
        {"auto t = juce::String (L\"\\u2191\") + U\"\\U0001F3AF\";", {0x2191, 0x1f3af}},
        {"auto t = juce::String (L'\\u2715');", {0x2715}},
        {"auto raw = R\"x(// \xe2\x98\x85 \"not\" a comment)x\";", {0x2605}},
        {"auto url = \"http://host/\xe2\x99\xab\";", {0x266b}},
        {"// \xe2\x9c\x95 in a comment\n/* \xe2\x9c\x93\n \xe2\x96\xb8 */ int x = 0;", {}},
        {"auto s = \"\\\\xe2\\\\x9c\\\\x95\";", {}},
        {"const auto m = juce::String::charToString ((juce::juce_wchar) 0x266B);", {0x266b}},
        {"g.drawText (juce::String::charToString (0x2212), r);", {0x2212}},
        {"if (c == static_cast<juce::juce_wchar> (0x266f)) {}", {0x266f}},
        {"auto bom = juce::juce_wchar (0xFEFF) + juce::juce_wchar (0x00b1);", {0x00b1}},
        {"const juce::juce_wchar glyphs[2] = {0x266F, 0x266D};", {0x266f, 0x266d}},
        {"g.setColour (juce::Colour (0xff94a3b8)); int mask = 0x7fff; int big = 1'000'000;", {}},
        {"auto t = \"\\xff\\xfe\";", {0xfffd}},
        {"auto zw = \"a\xe2\x80\x8b"
         "b\";",
         {}},
    };
    for (const auto& row : table)
        EXPECT_EQ (charactersIn (row.cpp), row.expected) << row.cpp;

    const auto lines =
        test::sourceCharacters (juce::String::fromUTF8 ("int a;\n/* x\n y */\nauto s = \"\xe2\x9c\x95\";\nauto t = "
                                                        "R\"(\n\xe2\x9c\x93)\";\n"));
    ASSERT_EQ (lines.size (), 2u);
    EXPECT_EQ (lines[0].line, 4);
    EXPECT_EQ (lines[1].line, 5);
}

TEST (GlyphCoverage, EveryCharacterTheProgramDrawsHasAGlyphInEveryFace)
{
    const juce::File root (QUIRKSTAVE_SOURCE_DIR);
    const auto files = test::programSourceFiles (root);
    // A wrong root could yield few files or none, and the test would then pass without checking
    // anything.
    ASSERT_GT (files.size (), 500);
    for (const auto& file : files)
        ASSERT_FALSE (file.getRelativePathFrom (root).startsWith ("tests")) << file.getFullPathName ();

    std::set<juce::juce_wchar> seen;
    const auto missing = withoutGlyph (files, root, seen);
    // ADD_FAILURE does not end the test, so one run lists all the missing characters.
    for (const auto& [c, where] : missing)
        ADD_FAILURE () << codePoint (c) << " at " << where << " has no glyph in the faces or their fallback";

    // The scan sees the signs the close boxes, ticks and menus draw, whatever form they are written in.
    for (juce::juce_wchar c :
         {0x2715, 0x2713, 0x25be, 0x25b8, 0x25b6, 0x25c0, 0x25b2, 0x25bc, 0x25b4, 0x25cf, 0x25c6, 0x25c7,
          0x25a0, 0x2500, 0x2605, 0x266b, 0x266d, 0x266f, 0x26a0, 0x21a9, 0x2190, 0x2192, 0x2193, 0x2194})
        EXPECT_EQ (seen.count (c), 1u) << codePoint (c);
}

TEST (GlyphCoverage, ACharacterWithoutAGlyphFailsTheCheck)
{
    const auto folder = juce::File::createTempFile ("glyph-check");
    ASSERT_TRUE (folder.createDirectory ());
    const auto file = folder.getChildFile ("gui/Added.cpp");
    ASSERT_TRUE (file.create ());
    // The doubled backslashes put the escapes into the file as text. The scanner has to decode
    // them to U+E000, a private use code that is expected to have no glyph, and U+2715, which has
    // one.
    ASSERT_TRUE (file.replaceWithText ("void paint (juce::Graphics& g) { g.drawText (juce::String::fromUTF8 "
                                       "(\"\\xee\\x80\\x80 \\xe2\\x9c\\x95\"), 0, 0, 9, 9, {}); }\n"));
    std::set<juce::juce_wchar> seen;
    const auto missing = withoutGlyph (test::programSourceFiles (folder), folder, seen);
    // Deleted before the checks, since a failing ASSERT returns from the test.
    folder.deleteRecursively ();
    EXPECT_EQ (seen, (std::set<juce::juce_wchar>{0xe000, 0x2715}));
    ASSERT_EQ (missing.size (), 1u);
    EXPECT_EQ (missing.begin ()->first, 0xe000);
    EXPECT_EQ (missing.begin ()->second, "gui/Added.cpp:1");
}

TEST (FallbackTypeface, TheSignsTheFacesLackAreDrawnWithTheFallbacksGlyphs)
{
    test::ScopedUiScale scale (100);
    const juce::String signs = juce::String::fromUTF8 ("\xe2\x9c\x95\xe2\x9c\x93\xe2\x96\xbe\xe2\x96\xb8\xe2\x96\xb6"
                                                       "\xe2\x97\x80\xe2\x96\xb2\xe2\x96\xbc\xe2\x96\xb4\xe2\x97\x8f"
                                                       "\xe2\x97\x86\xe2\x97\x87\xe2\x96\xa0\xe2\x94\x80\xe2\x98\x85"
                                                       "\xe2\x99\xab\xe2\x99\xad\xe2\x99\xaf\xe2\x9a\xa0\xe2\x86\xa9");
    const juce::Font fonts[] = {appFont (16.0f),     appBoldFont (16.0f), uiFont (16.0f),
                                readoutFont (16.0f), makeUiFont (16.0f),  displayFont (16.0f)};
    for (size_t f = 0; f < std::size (allFaces); ++f)
    {
        const auto typeface = uiTypeface (allFaces[f]);
        const auto* withFallback = dynamic_cast<const FallbackTypeface*> (typeface.get ());
        ASSERT_NE (withFallback, nullptr);
        // Compares pointers, so the font and uiTypeface must share one typeface object.
        EXPECT_EQ (fonts[f].getTypefacePtr (), typeface);
        for (auto p = signs.getCharPointer (); ! p.isEmpty ();)
        {
            const auto c = p.getAndAdvance ();
            // Fails when a face gains its own glyph for a sign, because the sign then no longer
            // exercises the fallback.
            EXPECT_FALSE (withFallback->ownCoverage ().has (c)) << codePoint (c) << " is the face's own now";
            EXPECT_TRUE (withFallback->drawsWithFallback (c)) << codePoint (c);
            // Drawn: ink where the empty box or nothing was before.
            EXPECT_GT (inkedPixels (drawn (juce::String::charToString (c), fonts[f])), 6) << codePoint (c);
        }
        // ASCII stays the face's own, drawn and measured as it was.
        EXPECT_TRUE (withFallback->ownCoverage ().has ('Q'));
        EXPECT_FALSE (withFallback->drawsWithFallback ('Q'));
    }
}

TEST (FallbackTypeface, MixedTextLaysOutAsItsRunsAndDrawsBoth)
{
    test::ScopedUiScale scale (100);
    const auto font = appBoldFont (16.0f);
    // The same face without the wrapper, loaded from the same bytes, is the yardstick for the text
    // the wrapper leaves to it.
    const auto own = juce::Typeface::createSystemTypefaceFor (uiFaceBytes (UiFace::juraSemiBold).data,
                                                              uiFaceBytes (UiFace::juraSemiBold).size);
    const auto bytes = fallbackFaceBytes (true);
    const auto fallback = juce::Typeface::createSystemTypefaceFor (bytes.data, bytes.size);
    const juce::Font ownFont = juce::Font (own).withHeight (16.0f),
                     fallbackFont = juce::Font (fallback).withHeight (16.0f);

    // ASCII alone measures exactly as the face alone.
    EXPECT_FLOAT_EQ (font.withExtraKerningFactor (0.0f).getStringWidthFloat ("Show on Startup"),
                     ownFont.getStringWidthFloat ("Show on Startup"));

    const auto check = juce::String::fromUTF8 ("\xe2\x9c\x93");
    const auto mixed = "OK " + check + " Apply";
    // Extra kerning is taken off because the bare fonts are made without it and the widths could
    // not be compared.
    const auto plain = font.withExtraKerningFactor (0.0f);
    // Three runs add up: the words before and after in the face, the tick between them in the
    // fallback.
    EXPECT_NEAR (plain.getStringWidthFloat (mixed),
                 ownFont.getStringWidthFloat ("OK ") + fallbackFont.getStringWidthFloat (check)
                     + ownFont.getStringWidthFloat (" Apply"),
                 0.01f);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    plain.getGlyphPositions (mixed, glyphs, offsets);
    // There is one glyph for each of the 10 characters, and 11 offsets, the last one being the
    // total width.
    ASSERT_EQ (glyphs.size (), mixed.length ());
    ASSERT_EQ (offsets.size (), mixed.length () + 1);
    EXPECT_NEAR (offsets.getLast (), plain.getStringWidthFloat (mixed), 0.01f);
    juce::Path tick;
    EXPECT_TRUE (plain.getTypefacePtr ()->getOutlineForGlyph (glyphs[3], tick));
    EXPECT_FALSE (tick.isEmpty ());
    juce::Path own3;
    // Here the character's code serves as the glyph number, which is also why the face's own
    // glyphs for O, K, space and A are expected below 0x80.
    fallback->getOutlineForGlyph ((int) 0x2713, own3);
    EXPECT_EQ (tick.getBounds (), own3.getBounds ()) << "the fallback's own tick";
    for (int i : {0, 1, 4, 5})
        EXPECT_LT (glyphs[i], 0x80) << "the face's own glyph";

    const auto image = drawn (mixed, font);
    EXPECT_GT (inkedPixels (image), 40);
    test::writePng (image.rescaled (image.getWidth () * 4, image.getHeight () * 4), "fallback-mixed-text");
}
