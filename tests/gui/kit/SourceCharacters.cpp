/*
 * Finds the non-ASCII characters that C++ source text hands to a program. A scanner walks the text
 * once, decodes the literals and collects their characters, and blanks comments and literals in a
 * copy of the same length. Regular expressions then search that copy for numbers used as
 * characters, so digits inside a string or comment cannot match. The result lists the literals'
 * characters first and the numeric ones after them, pattern by pattern: it is not sorted by line,
 * and a character may occur more than once. A separate function picks the source files to look at.
 */
#include "tests/gui/kit/SourceCharacters.h"

#include <regex>
#include <string>

namespace quirkstave::test
{
namespace
{
bool isIdentifierChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Used for characters in literals and for those written as numbers, so both spellings are filtered
// alike.
bool isInvisible (juce::juce_wchar c) noexcept
{
    return c == 0xad || (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2060 && c <= 0x2064)
           || c == 0xfeff;
}

// The buffer holds more than the four bytes of the longest UTF-8 sequence; write adds no
// terminator, so the length is worked out apart.
void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    char buffer[8] = {};
    const auto length = juce::CharPointer_UTF8 (buffer).getBytesRequiredFor (c);
    juce::CharPointer_UTF8 (buffer).write (c);
    out.append (buffer, length);
}

// Negative for a character that is no hex digit, which is what ends the digit loops. The cast
// through unsigned char keeps a byte above 0x7f from becoming a negative, sign-extended value.
int hexValue (char c) noexcept
{
    return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c);
}

// i is the next unread position and line the line it stands on, so code that moves i past a
// newline must count it too. The source is held by reference and has to outlive the scanner.
struct Scanner
{
    const std::string& src;
    std::string code; // the text with comments and literals blanked, newlines kept
    std::vector<SourceCharacter> found;
    size_t i = 0;
    int line = 1;

    explicit Scanner (const std::string& text) : src (text), code (text) {}

    // Overwrites the half-open range instead of erasing it: an offset in code stays the same
    // offset in src, and the kept newlines let lineAt find the source line.
    void blank (size_t from, size_t to)
    {
        for (size_t k = from; k < to && k < code.size (); ++k)
            if (code[k] != '\n')
                code[k] = ' ';
    }

    // The identifier just before position p in the source (a literal's prefix).
    std::string identifierBefore (size_t p) const
    {
        size_t start = p;
        while (start > 0 && isIdentifierChar (src[start - 1]))
            --start;
        return src.substr (start, p - start);
    }

    // Reports at the line where the literal opens, even for a raw string over several lines. Bytes
    // that are not UTF-8 give one 0xfffd for the whole literal.
    void collect (const std::string& bytes, int atLine)
    {
        const auto* data = bytes.data ();
        if (! juce::CharPointer_UTF8::isValidString (data, (int) bytes.size ()))
        {
            found.push_back ({0xfffd, atLine});
            return;
        }
        const auto text = juce::String::fromUTF8 (data, (int) bytes.size ());
        for (auto p = text.getCharPointer (); ! p.isEmpty ();)
        {
            const auto c = p.getAndAdvance ();
            if (c >= 0x80 && ! isInvisible (c))
                found.push_back ({c, atLine});
        }
    }

