/*
 * Tests the offsite copy's rules without a real destination. They cover how a destination setting
 * is parsed, and how rclone's error text and call endings map to failure kinds. They also check
 * how the ledger of copied sets is read, written back and rotated, and which catalogued archives
 * still wait for a copy to one destination. Only the last test builds a TOffsiteFolder. Its
 * archives and logs are rescanned into a TCatalogue before ArchivesAwaitingCopy is asked, so the
 * log lines written with AppendLogNote must come before the rescan.
 */
#include <gtest/gtest.h>

#include "offsite/OffsiteDestination.h"
#include "offsite/OffsiteFailure.h"
#include "offsite/OffsiteFixture.h"
#include "offsite/OffsiteLedger.h"
#include "runs/OffsiteLog.h"
#include "runs/OffsiteText.h"

namespace {

using offsite::TFailureKind;

TEST(OffsiteSettingTest, FoldersAndRemotesAreToldApartAndAnythingElseRefused) {
  struct Case {
    std::string Setting;
    bool Valid;
    bool Folder;
    std::string Root;
  };
  // An absolute path is a folder, with its trailing slash dropped except for the root itself, and
  // a colon inside it is allowed. Anything else valid is a remote whose colon comes before any
  // slash. A relative path, a slash before the colon, a leading dash, a line break or a closing
  // bracket makes the setting invalid.
  const Case cases[] = {
      {"/media/backup/", true, true, "/media/backup"},
      {"/", true, true, "/"},
      {"/mnt/a:b", true, true, "/mnt/a:b"},
      {"s3:bucket/folder/", true, false, "s3:bucket/folder"},
      {"my remote:", true, false, "my remote:"},
      {"", false, false, ""},
      {"backup/folder", false, false, ""},
      {"-x:bucket", false, false, ""},
      {"--config=/tmp/x:y", false, false, ""},
      {"s3:bucket\nline", false, false, ""},
      {"a/b:c", false, false, ""},
      // rclone would end the remote's name at the bracket when it serves a file.
      {"s3:bucket/a]b", false, false, ""},
  };
  for (const auto& c : cases) {
    const auto parsed = offsite::ParseDestination(c.Setting);
    // ASSERT stops the loop at the first validity mismatch, so IsFolder and Root are compared only
    // where both sides agree the setting parsed.
    ASSERT_EQ(parsed.has_value(), c.Valid) << c.Setting;
    if (!parsed) continue;
    EXPECT_EQ(parsed->IsFolder, c.Folder) << c.Setting;
    EXPECT_EQ(parsed->Root, c.Root) << c.Setting;
  }
  // FileAt puts the name straight after the root, with no separator added after a bare colon or
  // after the lone root slash, so neither case gets a doubled or missing slash.
  EXPECT_EQ(offsite::ParseDestination("s3:")->FileAt("Data01.zip"), "s3:Data01.zip");
  EXPECT_EQ(offsite::ParseDestination("/")->FileAt("Data01.zip"), "/Data01.zip");
}

TEST(OffsiteFailureTest, RcloneErrorsAreSaidInTheUsersWords) {
  // Each reply is an answered HTTP 500 with the same second argument, so only the error text
  // decides the kind.
  const auto failed = [](const std::string& errors) {
    offsite::TRcloneReply reply;
    reply.End = offsite::TCallEnd::Answered;
    reply.Status = 500;
    reply.Error = errors;
    return offsite::ClassifyRcloneFailure(reply, "s3").Kind;
  };
  EXPECT_EQ(failed("Failed to create file system for \"s3:x\": didn't find section in config file"),
            TFailureKind::NoSuchRemote);
  // The kind comes from words in rclone's text, so both a 403 refusal and a failed SSH
  // authentication come out as AccessDenied.
  EXPECT_EQ(failed("ERROR : a: Failed to copy: AccessDenied: Access Denied\n\tstatus code: 403"), TFailureKind::AccessDenied);
  EXPECT_EQ(failed("couldn't connect SSH: ssh: handshake failed: ssh: unable to authenticate"), TFailureKind::AccessDenied);
  EXPECT_EQ(failed("Failed to copyto: preallocate: file too big for remaining disk space"), TFailureKind::NoSpace);
  EXPECT_EQ(failed("write /mnt/x: no space left on device"), TFailureKind::NoSpace);
  EXPECT_EQ(failed("open /mnt/x/.nolt2-Data01.zip.part: read-only file system"), TFailureKind::ReadOnly);
  EXPECT_EQ(failed("Method Not Allowed: 405 Method Not Allowed"), TFailureKind::ReadOnly);
  EXPECT_EQ(failed("dial tcp 127.0.0.1:9: connect: connection refused"), TFailureKind::Unreachable);
  EXPECT_EQ(failed("read tcp: i/o timeout"), TFailureKind::TimedOut);
  // A file named as a status code is no refusal.
  const auto other = failed("2026/12/14 ERROR : Data403.zip: Failed to copy: something odd\x1b[31m");
  EXPECT_EQ(other, TFailureKind::Other);

  // With no answer, the call's end alone picks the kind, and no error text is needed for TimedOut
  // or NotInstalled.
  offsite::TRcloneReply killed;
  killed.End = offsite::TCallEnd::TimedOut;
  EXPECT_EQ(offsite::ClassifyRcloneFailure(killed, "s3").Kind, TFailureKind::TimedOut);
  killed.End = offsite::TCallEnd::NotInstalled;
  EXPECT_EQ(offsite::ClassifyRcloneFailure(killed, "s3").Kind, TFailureKind::NotInstalled);

  // rclone died: its own last words are the reason.
  offsite::TRcloneReply odd;
  // The text mixes a NOTICE line, an ERROR line holding a terminal escape and a 1000-character
  // run, and a final line. The detail must start at the ERROR line, carry no escape byte and stay
  // within 300 characters.
  odd.End = offsite::TCallEnd::Failed;
  odd.Error = "NOTICE: x\nERROR : Data01.zip: Failed \x1b]0;title\x07 " + std::string(1000, 'x') + "\nlast\n";
  const auto failure = offsite::ClassifyRcloneFailure(odd, "s3");
  EXPECT_EQ(failure.Detail.find('\x1b'), std::string::npos);
  EXPECT_LE(failure.Detail.size(), 300u);
  EXPECT_EQ(failure.Detail.rfind("ERROR : Data01.zip", 0), 0u);
}

TEST(OffsiteLedgerTest, AHandEditedRecordNeverSteersADeletionElsewhere) {
  // Each line holds the stem, a day number and file names, separated by tabs. A record is dropped
  // when a name climbs out of the folder or does not belong to its stem, when the number does not
  // parse, or when no file is named. Only Data02 and the later Data01 survive the eight lines.
  const auto sets = offsite::ParseLedger(
      "Data01\t46001.5\tData01.zip\tData01.log\n"
      "Data02\t46002.5\tData02.z01\tData02.zip\n"
      "Data03\t46003.5\t../etc/passwd\n"
      "Data04\t46004.5\tData04/../../x.zip\n"
      "Data05\t46005.5\tnotes.txt\n"
      "Data06\tlater\tData06.zip\n"
      "Data07\n"
      "Data01\t46006.5\tData01.7z\n");
  // The replacing Data01 takes the later position, after Data02, not the place of the record it
  // replaced.
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].Stem, "Data02");
  // A number used again replaces the older set.
  EXPECT_EQ(sets[1], (offsite::TLedgerSet{"Data01", 46006.5, {"Data01.7z"}}));
  // Formatting and parsing again gives equal sets, so a written ledger reads back unchanged.
  EXPECT_EQ(offsite::ParseLedger(offsite::FormatLedger(sets)), sets);
}

