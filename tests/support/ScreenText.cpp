/*
 * Turns a screenshot into words a test can search. Every external program goes through runTool,
 * and the readers turn its failures into empty results, so a missing tool looks the same as a
 * blank picture. readScreenWords parses tesseract's table; readAreaWords and readEditorPicture
 * first have ImageMagick make a dark-on-light copy for it. The find functions and the
 * EditorOnScreen queries then work on the words alone, without files or programs.
 */
#include "tests/support/ScreenText.h"

namespace quirkstave::test
{

bool screenToolsPresent (const juce::StringArray& extraPrograms)
{
    for (const auto& path : juce::StringArray ({"/usr/bin/xdotool", "/usr/bin/import", "/usr/bin/tesseract"}))
        if (! juce::File (path).existsAsFile ())
            return false;
    for (const auto& path : extraPrograms)
        if (! juce::File (path).existsAsFile ())
            return false;
    // ImageMagick may sit in either folder, so one of the two is enough; the readers call it by
    // its bare name and leave the lookup to PATH.
    return juce::File ("/usr/bin/convert").existsAsFile () || juce::File ("/usr/local/bin/convert").existsAsFile ();
}

// Polls the process instead of blocking on its output, so that whileWaiting gets its turn between
// sleeps of 5 ms and the time limit can be enforced. A program that succeeds without printing
// gives an empty string, which still counts as a value, unlike a failure.
std::optional<juce::String> runTool (const juce::StringArray& args, int timeoutMs,
                                     const std::function<void ()>& whileWaiting)
{
    juce::ChildProcess process;
    if (! process.start (args, juce::ChildProcess::wantStdOut))
        return std::nullopt;
    // The tools print little; it waits in the pipe until they end.
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) timeoutMs;
    while (process.isRunning ())
    {
        if (juce::Time::getMillisecondCounter () > end)
        {
            process.kill ();
            return std::nullopt;
        }
        if (whileWaiting)
            whileWaiting ();
        juce::Thread::sleep (5);
    }
    auto output = process.readAllProcessOutput ();
    if (process.getExitCode () != 0)
        return std::nullopt;
    return output;
}

std::vector<ScreenWord> readScreenWords (const juce::File& picture, const std::function<void ()>& whileWaiting)
{
    std::vector<ScreenWord> words;
    // The table goes to a file: a whole screen's words can outgrow a pipe.
    const juce::TemporaryFile table (".tsv");
    // Tesseract adds .tsv to the output name itself, so it is given the path without those four
    // characters and writes to the very file that `table` deletes at the end.
    const auto base = table.getFile ().getFullPathName ().dropLastCharacters (4);
    if (! runTool ({"/usr/bin/env", "OMP_THREAD_LIMIT=1", "/usr/bin/tesseract", picture.getFullPathName (), base,
                    "--psm", "11", "tsv"},
                   30000, whileWaiting))
        return words;
    const auto tsv = table.getFile ().loadFileAsString ();
    // level page block par line word left top width height conf text
    for (const auto& row : juce::StringArray::fromLines (tsv))
    {
        juce::StringArray fields;
        fields.addTokens (row, "\t", {});
        // Level 5 rows are words; this also drops the column titles, the page, block and line
        // rows, and words that are blank.
        if (fields.size () < 12 || fields[0] != "5" || fields[11].trim ().isEmpty ())
            continue;
        ScreenWord word;
        word.text = fields[11].trim ();
        word.box = {fields[6].getIntValue (), fields[7].getIntValue (), fields[8].getIntValue (),
                    fields[9].getIntValue ()};
        word.line = fields[2].getIntValue () * 1000000 + fields[3].getIntValue () * 1000 + fields[4].getIntValue ();
        words.push_back (word);
    }
    return words;
}

juce::String readPictureText (const juce::File& picture, const juce::String& psm)
{
    return runTool ({"/usr/bin/env", "OMP_THREAD_LIMIT=1", "/usr/bin/tesseract", picture.getFullPathName (), "-",
                     "--psm", psm},
                    60000)
        .value_or (juce::String ());
}

