/*
 * Runs the probe and extract commands, each answering with one JSON object on the given stream and
 * an exit code. runExtractCommand checks the path and reads the sketch once into memory together
 * with its SHA-256. Both commands then parse that buffer and not the file, so the reported hash
 * belongs to the bytes that were parsed even if the file changes meanwhile. Extract goes on to
 * parse its options, build the clip and hand it to publishClip. Replies are printed in one place,
 * which also passes the exit code back to the caller.
 */
#include "extract/ExtractCommand.h"

#include "extract/ClipPublishing.h"
#include "extract/NoteExtraction.h"
#include "extract/SketchCheck.h"
#include "extract/SketchProbe.h"

#include "settings/RegularFile.h"
#include "settings/SafeJson.h"
#include "sketch/Sha256.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace quirkstave
{
namespace
{
/** An object whose properties keep the order they were set in. */
struct Reply
{
    // Counted by reference, so a nested object lives on in the var that holds it after its Reply
    // has gone out of scope.
    juce::DynamicObject::Ptr object{new juce::DynamicObject ()};

    Reply& set (const char* key, const juce::var& value)
    {
        object->setProperty (key, value);
        return *this;
    }
};

// A void var is written as null, so the key stays in the reply and a missing value differs from
// real text.
juce::var textOrNull (const juce::String& text)
{
    return text.isEmpty () ? juce::var () : juce::var (text);
}

// Returns the exit code unchanged, so a caller can print and leave in one statement. The length is
// in UTF-8 bytes, not characters, and the flush hands the reply on before the process ends.
int print (const Reply& reply, int exitCode, std::FILE* out)
{
    const auto text = toJsonText (juce::var (reply.object.get ()), false, 15) + "\n";
    std::fwrite (text.toRawUTF8 (), 1, text.getNumBytesAsUTF8 (), out);
    std::fflush (out);
    return exitCode;
}

/** Starts with "/". JUCE's own test also takes "~", which it would expand to the home folder. */
bool isAbsolute (const juce::String& path)
{
    return path.startsWithChar ('/');
}

/** The sketch's bytes and their SHA-256, taken while each piece is still in the cache. */
struct LoadedSketch
{
    juce::HeapBlock<char> bytes;
    // Bytes actually read. The buffer is usually larger, so readers must go by this.
    std::size_t size = 0;
    juce::String sha256;
    // Set on a load that otherwise succeeded, so it must be checked besides loadSketch's return
    // value.
    bool tooLarge = false;
};

/** The whole file in one buffer of its size, reading no more than the size limit allows even if
    the file grows meanwhile. */
bool loadSketch (const juce::String& path, LoadedSketch& sketch)
{
    juce::int64 opened = 0;
    const int fd = openRegularDescriptor (juce::File (path), std::numeric_limits<juce::int64>::max (), opened);

    if (fd < 0)
        return false;

    struct stat info
    {
    };
    // One byte past the maximum is enough to prove a sketch too large without reading the rest.
    const auto limit = static_cast<std::size_t> (maxSketchFileBytes) + 1;
    // Asks the open descriptor, so the answer is about the file being read even if the path now
    // names another.
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);

    // One byte beyond the size that fstat gave shows whether the file grew.
    std::size_t capacity = ok ? std::min (static_cast<std::size_t> (std::max<off_t> (info.st_size, 0)) + 1, limit) : 0;
    // A file of 1000 bytes gets 1001: the first read can bring all 1000, and the next asks for one
    // byte and gets 0, the end.
    sketch.bytes.malloc (capacity);
    Sha256 hash;

    while (ok && sketch.size < limit)
    {
        // Only a file that grew fills the spare byte. Capacity then doubles, 1001 to 2002, up to
        // the limit. At the limit the loop ends first, so read is never asked for 0 bytes, which
        // would look like the end of the file.
        if (sketch.size == capacity)
        {
            capacity = std::min (capacity * 2, limit);
            sketch.bytes.realloc (capacity);
        }

        constexpr std::size_t piece = 1 << 20;
        const auto got = ::read (fd, sketch.bytes + sketch.size, std::min (piece, capacity - sketch.size));

        if (got < 0 && errno == EINTR)
            continue;

        // Zero is the end of the file; a negative result other than an interrupted call fails the
        // load.
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }

        // Hashed before size moves on, because size still marks where this piece begins.
        hash.add (sketch.bytes + sketch.size, static_cast<std::size_t> (got));
        sketch.size += static_cast<std::size_t> (got);
    }

    ::close (fd);
    // Exactly maxSketchFileBytes is accepted; one byte more is not.
    sketch.tooLarge = sketch.size > static_cast<std::size_t> (maxSketchFileBytes);
    sketch.sha256 = hash.toHexString ();
    return ok;
}

// A pattern without states gets an empty array, not null.
juce::var patternJson (const PatternSummary& pattern)
{
    juce::Array<juce::var> states;

    for (const auto& state : pattern.states)
    {
        Reply s;
        s.set ("id", state.id).set ("name", state.name).set ("note_count", state.noteCount);
        states.add (juce::var (s.object.get ()));
    }

    Reply p;
    p.set ("id", pattern.id)
        .set ("name", pattern.name)
        .set ("note_count", pattern.noteCount)
        .set ("live_state", pattern.liveState)
        .set ("states", states);
    return juce::var (p.object.get ());
}

