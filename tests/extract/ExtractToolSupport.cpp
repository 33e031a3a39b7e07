/*
 * Starts programs and captures what they print, and builds the sketches and files the extract
 * tests work on. A tool call runs the built executable, then hands its standard output to a Python
 * script that checks it strictly as JSON, and returns both the raw run and the parsed reply.
 * Failures are returned as values, so the tests decide what to assert. The sketch helpers go from
 * notes to XML to the binary container.
 */
#include "tests/extract/ExtractToolSupport.h"

#include "sketch/NoteXml.h"
#include "tests/support/NoteBuilder.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quirkstave::test
{
namespace
{
// The raw string passes the backslash escapes on for Python to interpret. Decoding stops after the
// first value, and what follows must be exactly one line feed: {} with one passes, with two it is
// a problem. One entry is printed per text, in order.
const char* const replyChecker = R"(
import json, sys
blob = sys.stdin.buffer.read().decode('utf-8')
out = []
for text in blob.split('\x1e'):
    try:
        if not text.endswith('\n') or text.endswith('\n\n'):
            raise ValueError('the reply must end in exactly one line feed')
        value, end = json.JSONDecoder().raw_decode(text)
        if text[end:] != '\n':
            raise ValueError('text after the object: %r' % text[end:end + 40])
        if not isinstance(value, dict):
            raise ValueError('the reply is not an object')
        out.append({'reply': value})
    except Exception as e:
        out.append({'problem': str(e) or type(e).__name__})
print(json.dumps(out))
)";
} // namespace

// Needs at least one argument, and the first must be a path, since posix_spawn does not search
// PATH. If the pipes or the process cannot be made, the result comes back with its initial values.
ProcessRun runProcess (const std::vector<std::string>& argv, const std::string& input)
{
    ProcessRun result;
    int inPipe[2], outPipe[2], errPipe[2];

    // Close-on-exec keeps these ends out of other children, which tests start from several threads
    // at once. A stray copy of a write end would hold back the end of the stream. The dup2 copies
    // made below do stay open in the child.
    if (::pipe2 (inPipe, O_CLOEXEC) != 0 || ::pipe2 (outPipe, O_CLOEXEC) != 0 || ::pipe2 (errPipe, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2 (&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2 (&actions, errPipe[1], 2);

    std::vector<char*> args;

    for (const auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str ()));

    args.push_back (nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawn (&pid, args[0], &actions, nullptr, args.data (), environ);
    // The child has its own copies by now. The parent must close its copies of the child's ends,
    // or reading the output would never reach the end.
    posix_spawn_file_actions_destroy (&actions);
    ::close (inPipe[0]);
    ::close (outPipe[1]);
    ::close (errPipe[1]);

    if (spawned != 0)
    {
        ::close (inPipe[1]);
        ::close (outPipe[0]);
        ::close (errPipe[0]);
        return result;
    }

    std::size_t inputSent = 0;
    int inFd = inPipe[1];

    // With no input the child sees the end of its standard input at once. Otherwise the pipe is
    // made non-blocking, so a large write cannot stall while the child waits for its own output to
    // be read.
    if (input.empty ())
    {
        ::close (inFd);
        inFd = -1;
    }
    else
    {
        ::fcntl (inFd, F_SETFL, O_NONBLOCK);
    }

    bool outOpen = true, errOpen = true;
    char buffer[65536];

    while (outOpen || errOpen)
    {
        pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        // poll skips negative descriptors, so a finished stream drops out without moving the
        // others.
        fds[0].fd = outOpen ? outPipe[0] : -1;
        fds[1].fd = errOpen ? errPipe[0] : -1;

        if (::poll (fds, 3, 60000) <= 0)
            break;

        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0)
        {
            // The pipe may take only part: if 65536 of 100000 bytes fit, the next write starts at
            // 65536.
            const auto n = ::write (inFd, input.data () + inputSent, input.size () - inputSent);

            if (n > 0)
                inputSent += static_cast<std::size_t> (n);

            if (n < 0 || inputSent == input.size ())
            {
                ::close (inFd);
                inFd = -1;
            }
        }

        for (int i = 0; i < 2; ++i)
        {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;

            // A hang-up can arrive while data is still in the pipe, so a stream counts as finished
            // only when read returns nothing more.
            const auto n = ::read (fds[i].fd, buffer, sizeof (buffer));

            if (n > 0)
                (i == 0 ? result.out : result.err).append (buffer, static_cast<std::size_t> (n));
            else
                (i == 0 ? outOpen : errOpen) = false;
        }
    }

    if (inFd >= 0)
        ::close (inFd);

    ::close (outPipe[0]);
    ::close (errPipe[0]);

    int status = 0;
    ::waitpid (pid, &status, 0);

    if (WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        result.signal = WTERMSIG (status);

    return result;
}

std::string extractToolPath ()
{
    return std::string (QUIRKSTAVE_BUILD_DIR) + "/artefacts/quirkstave-extract";
}

std::vector<juce::var> parseRepliesWithPython (const std::vector<std::string>& replies,
                                               std::vector<std::string>& problems)
{
    std::string joined;

    // The separator goes between replies and not after the last, so the script's split gives as
    // many texts as there are replies.
    for (std::size_t i = 0; i < replies.size (); ++i)
        joined += (i > 0 ? "\x1e" : "") + replies[i];

    const auto checked = runProcess ({"/usr/bin/python3", "-c", replyChecker}, joined);
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (checked.out.c_str ()));

    std::vector<juce::var> values (replies.size ());
    // Every reply starts out as failed and is cleared only by a parsed entry, so a missing
    // interpreter or unusable output is reported for all of them.
    problems.assign (replies.size (), "python3 gave no answer: " + checked.err);

    if (auto* list = parsed.getArray (); list != nullptr && list->size () == static_cast<int> (replies.size ()))
    {
        for (int i = 0; i < list->size (); ++i)
        {
            const auto& entry = list->getReference (i);

            if (entry.hasProperty ("reply"))
            {
                values[static_cast<std::size_t> (i)] = entry["reply"];
                problems[static_cast<std::size_t> (i)].clear ();
            }
            else
            {
                problems[static_cast<std::size_t> (i)] = entry["problem"].toString ().toStdString ();
            }
        }
    }

    return values;
}

// A tool that could not start leaves empty output, which surfaces as a reply problem.
ToolCall callTool (const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{extractToolPath ()};
    argv.insert (argv.end (), arguments.begin (), arguments.end ());

    ToolCall call;
    call.run = runProcess (argv);

    std::vector<std::string> problems;
    call.reply = parseRepliesWithPython ({call.run.out}, problems).front ();
    call.replyProblem = problems.front ();
    return call;
}

// Writes two little-endian integers, the text and a zero byte. The length leaves out that zero:
// 100 bytes of text make a block of 109.
juce::MemoryBlock sketchContainerBytes (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size ()));
    out.write (text.data (), text.size ());
    out.writeByte (0);
    // Trims the block to the bytes written; it may have grown larger while the stream was filling
    // it.
    out.flush ();
    return block;
}