TEST(OffsiteLedgerTest, TheRotationKeepsTheNewestAndTheCopyJustVerified) {
  const std::vector<offsite::TLedgerSet> sets{
      {"Data03", 3, {"Data03.zip"}}, {"Data01", 1, {"Data01.zip"}}, {"Data02", 2, {"Data02.zip"}}};
  const auto stems = [](const std::vector<offsite::TLedgerSet>& beyond) {
    std::vector<std::string> names;
    for (const auto& set : beyond) names.push_back(set.Stem);
    return names;
  };
  // Sets are ranked by their day number, not by their order in the vector. With two kept, Data03
  // and Data02 stay and Data01 is beyond.
  EXPECT_EQ(stems(offsite::SetsBeyondKept(sets, 2, "Data03")), (std::vector<std::string>{"Data01"}));
  // Keeping none still spares the set just verified, so Data03 is never returned here.
  EXPECT_EQ(stems(offsite::SetsBeyondKept(sets, 0, "Data03")), (std::vector<std::string>{"Data01", "Data02"}));
  // An older archive copied late (the network was down) is not deleted at once.
  EXPECT_EQ(stems(offsite::SetsBeyondKept(sets, 1, "Data01")), (std::vector<std::string>{"Data02"}));
  // Keeping more than there are sets returns nothing.
  EXPECT_TRUE(offsite::SetsBeyondKept(sets, 5, "Data03").empty());
}