// The size is the number of bytes read, passed in by the caller, and not the file's size at the
// time of printing.
int printProbe (const juce::File& file, juce::int64 size, const SketchProbe& probe, std::FILE* out)
{
    Reply identity;
    // Absent ids and dates become null, while display_name is written as it is, even when empty.
    identity.set ("sketch_id", textOrNull (probe.sketchId))
        .set ("revision_id", textOrNull (probe.revisionId))
        .set ("parent_revision_id", textOrNull (probe.parentRevisionId))
        .set ("revision_kind", textOrNull (probe.revisionKind))
        .set ("created_at", textOrNull (probe.createdAt))
        .set ("display_name", probe.displayName)
        .set ("dirty", probe.dirty);

    juce::Array<juce::var> patterns;

    for (const auto& pattern : probe.patterns)
        patterns.add (patternJson (pattern));

    Reply reply;
    // A bpm of 0 or below is written as null, so it is not taken for a tempo.
    reply.set ("ok", true)
        .set ("path", file.getFullPathName ())
        .set ("bytes", size)
        .set ("sha256", probe.sha256)
        .set ("app_version", probe.appVersion)
        .set ("schema", textOrNull (probe.schema))
        .set ("identity", juce::var (identity.object.get ()))
        .set ("bound_pattern", probe.boundPattern)
        .set ("live_state", probe.liveState)
        .set ("pattern_count", probe.patternCount)
        .set ("note_count", probe.noteCount)
        .set ("bpm", probe.bpm > 0.0 ? juce::var (probe.bpm) : juce::var ())
        .set ("patterns", patterns);
    return print (reply, exitOk, out);
}

/** The options of extract, as parsed. */
struct ExtractOptions
{
    ExtractRequest request;
    bool haveSha = false;
    // Both may be given; runExtract then uses out and ignores cacheDir.
    juce::String out, cacheDir;
    bool overwrite = false;
};

/** Empty on success, else the bad_request text. */
juce::String parseExtractOptions (const juce::StringArray& arguments, ExtractOptions& options)
{
    juce::StringArray seen;
    bool haveAppVersion = false;

    // Starts behind the command and the sketch path.
    for (int i = 2; i < arguments.size (); ++i)
    {
        const auto& name = arguments[i];

        if (! name.startsWith ("--"))
            return "unexpected argument " + name;

        // Refusing repeats means that a later value never silently replaces an earlier one.
        if (seen.contains (name))
            return "duplicate option " + name;

        seen.add (name);

        if (name == "--overwrite")
        {
            options.overwrite = true;
            continue;
        }

        // Checked before the name is known to be valid, so an unknown option at the very end is
        // reported as needing a value.
        if (i + 1 >= arguments.size ())
            return name + " needs a value";

        // Steps over the value so the loop does not read it as an option. It is taken as it
        // stands: after --app-version, even "--overwrite" is a value.
        const auto& value = arguments[++i];

        if (name == "--source-sha256")
        {
            if (! isSha256Hex (value))
                return "--source-sha256 must be 64 hex characters (from probe)";

            options.request.sourceSha256 = value;
            options.haveSha = true;
        }
        else if (name == "--pattern" || name == "--state")
        {
            // The check also limits the id to nine digits, so getIntValue below cannot overflow.
            if (! isDecimalId (value))
                return name + " must be a non-negative decimal id";

            (name == "--pattern" ? options.request.pattern : options.request.state) = value.getIntValue ();
        }
        else if (name == "--out" || name == "--cache-dir")
        {
            if (! isAbsolute (value))
                return name + " must be an absolute path";

            (name == "--out" ? options.out : options.cacheDir) = value;
        }
        else if (name == "--app-version")
        {
            if (value.length () < 1 || value.length () > 64)
                return "--app-version must be 1-64 characters";

            options.request.appVersion = value;
            haveAppVersion = true;
        }
        else
        {
            return "unknown option " + name;
        }
    }

    // Comes after the loop, so options may stand in any order and a malformed one is reported
    // first. A missing output option is left to runExtract.
    if (! options.haveSha)
        return "--source-sha256 <64 hex> is required (from probe)";

    if (! haveAppVersion)
        options.request.appVersion = "quirkstave-extract";

    return {};
}

// Maps the codes of extractNotes. A code not named here, a newly added one included, ends as
// exitRefused.
int exitCodeFor (const juce::String& code)
{
    if (code == "source_changed")
        return exitSourceChanged;

    if (code == "unknown_pattern" || code == "unknown_state")
        return exitUnknownPatternOrState;

    if (code == "bad_request")
        return exitBadRequest;

    return exitRefused;
}

