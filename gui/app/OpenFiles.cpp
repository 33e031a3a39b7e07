/*
 * Turns command lines and handed-over path lists into existing files, all of them judged by
 * isOpenablePath, and keeps the one list of files waiting to be opened.
 */
#include "gui/app/OpenFiles.h"

namespace quirkstave
{

juce::Array<juce::File>& pendingOpenFiles ()
{
    static juce::Array<juce::File> files;
    return files;
}

juce::Array<juce::File> parseCommandLineFiles (const juce::String& commandLine)
{
    juce::StringArray tokens;
    // The quotes stay on the tokens, hence the stripping below: "/a b.qv" -x gives two tokens, and
    // -x is then dropped.
    tokens.addTokens (commandLine, " ", "\"");

    juce::Array<juce::File> files;
    for (auto token : tokens)
    {
        token = token.trim ();
        if (token.startsWithChar ('"') || token.startsWithChar ('\''))
        {
            token = token.substring (1);
            if (token.endsWithChar ('"') || token.endsWithChar ('\''))
                token = token.dropLastCharacters (1);
        }
        if (isOpenablePath (token))
            files.add (juce::File (token));
    }
    return files;
}

bool isOpenablePath (const juce::String& path)
{
    // juce::File wants an absolute path, so the slash is tested before one is built.
    return path.startsWithChar ('/') && juce::File (path).existsAsFile ();
}

juce::Array<juce::File> openableFiles (const juce::StringArray& paths)
{
    juce::Array<juce::File> files;
    for (const auto& p : paths)
        if (isOpenablePath (p))
            files.add (juce::File (p));
    return files;
}

juce::File firstSketchFile (const juce::Array<juce::File>& files)
{
    for (const auto& f : files)
        if (f.getFileExtension ().equalsIgnoreCase (".qv"))
            return f;
    return {};
}

} // namespace quirkstave
