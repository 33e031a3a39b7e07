#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

namespace quirkstave::test
{

/** One word tesseract read off a picture, with its box in the picture's pixels and the line it
    sits on (words of one line share the number). */
struct ScreenWord
{
    juce::String text;
    juce::Rectangle<int> box;
    int line = 0;
};

/** Whether the tools that drive and read a screen are installed (xdotool, ImageMagick, tesseract),
    and the extra programs named by their full paths. Any thread. */
bool screenToolsPresent (const juce::StringArray& extraPrograms = {});

/** Runs a program to its end and returns what it printed, or nothing when it did not start, ran
    past timeoutMs or failed. whileWaiting, when set, is called every few milliseconds meanwhile
    (a test that must keep a message loop turning). Any thread. */
std::optional<juce::String> runTool (const juce::StringArray& args, int timeoutMs,
                                     const std::function<void ()>& whileWaiting = {});

/** The words of a picture file as tesseract reads sparse text: on one thread, so a loaded
    machine's other tests keep their cores. Empty when tesseract is missing or fails. Any thread. */
std::vector<ScreenWord> readScreenWords (const juce::File& picture, const std::function<void ()>& whileWaiting = {});

/** The text of a picture file as tesseract reads it with page segmentation mode `psm` ("11"
    sparse text, "6" one block, "7" one line), on one thread: its default threads spin and crawl
    on a loaded machine (20 s for a header strip that takes a quarter of a second alone). Empty
    when tesseract is missing or fails. Any thread. */
juce::String readPictureText (const juce::File& picture, const juce::String& psm = "11");

/** The words of one area of a picture file, read enlarged `times` times and dark on light (small
    light text on a dark panel that a reading of the whole picture misses), with their boxes in
    the picture's own pixels. Empty when a tool is missing or fails. Any thread. */
std::vector<ScreenWord> readAreaWords (const juce::File& picture, juce::Rectangle<int> area, int times,
                                       const std::function<void ()>& whileWaiting = {});

/** The box of the first word that is `text`, if the words hold it. Pure. */
std::optional<juce::Rectangle<int>> findWord (const std::vector<ScreenWord>& words, const juce::String& text);

/** The box of `first` followed on its line by `second` (exact words), if the words hold it. Pure. */
std::optional<juce::Rectangle<int>> findPhrase (const std::vector<ScreenWord>& words, const juce::String& first,
                                                const juce::String& second);

/** Whether any word begins with the prefix. Pure. */
bool hasWordStartingWith (const std::vector<ScreenWord>& words, const juce::String& prefix);

/** All the words on one line, for a failure message. Pure. */
juce::String wordsAsText (const std::vector<ScreenWord>& words);

/** The editor as a user sees it on an X screen: every word of the screen, and the words of the
    editor's header strip (the output-mode pill's text is small, so the strip is read enlarged and
    dark on light). */
struct EditorOnScreen
{
    std::vector<ScreenWord> screen, header;

    /** The first-run output-mode chooser's title is on screen. */
    bool chooserShowing () const;
    /** The header's output-mode pill names MPE (with or without the pitch wheel's range beside
        it). The header strip is read at two sizes; its words are those of both readings. */
    bool pillShowsMpe () const;
    /** The pill names the pitch wheel alone: the Pitch Wheel output mode. */
    bool pillShowsPitchWheelOnly () const;
    juce::String describe () const;
};

/** Reads a picture of the whole screen (a PNG, as XScreen::screenshot keeps it; the pictures read
    are kept beside it). `editor` is the editor's place on the screen. Any thread. */
EditorOnScreen readEditorPicture (const juce::File& picture, juce::Rectangle<int> editor,
                                  const std::function<void ()>& whileWaiting = {});

} // namespace quirkstave::test