// Data01, Data04 and Data05 were tested without failures, Data02 had a failed file and Data03's
// test was stopped. Only the /dest records decide what still waits for /dest.
TEST(OffsiteLogTest, OnlyTestedUnstoppedArchivesWaitAndTheLogsSayWhichAreCopied) {
  TOffsiteFolder folder;
  folder.AddArchive(1, 10);
  folder.AddArchive(2, 10, 0, "Archive tested: 2 files passed, 1 failed");
  folder.AddArchive(3, 10, 0, "Archive test not finished, stopped: 1 files passed");
  folder.AddArchive(4, 10);
  folder.AddArchive(5, 10);
  // Data04 is marked as copied to /dest, so it no longer waits for that destination.
  ASSERT_TRUE(AppendLogNote(folder.LogOf(4), LogOffsiteCopiedLine("/dest")));
  // A copy elsewhere, and a failed attempt, do not count here.
  ASSERT_TRUE(AppendLogNote(folder.LogOf(5), LogOffsiteCopiedLine("/other")));
  ASSERT_TRUE(AppendLogNote(folder.LogOf(5), LogOffsiteFailedLine("/dest", "full")));

  TCatalogue catalogue;
  catalogue.RescanCatalogue(folder.ArchiveFolder());
  const auto stems = [&](std::size_t kept, bool testRequired) {
    std::vector<std::string> names;
    for (const auto* entry : ArchivesAwaitingCopy(catalogue, "/dest", kept, testRequired)) {
      names.push_back(BaseNameOf(entry->Item.FileName));
    }
    return names;
  };
  // With tests required, Data02 and Data03 are left out and Data04 is already copied, which leaves
  // Data01 and Data05.
  EXPECT_EQ(stems(10, true), (std::vector<std::string>{"Data01", "Data05"}));
  // The kept count limits the search to the newest archives: with two, only Data04 and Data05 are
  // looked at, and Data04 is already copied.
  EXPECT_EQ(stems(2, true), (std::vector<std::string>{"Data05"}));
  // With tests off, a whole unstopped run is enough.
  EXPECT_EQ(stems(10, false), (std::vector<std::string>{"Data01", "Data02", "Data03", "Data05"}));
  // The notes after END leave the run as it was: ended, and the backup kept.
  EXPECT_TRUE(catalogue.Entries().back().Item.IsGood());
  // The failed attempt at /dest is counted in the record read back for that destination.
  EXPECT_EQ(ReadOffsiteRecord(folder.LogOf(5), "/dest", true).Failures, 1);
}

}  // namespace