int runExtract (const juce::StringArray& arguments, const LoadedSketch& sketch, std::FILE* out)
{
    ExtractOptions options;
    const auto badOption = parseExtractOptions (arguments, options);

    if (badOption.isNotEmpty ())
        return printErrorReply (exitBadRequest, "bad_request", badOption, out);

    // The request carries the hash the caller expects, and the last argument is the hash of the
    // bytes just read.
    const auto result = extractNotes (sketch.bytes, sketch.size, options.request, sketch.sha256);

    if (! result.ok)
    {
        Reply reply;
        // Built here and not by printErrorReply, because this reply also carries source_sha256.
        reply.set ("ok", false)
            .set ("code", result.code)
            .set ("error", result.error)
            .set ("source_sha256", result.sourceSha256);
        return print (reply, exitCodeFor (result.code), out);
    }

    juce::File target;
    bool fromCache = false;

    if (options.out.isNotEmpty ())
    {
        target = juce::File (options.out);
    }
    else if (options.cacheDir.isNotEmpty ())
    {
        // Named by the clip's own hash, so equal clips share one file. Lower case keeps one hash
        // from leading to two names.
        target = juce::File (options.cacheDir)
                     .getChildFile ("cache")
                     .getChildFile ("clips")
                     .getChildFile (result.clipSha256.toLowerCase () + ".qvnotes");
        fromCache = true;
    }
    else
    {
        // Reached only after a successful extraction, so errors in the sketch or the request are
        // reported before a missing output option.
        return printErrorReply (exitBadRequest, "bad_request", "--out or --cache-dir is required", out);
    }

    // For a cache target, an equal file is kept and a differing one replaced even without
    // --overwrite. For --out, an existing file needs that option.
    const auto published =
        publishClip (target, result.document.getData (), result.document.getSize (), fromCache, options.overwrite);

    // The code follows whether the target stood there, not what failed after it.
    if (! published.ok)
        return printErrorReply (published.existed ? exitOutputExists : exitRefused,
                                published.existed ? "output_exists" : "refused", published.error, out);

    Reply reply;
    // out is the path as requested: if it is a symbolic link, publishClip follows it without
    // changing target here.
    reply.set ("ok", true)
        .set ("source_sha256", result.sourceSha256)
        .set ("clip_sha256", result.clipSha256)
        .set ("out", target.getFullPathName ())
        .set ("bytes", static_cast<juce::int64> (result.document.getSize ()))
        .set ("cached", fromCache && published.cached)
        .set ("repaired", fromCache && published.repaired)
        .set ("notes", result.noteCount)
        .set ("pattern", result.pattern)
        .set ("pattern_name", result.patternName)
        .set ("state", result.state)
        .set ("native_format", "quirkstave-notes/v1");
    return print (reply, exitOk, out);
}
} // namespace

// Nine digits reach at most 999999999, which fits an int. Signs and spaces are refused, but
// leading zeros pass: "007" is 7.
bool isDecimalId (const juce::String& text)
{
    return text.length () >= 1 && text.length () <= 9 && text.containsOnly ("0123456789");
}

// Both letter cases pass, so code that compares or names by a hash has to settle the case itself.
bool isSha256Hex (const juce::String& text)
{
    return text.length () == 64 && text.containsOnly ("0123456789abcdefABCDEF");
}

int printErrorReply (int exitCode, const juce::String& code, const juce::String& error, std::FILE* out)
{
    Reply reply;
    reply.set ("ok", false).set ("code", code).set ("error", error);
    return print (reply, exitCode, out);
}

int runExtractCommand (const juce::StringArray& arguments, std::FILE* out)
{
    // Command and path are both needed; anything after them is read only by extract.
    if (arguments.size () < 2)
        return printErrorReply (exitBadRequest, "bad_request",
                                "usage: quirkstave-extract probe|extract <file.qv> [options]", out);

    const auto& path = arguments[1];

    // Only a regular file: a device or a pipe has no size to check and may never end.
    if (! isAbsolute (path) || ! isRegularFile (juce::File (path)))
        return printErrorReply (exitBadRequest, "bad_request", "the sketch path must be absolute and exist", out);

    const juce::File file (path);

    // Turns a large file away before a buffer is allocated. The check after loading is still
    // needed, since the file may grow in between.
    if (file.getSize () > maxSketchFileBytes)
        return printErrorReply (exitRefused, "refused", "sketch larger than 64 MiB", out);

    LoadedSketch sketch;

    if (! loadSketch (path, sketch))
        return printErrorReply (exitRefused, "refused", "cannot read the sketch", out);

    if (sketch.tooLarge)
        return printErrorReply (exitRefused, "refused", "sketch larger than 64 MiB", out);

    // Looked at only after the sketch is loaded, so with a bad path and a misspelled command the
    // path is what gets reported.
    const auto& command = arguments[0];

    if (command == "probe")
    {
        const auto probe = probeSketch (sketch.bytes, sketch.size, sketch.sha256);

        if (! probe.ok)
            return printErrorReply (exitRefused, "refused", probe.error, out);

        return printProbe (file, static_cast<juce::int64> (sketch.size), probe, out);
    }

    if (command == "extract")
        return runExtract (arguments, sketch, out);

    return printErrorReply (exitBadRequest, "bad_request", "command must be probe or extract", out);
}

} // namespace quirkstave