std::vector<ScreenWord> readAreaWords (const juce::File& picture, juce::Rectangle<int> area, int times,
                                       const std::function<void ()>& whileWaiting)
{
    const juce::TemporaryFile enlarged (".png");
    const auto crop = juce::String (area.getWidth ()) + "x" + juce::String (area.getHeight ()) + "+"
                      + juce::String (area.getX ()) + "+" + juce::String (area.getY ());
    // +repage drops the crop's offset, so that boxes read from the enlarged copy count from the
    // area's own corner.
    if (! runTool ({"convert", picture.getFullPathName (), "-crop", crop, "+repage", "-colorspace", "gray", "-negate",
                    "-resize", juce::String (times * 100) + "%", enlarged.getFile ().getFullPathName ()},
                   15000, whileWaiting))
        return {};
    auto words = readScreenWords (enlarged.getFile (), whileWaiting);
    // Undoes the enlargement, then the crop: with times 3 and an area starting at x 200, a word at
    // x 90 lands at 200 + 30 = 230. Whole-number division could shrink a thin box to 0, hence the
    // minimum of 1. `times` must not be 0.
    for (auto& w : words)
        w.box = {area.getX () + w.box.getX () / times, area.getY () + w.box.getY () / times,
                 juce::jmax (1, w.box.getWidth () / times), juce::jmax (1, w.box.getHeight () / times)};
    return words;
}

std::optional<juce::Rectangle<int>> findWord (const std::vector<ScreenWord>& words, const juce::String& text)
{
    for (const auto& w : words)
        if (w.text == text)
            return w.box;
    return std::nullopt;
}

std::optional<juce::Rectangle<int>> findPhrase (const std::vector<ScreenWord>& words, const juce::String& first,
                                                const juce::String& second)
{
    // Writing the bound as i + 1 keeps an empty list from wrapping size () - 1 round to a huge
    // number. The two words must be neighbours in the list as well as on one line.
    for (size_t i = 0; i + 1 < words.size (); ++i)
        if (words[i].text == first && words[i + 1].text == second && words[i].line == words[i + 1].line)
            return words[i].box.getUnion (words[i + 1].box);
    return std::nullopt;
}

bool hasWordStartingWith (const std::vector<ScreenWord>& words, const juce::String& prefix)
{
    for (const auto& w : words)
        if (w.text.startsWith (prefix))
            return true;
    return false;
}

juce::String wordsAsText (const std::vector<ScreenWord>& words)
{
    juce::StringArray texts;
    for (const auto& w : words)
        texts.add (w.text);
    return texts.joinIntoString (" ");
}

bool EditorOnScreen::chooserShowing () const
{
    return findPhrase (screen, "Output", "Mode").has_value ();
}

namespace
{
bool anyWordHolds (const std::vector<ScreenWord>& words, const juce::String& part)
{
    for (const auto& w : words)
        if (w.text.containsIgnoreCase (part))
            return true;
    return false;
}
} // namespace

// The pill's small letters come back in many spellings ("PW: 12st", "pwiast", "PW:i2st"): its
// two mode words are what is looked for, in any case.
bool EditorOnScreen::pillShowsMpe () const
{
    return anyWordHolds (header, "MPE");
}

bool EditorOnScreen::pillShowsPitchWheelOnly () const
{
    // A header naming both modes counts as MPE, so finding PW is not enough here. With no header
    // words read, both pill queries are false.
    return anyWordHolds (header, "PW") && ! pillShowsMpe ();
}

juce::String EditorOnScreen::describe () const
{
    return "screen: " + wordsAsText (screen) + "\nheader: " + wordsAsText (header);
}

EditorOnScreen readEditorPicture (const juce::File& picture, juce::Rectangle<int> editor,
                                  const std::function<void ()>& whileWaiting)
{
    const auto tool = [&] (const juce::StringArray& args) { return runTool (args, 15000, whileWaiting).has_value (); };
    EditorOnScreen seen;
    if (! picture.existsAsFile ())
        return seen;
    // Tesseract reads dark text on light: light text on the editor's dark panels it often misses.
    const auto sibling = [&] (const char* suffix)
    { return picture.getSiblingFile (picture.getFileNameWithoutExtension () + suffix + ".png"); };
    const auto screen = sibling ("-read"), header = sibling ("-header");
    const auto strip = editor.withHeight (juce::jmin (56, editor.getHeight ()));
    const auto crop = juce::String (strip.getWidth ()) + "x" + juce::String (strip.getHeight ()) + "+"
                      + juce::String (strip.getX ()) + "+" + juce::String (strip.getY ());
    // Read at two sizes: what one misses, the other mostly sees.
    for (const char* size : {"300%", "400%"})
        if (tool ({"convert", picture.getFullPathName (), "-crop", crop, "+repage", "-colorspace", "gray", "-negate",
                   "-resize", size, header.getFullPathName ()}))
            for (auto& word : readScreenWords (header, whileWaiting))
                seen.header.push_back (std::move (word));
    // This copy keeps its size, so screen boxes are in screen pixels. Header boxes are in pixels
    // of the strip enlarged 3 or 4 times and cannot be compared with them.
    if (tool ({"convert", picture.getFullPathName (), "-colorspace", "gray", "-negate", screen.getFullPathName ()}))
        seen.screen = readScreenWords (screen, whileWaiting);
    return seen;
}

} // namespace quirkstave::test