    // Reads an escape after the backslash at i; appends its bytes.
    void escape (std::string& bytes)
    {
        const char e = src[i];
        if (e == 'x')
        {
            ++i;
            // Takes as many hex digits as follow, as C++ does; the cap stops a long run from
            // overflowing. Values up to 0xff go in as raw bytes, so "\xe2\x99\xaa" builds three
            // bytes that collect decodes together as U+266A.
            juce::int64 value = 0;
            while (i < src.size () && hexValue (src[i]) >= 0)
                value = juce::jmin<juce::int64> (value * 16 + hexValue (src[i++]), 0x7fffffff);
            if (value <= 0xff)
                bytes += (char) value;
            else
                appendUtf8 (bytes, (juce::juce_wchar) value); // a wide literal's code unit
            return;
        }
        if (e == 'u' || e == 'U')
        {
            ++i;
            const int digits = e == 'u' ? 4 : 8;
            juce::juce_wchar value = 0;
            for (int k = 0; k < digits && i < src.size () && hexValue (src[i]) >= 0; ++k)
                value = value * 16 + (juce::juce_wchar) hexValue (src[i++]);
            appendUtf8 (bytes, value);
            return;
        }
        if (e >= '0' && e <= '7')
        {
            // At most three octal digits make one byte: \342 is 3 * 64 + 4 * 8 + 2 = 226, the same
            // byte as \xe2.
            int value = 0;
            for (int k = 0; k < 3 && i < src.size () && src[i] >= '0' && src[i] <= '7'; ++k)
                value = value * 8 + (src[i++] - '0');
            bytes += (char) value;
            return;
        }
        // The exact character does not matter, since collect drops whatever is below 0x80. A
        // backslash before a newline continues the literal, and the newline is counted here
        // because quoted does not see it.
        bytes += e == '\n' ? ' ' : 'e'; // \n, \t, \\, \" and the like: ASCII
        if (e == '\n')
            ++line;
        ++i;
    }

    // Starts at the opening quote. An unescaped newline ends the literal too, so an unclosed quote
    // cannot swallow the rest of the text; that newline is left for run to count.
    void quoted (char quote)
    {
        const size_t start = i;
        const int atLine = line;
        std::string bytes;
        ++i;
        while (i < src.size () && src[i] != quote && src[i] != '\n')
        {
            if (src[i] == '\\' && i + 1 < src.size ())
            {
                ++i;
                escape (bytes);
            }
            else
                bytes += src[i++];
        }
        if (i < src.size () && src[i] == quote)
            ++i;
        blank (start, i);
        collect (bytes, atLine);
    }

    // Escapes mean nothing here, so the content is taken as it stands. For R"x(a)x" the text
    // between the quote and the parenthesis is x, which makes the closing sequence )x". Without a
    // closing sequence the content runs to the end of the text.
    void raw ()
    {
        const size_t start = i;
        const int atLine = line;
        const auto open = src.find ('(', i);
        if (open == std::string::npos)
        {
            i = src.size ();
            return;
        }
        const auto closing = ")" + src.substr (i + 1, open - i - 1) + "\"";
        const auto end = src.find (closing, open);
        const auto contentEnd = end == std::string::npos ? src.size () : end;
        const auto content = src.substr (open + 1, contentEnd - open - 1);
        for (char c : content)
            if (c == '\n')
                ++line;
        i = end == std::string::npos ? src.size () : end + closing.size ();
        blank (start, i);
        collect (content, atLine);
    }

    void run ()
    {
        while (i < src.size ())
        {
            const char c = src[i];
            if (c == '\n')
            {
                ++line;
                ++i;
            }
            else if (c == '/' && i + 1 < src.size () && src[i + 1] == '/')
            {
                const auto end = src.find ('\n', i);
                const auto to = end == std::string::npos ? src.size () : end;
                blank (i, to);
                i = to;
            }
            else if (c == '/' && i + 1 < src.size () && src[i + 1] == '*')
            {
                const auto end = src.find ("*/", i + 2);
                const auto to = end == std::string::npos ? src.size () : end + 2;
                for (size_t k = i; k < to; ++k)
                    if (src[k] == '\n')
                        ++line;
                blank (i, to);
                i = to;
            }
            else if (c == '"')
            {
                const auto prefix = identifierBefore (i);
                if (prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR")
                    raw ();
                else
                    quoted ('"');
            }
            else if (c == '\'')
            {
                // In 1'000 the text before the quote is "1", which is no encoding prefix, so just
                // the quote is skipped; u8'a' is read as a literal.
                const auto prefix = identifierBefore (i);
                // After a number, a quote separates digits.
                if (! prefix.empty () && prefix != "u8" && prefix != "u" && prefix != "U" && prefix != "L")
                    ++i;
                else
                    quoted ('\'');
            }
            else
                ++i;
        }
    }
};

// Base 0 lets the prefix choose hex, octal or decimal: 0x26'6a loses its separator and gives 9834.
// A number too large for 64 bits gives -1, which the range check in add drops.
juce::int64 numberValue (const std::string& literal)
{
    std::string digits;
    for (char c : literal)
        if (c != '\'')
            digits += c;
    try
    {
        return std::stoll (digits, nullptr, 0);
    }
    catch (...)
    {
        return -1;
    }
}

int lineAt (const std::string& text, size_t offset)
{
    int line = 1;
    for (size_t k = 0; k < offset && k < text.size (); ++k)
        if (text[k] == '\n')
            ++line;
    return line;
}
} // namespace