juce::MemoryBlock sketchContainer (const juce::String& xmlText)
{
    return sketchContainerBytes (xmlText.toStdString ());
}

juce::MemoryBlock sketchContainer (const juce::XmlElement& root)
{
    return sketchContainer (root.toString (juce::XmlElement::TextFormat ().singleLine ()));
}

std::unique_ptr<juce::XmlElement> sketchRoot (const std::vector<NoteData>& liveNotes)
{
    auto root = std::make_unique<juce::XmlElement> ("Quirkstave");
    root->setAttribute ("version", "0.9.10.6");
    root->setAttribute ("schema", "quirkstave-sketch/1");
    // The root element takes ownership of the released child and deletes it.
    root->addChildElement (writeNotesXml (liveNotes).release ());
    return root;
}

NoteData richNote (int index)
{
    PitchLfo lfo;
    lfo.t0 = 0.25;
    lfo.t1 = 0.75;
    lfo.cy = 3.0;
    lfo.dp = 0.5;

    // The same index always gives the same note. Index 40 gives 48 + 4 = 52 and a velocity of 60.
    return noteOf (48 + index % 36, index * 0.5, 0.75)
        .withVelocity (20 + index % 100)
        .withPitch ({PitchPoint{0.0, 0.0}, PitchPoint{0.5, 1.5}, PitchPoint{1.0, -0.5}})
        .withPressure ({AutomationPoint{0.0, 0.2}, AutomationPoint{1.0, 0.8}})
        .withPan ({AutomationPoint{0.0, 0.5}, AutomationPoint{1.0, 0.25}})
        .withLfo (lfo);
}

juce::File freshFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getChildFile (name + "-" + juce::String (juce::Random::getSystemRandom ().nextInt (1 << 30)));
    folder.createDirectory ();
    return folder;
}

bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file);

    if (! out.openedOk ())
        return false;

    // JUCE opens an existing file at its end, so without the rewind and truncation the bytes would
    // be appended to the old ones.
    out.setPosition (0);
    out.truncate ();
    out.write (bytes.getData (), bytes.getSize ());
    out.flush ();
    return out.getStatus ().wasOk ();
}

juce::String fileSha256 (const juce::File& file)
{
    juce::MemoryBlock data;
    // A file that cannot be read leaves the block empty, so the result is then the hash of no data
    // and not an error.
    file.loadFileAsData (data);
    return juce::SHA256 (data.getData (), data.getSize ()).toHexString ();
}

juce::StringArray temporaryFilesIn (const juce::File& folder)
{
    juce::StringArray found;

    // Hidden files included: the temporary files' names start with a dot.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile ().getFileName ().contains (".tmp-"))
            found.add (entry.getFile ().getFullPathName ());

    return found;
}

} // namespace quirkstave::test
