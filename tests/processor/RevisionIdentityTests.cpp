/*
 * Checks the identity a save gets and the names of scan render files. A save goes through begin,
 * forWriting and commit: begin prepares pending values whose parent is the current revision,
 * forWriting returns them for the file, and commit makes them current or drops them, depending on
 * whether the write succeeded. With nothing pending, forWriting returns the current values. The
 * helpers compare only the layout of ids and times, as their content differs from run to run.
 */
#include "processor/QuirkstaveAudioProcessor.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
bool isDashedUuid (const juce::String& s)
{
    // Checked first so the loop's indexes stay inside the string. The dashes split it 8-4-4-4-12,
    // and capital hex digits are refused.
    if (s.length () != 36)
        return false;
    for (int i = 0; i < 36; ++i)
    {
        const auto c = s[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : ! juce::String ("0123456789abcdef").containsChar (c))
            return false;
    }
    return true;
}

// "2026-12-19T11:02:07.123+01:00" or "...07.123Z"
bool isIsoLocalTime (const juce::String& s)
{
    // Date and time with milliseconds take 23 characters; the rest is the zone. In shape, d stands
    // for a digit and other characters for themselves.
    const auto body = s.substring (0, 23);
    const auto zone = s.substring (23);
    const juce::String shape = "dddd-dd-ddTdd:dd:dd.ddd";
    for (int i = 0; i < 23; ++i)
        if (shape[i] == 'd' ? ! juce::CharacterFunctions::isDigit (body[i]) : body[i] != shape[i])
            return false;
    return zone == "Z" || (zone.length () == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':');
}
} // namespace

TEST (RevisionIdentity, SavesChainRevisionsAndAFailedSaveChangesNothing)
{
    RevisionIdentity r;
    EXPECT_EQ (r.forWriting (), RevisionIdentity::Values{});

    ASSERT_TRUE (r.begin ("save"));
    const auto first = r.forWriting ();
    EXPECT_TRUE (isDashedUuid (first.revisionId)) << first.revisionId;
    EXPECT_TRUE (first.parentRevisionId.isEmpty ()) << "the first save has no parent";
    EXPECT_EQ (first.revisionKind, "save");
    EXPECT_TRUE (isIsoLocalTime (first.createdAt)) << first.createdAt;
    EXPECT_TRUE (r.current ().revisionId.isEmpty ()) << "nothing is current before the write succeeded";
    EXPECT_TRUE (r.commit (true, 7));
    EXPECT_EQ (r.current (), first);
    EXPECT_EQ (r.getSavedNoteVersion (), 7u);

    ASSERT_TRUE (r.begin ("autosave"));
    const auto failed = r.forWriting ();
    EXPECT_FALSE (r.commit (false, 9));
    EXPECT_EQ (r.current (), first) << "a failed write leaves the chain";
    EXPECT_EQ (r.getSavedNoteVersion (), 7u);
    EXPECT_FALSE (r.isPending ());

    ASSERT_TRUE (r.begin ("saveas"));
    const auto second = r.forWriting ();
    EXPECT_NE (second.revisionId, failed.revisionId) << "the next save makes a new id";
    // The parent is the last revision that was committed, not the failed one in between.
    EXPECT_EQ (second.parentRevisionId, first.revisionId);
    EXPECT_TRUE (r.commit (true, 11));
    EXPECT_EQ (r.current (), second);
}

TEST (RevisionIdentity, RefusesUnknownKindsAndCommitsNothingWithoutABegin)
{
    RevisionIdentity r;
    // Kinds are matched exactly: a capital letter or a trailing space is enough for a refusal.
    for (const auto* kind : {"", "Save", "export", "save "})
    {
        EXPECT_FALSE (r.begin (kind)) << kind;
        EXPECT_FALSE (r.isPending ());
    }
    EXPECT_FALSE (r.commit (true, 3));
    EXPECT_EQ (r.current (), RevisionIdentity::Values{});
    EXPECT_EQ (r.getSavedNoteVersion (), 0u);
}

TEST (RevisionIdentity, ALoadReplacesTheChainAndForgetsASaveInProgress)
{
    RevisionIdentity r;
    // This save is left open on purpose: restore has to drop it, or forWriting would return its
    // values instead of the loaded ones.
    r.begin ("save");
    const RevisionIdentity::Values loaded{"a", "b", "autosave", "2026-01-02T03:04:05.006Z"};
    r.restore (loaded);
    EXPECT_FALSE (r.isPending ());
    EXPECT_EQ (r.forWriting (), loaded);
    r.begin ("save");
    EXPECT_EQ (r.forWriting ().parentRevisionId, "a");
}

TEST (RevisionIdentity, TheProcessorKeepsItsSketchIdAcrossSaves)
{
    QuirkstaveAudioProcessor p (QuirkstaveAudioProcessor::Edition::instrument);
    p.beginRevision ("save");
    const auto id = p.getSketchId ();
    EXPECT_TRUE (isDashedUuid (id)) << id;
    p.getMainSequence ().addNoteAt (60, 0.0, 1.0);
    p.commitRevision (true);
    // A failed save between two good ones must leave the sketch id alone too.
    p.beginRevision ("save");
    p.commitRevision (false);
    p.beginRevision ("save");
    p.commitRevision (true);
    EXPECT_EQ (p.getSketchId (), id);
}

TEST (ScanRenderFile, IsANewWavNameInTheTemporaryFolder)
{
    const auto a = makeScanRenderFile ();
    const auto b = makeScanRenderFile ();
    EXPECT_NE (a, b) << "files made within one second differ in their random digits";
    EXPECT_EQ (a.getParentDirectory (), scanRenderFolder ());
    EXPECT_TRUE (scanRenderFolder ().isDirectory ());
    EXPECT_EQ (scanRenderFolder ().getFileName (), "Quirkstave");

    // scan-render-YYYYMMDD-HHMMSS-xxxxxxxx.wav
    const auto name = a.getFileName ();
    // Comes to 40 characters. It is asserted before the parts are checked because containsOnly is
    // also true for an empty string.
    ASSERT_EQ (name.length (), 12 + 8 + 1 + 6 + 1 + 8 + 4) << name;
    EXPECT_TRUE (name.startsWith ("scan-render-"));
    EXPECT_TRUE (name.endsWith (".wav"));
    EXPECT_TRUE (name.substring (12, 20).containsOnly ("0123456789"));
    EXPECT_EQ (name[20], '-');
    EXPECT_TRUE (name.substring (21, 27).containsOnly ("0123456789"));
    EXPECT_EQ (name[27], '-');
    EXPECT_TRUE (name.substring (28, 36).containsOnly ("0123456789abcdef"));
    EXPECT_FALSE (a.exists ()) << "only the name is made";
}