std::vector<SourceCharacter> sourceCharacters (const juce::String& cppText)
{
    const std::string text = cppText.toStdString ();
    Scanner scanner (text);
    scanner.run ();
    auto found = std::move (scanner.found);

    // The one capturing group in these patterns is the number, so group 1 can be read whichever
    // pattern matched.
    const std::string number = R"((0[xX][0-9a-fA-F']+|[0-9][0-9']*))";
    const std::string wchar = R"((?:juce\s*::\s*)?juce_wchar)";
    const std::regex single[] = {
        std::regex (R"(\(\s*(?:const\s+)?)" + wchar + R"(\s*\)\s*\(?\s*)" + number),
        std::regex (R"(static_cast\s*<\s*(?:const\s+)?)" + wchar + R"(\s*>\s*\(\s*)" + number + R"(\s*\))"),
        std::regex (R"(\b)" + wchar + R"(\s*[({]\s*)" + number + R"(\s*[)}])"),
        std::regex (R"(charToString\s*\(\s*)" + number + R"(\s*\))"),
    };
    // No semicolon, brace or parenthesis may stand between the type and the opening brace, which
    // keeps the list within the same declaration.
    const std::regex list (R"(\bjuce_wchar\b[^;{}()]*\{([^{};]*)\})");
    const std::regex anyNumber (R"(\b)" + number);

    const auto add = [&found] (juce::int64 value, int line)
    {
        if (value >= 0x80 && value <= 0x10ffff && ! isInvisible ((juce::juce_wchar) value))
            found.push_back ({(juce::juce_wchar) value, line});
    };
    const auto& code = scanner.code;
    for (const auto& pattern : single)
        for (std::sregex_iterator it (code.begin (), code.end (), pattern), end; it != end; ++it)
            add (numberValue ((*it)[1].str ()), lineAt (code, (size_t) it->position (1)));
    for (std::sregex_iterator it (code.begin (), code.end (), list), end; it != end; ++it)
    {
        const auto items = (*it)[1].str ();
        // Matches inside the list are counted from its own start, so the list's offset in code is
        // added to find the line.
        const auto at = (size_t) it->position (1);
        for (std::sregex_iterator n (items.begin (), items.end (), anyNumber); n != end; ++n)
            add (numberValue ((*n)[1].str ()), lineAt (code, at + (size_t) n->position (1)));
    }
    return found;
}

juce::Array<juce::File> programSourceFiles (const juce::File& sourceRoot)
{
    // The names are tested for folders directly under the root; a folder further down is searched
    // whatever its name. Files lying in the root itself are not listed.
    const juce::StringArray notProgram{"tests", "bench", "fuzz", "scripts", "cmake"};
    juce::Array<juce::File> files;
    for (const auto& folder : sourceRoot.findChildFiles (juce::File::findDirectories, false))
    {
        const auto name = folder.getFileName ();
        if (notProgram.contains (name) || name.startsWith (".") || name.startsWith ("build"))
            continue;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.cpp;*.h"))
            files.add (file);
    }
    files.sort ();
    return files;
}

} // namespace quirkstave::test
