/*
 * Tests of the update download pieces: Ed25519 checks and Base64 decoding, the private update
 * folder and the modes of the folders above it, removal of outdated downloads, opening files
 * without following links, starting the verified setup file, part files that replace the final
 * file only on publishing, and the release signing script. Each test works in its own TempDir. It
 * builds links, FIFOs and permission modes with POSIX calls, then checks that the update functions
 * refuse that state or leave it untouched. PreparePrivateFolder and TPartFile::Create return a
 * value only for a refusal, so success is asserted as false.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/TempDir.h"
#include "update/Ed25519Signature.h"
#include "update/OutdatedDownloads.h"
#include "update/ReleaseStatement.h"
#include "update/SetupLaunch.h"
#include "update/Sha256.h"
#include "update/TestSigningKey.h"
#include "update/UpdateFolder.h"
#include "update/UpdateInfo.h"

using namespace update;

namespace {

// Polls every 10 ms for up to 10 seconds for a file a child process writes, and returns false on
// timeout so the caller's assertion fails instead of hanging.
bool WaitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (access(path.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

TEST(SetupSignatureTest, OnlyTheRightKeyAndContentVerify) {
  const updatetest::TTestSigningKey key;
  // Each object makes a fresh key pair, so the two keys differ.
  const updatetest::TTestSigningKey otherKey;
  const std::string setup = "#!/bin/sh\necho setup\n";
  // Decoded, these are the raw forms: a 32-byte key and a 64-byte signature.
  const std::string publicKey = *DecodeBase64(key.PublicKeyBase64());
  const std::string signature = *DecodeBase64(key.SignBase64(setup));

  EXPECT_TRUE(VerifyEd25519(setup, signature, publicKey));
  EXPECT_FALSE(VerifyEd25519(setup + " ", signature, publicKey));
  EXPECT_FALSE(VerifyEd25519(setup, *DecodeBase64(otherKey.SignBase64(setup)), publicKey));
  EXPECT_FALSE(VerifyEd25519(setup, signature, *DecodeBase64(otherKey.PublicKeyBase64())));
  std::string flipped = signature;
  // One flipped bit in a single byte must be enough to fail.
  flipped[10] = static_cast<char>(flipped[10] ^ 1);
  EXPECT_FALSE(VerifyEd25519(setup, flipped, publicKey));
  // Values one byte short must be refused rather than read past their end.
  EXPECT_FALSE(VerifyEd25519(setup, signature.substr(0, 63), publicKey));
  EXPECT_FALSE(VerifyEd25519(setup, signature, publicKey.substr(0, 31)));
  EXPECT_FALSE(VerifyEd25519(setup, signature, std::string(32, '\0')));
}

TEST(SetupSignatureTest, Base64) {
  EXPECT_EQ(DecodeBase64("Tm9sdCAy"), "Nolt 2");
  EXPECT_EQ(DecodeBase64("Tm9sdA=="), "Nolt");
  EXPECT_EQ(DecodeBase64("Tm9s\ndA=="), "Nolt");
  // Newlines inside the text are skipped, and empty input decodes to an empty string, not to a
  // failure.
  EXPECT_EQ(DecodeBase64(""), "");
  // Refused in turn: padding that leaves a length not divisible by four, a length not divisible by
  // four, a character outside the alphabet, padding alone, and data after the padding.
  for (const char* damaged : {"Tm9sdA=", "Tm9sd", "Tm9s*A==", "====", "Tm9sdA==Tm9s"}) {
    EXPECT_FALSE(DecodeBase64(damaged)) << damaged;
  }
}

TEST(UpdateFolderTest, ThePrivateFolderBelongsToThisUserAlone) {
  const testsupport::TempDir temp;
  const std::string folder = temp / "cache/Corvalen/Nolt2/updates/";
  ASSERT_FALSE(PreparePrivateFolder(folder));
  struct stat facts {};
  ASSERT_EQ(stat(folder.c_str(), &facts), 0);
  // The missing parents are made, and the last folder gets exactly mode 0700.
  EXPECT_EQ(facts.st_mode & 07777, 0700u);

  // A folder that already exists with a wider mode is narrowed back to 0700.
  chmod(folder.c_str(), 0755);
  ASSERT_FALSE(PreparePrivateFolder(folder));
  ASSERT_EQ(stat(folder.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0700u);

  // A link in the folder's place could lead downloads anywhere.
  mkdir((temp / "elsewhere").c_str(), 0700);
  ASSERT_EQ(symlink((temp / "elsewhere").c_str(), (temp / "linked").c_str()), 0);
  EXPECT_TRUE(PreparePrivateFolder(temp / "linked/"));
  testsupport::WriteFile(temp / "file", "x");
  // A plain file where the folder should be, and an empty path, are refused too.
  EXPECT_TRUE(PreparePrivateFolder(temp / "file/"));
  EXPECT_TRUE(PreparePrivateFolder(""));
}

TEST(UpdateFolderTest, AFolderAboveThatOthersCanChangeIsRefused) {
  const testsupport::TempDir temp;
  const struct {
    const char* name;
    mode_t mode;
    bool refused;
  } cases[] = {
      {"open", 0777, true},
      {"group", 0770, true},
      {"sticky", 01777, false},  // as /tmp: others add names but cannot move ours
      {"plain", 0755, false},
  };
  for (const auto& c : cases) {
    const std::string parent = temp / c.name;
    ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
    ASSERT_EQ(chmod(parent.c_str(), c.mode), 0);
    // A value from PreparePrivateFolder means a refusal, so has_value() must match the expected
    // result.
    EXPECT_EQ(PreparePrivateFolder(parent + "/cache/updates/").has_value(), c.refused) << c.name;
    // Also when the way there leads through a link.
    const std::string link = temp / (std::string(c.name) + "-link");
    // The link's target exists because the call above has just made parent/cache.
    ASSERT_EQ(symlink((parent + "/cache").c_str(), link.c_str()), 0);
    EXPECT_EQ(PreparePrivateFolder(link + "/updates/").has_value(), c.refused) << c.name << " through a link";
  }
  // Handing a folder to another uid needs root, so this case runs only then.
  if (geteuid() == 0) {
    // A folder of another user: its owner could change it whatever its mode.
    const std::string foreign = temp / "foreign";
    ASSERT_EQ(mkdir(foreign.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((foreign + "/cache").c_str(), 0700), 0);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(PreparePrivateFolder(foreign + "/cache/updates/"));
  }
}

TEST(UpdateFolderTest, OutdatedDownloadsGoWithoutReachingThroughLinks) {
  const testsupport::TempDir temp;
  const std::string updates = temp / "cache/updates/";
  testsupport::WriteFile(temp / "elsewhere/keep.txt", "keep");
  testsupport::WriteFile(updates + "1.0/setup.run", "old");
  ASSERT_EQ(symlink((temp / "elsewhere/keep.txt").c_str(), (updates + "1.0/linked.txt").c_str()), 0);
  ASSERT_EQ(symlink((temp / "elsewhere").c_str(), (updates + "1.5").c_str()), 0);
  testsupport::WriteFile(updates + "2.1/setup.run", "new");

  // Nothing is touched where another user could have put the folder.
  ASSERT_EQ(chmod((temp / "cache").c_str(), 0777), 0);
  // With 2.0 as the installed version, the folders 1.0 and 1.5 count as outdated and 2.1 does not;
  // the refusals here must still leave 1.0 in place.
  RemoveOutdatedDownloads(updates, "2.0");
  EXPECT_TRUE(PlainFileSize(updates + "1.0/setup.run"));
  ASSERT_EQ(chmod((temp / "cache").c_str(), 0700), 0);
  // Reaching the updates folder through a link must also make the call do nothing.
  ASSERT_EQ(symlink(updates.c_str(), (temp / "linked-updates").c_str()), 0);
  RemoveOutdatedDownloads(temp / "linked-updates/", "2.0");
  EXPECT_TRUE(PlainFileSize(updates + "1.0/setup.run"));

  RemoveOutdatedDownloads(updates, "2.0");
  EXPECT_NE(access((updates + "1.0").c_str(), F_OK), 0);
  // 1.5 is a link: the link goes, but the folder it points to does not.
  EXPECT_NE(access((updates + "1.5").c_str(), F_OK), 0);
  EXPECT_EQ(testsupport::ReadFile(updates + "2.1/setup.run"), "new");
  // keep.txt could be reached through 1.0/linked.txt and through 1.5, and it survives both.
  EXPECT_EQ(testsupport::ReadFile(temp / "elsewhere/keep.txt"), "keep");
  // A folder that was never made stays unmade.
  RemoveOutdatedDownloads(temp / "missing/updates/", "2.0");
  EXPECT_NE(access((temp / "missing").c_str(), F_OK), 0);
}

TEST(UpdateFolderTest, FilesAreNeverOpenedThroughALink) {
  const testsupport::TempDir temp;
  testsupport::WriteFile(temp / "setup.sh", "setup");
  ASSERT_EQ(symlink((temp / "setup.sh").c_str(), (temp / "link.sh").c_str()), 0);
  ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);

  const auto opened = TOpenedFile::Open(temp / "setup.sh");
  ASSERT_TRUE(opened);
  // Size is the byte count of "setup".
  EXPECT_EQ(opened->Size(), 5);
  std::string content;
  EXPECT_TRUE(opened->UseContent([&content](std::string_view mapped) {
    // The text is copied out during the callback instead of keeping the view.
    content = mapped;
    return true;
  }));
  EXPECT_EQ(content, "setup");
  EXPECT_EQ(PlainFileSize(temp / "setup.sh"), 5);
  // A link, a FIFO and a missing name are each refused by Open and by PlainFileSize alike.
  for (const char* name : {"link.sh", "fifo", "missing"}) {
    EXPECT_FALSE(TOpenedFile::Open(temp / name)) << name;
    EXPECT_FALSE(PlainFileSize(temp / name)) << name;
  }
}

TEST(SetupLaunchTest, WhatStartsIsTheVerifiedFileNotWhatItsNameLeadsToLater) {
  const testsupport::TempDir temp;
  const std::string setup = temp / "setup.sh";
  const std::string started = temp / "started";
  const std::string planted = temp / "planted";
  // The script writes its arguments joined by '|' into $2 through a temporary file and a rename,
  // so WaitForFile never sees a half-written file.
  testsupport::WriteFile(setup, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"\n");
  const auto verified = TOpenedFile::Open(setup);
  ASSERT_TRUE(verified);
  // Swapped between the check and the start.
  testsupport::WriteFile(temp / "swap.sh", "#!/bin/sh\ntouch '" + planted + "'\n");
  ASSERT_EQ(chmod((temp / "swap.sh").c_str(), 0755), 0);
  // rename puts a different executable under the name after Open; the opened file still holds the
  // original content.
  ASSERT_EQ(rename((temp / "swap.sh").c_str(), setup.c_str()), 0);

  // The opened file is what is started, not the path; the parameter text is split, so "--quiet"
  // arrives as its own argument.
  ASSERT_TRUE(StartSetupProgram(*verified, setup, started + " --quiet"));
  ASSERT_TRUE(WaitForFile(started));
  // "/silent" comes first, which is why the script finds the started path in $2.
  EXPECT_EQ(testsupport::ReadFile(started), "/silent|" + started + "|--quiet|");
  // No planted file shows the swapped-in script never ran.
  EXPECT_NE(access(planted.c_str(), F_OK), 0);
}

TEST(UpdateFolderTest, APartFileReplacesTheFinalFileOnlyWhenPublished) {
  const testsupport::TempDir temp;
  const std::string final = temp / "setup.sh";
  testsupport::WriteFile(final, "old");
  testsupport::WriteFile(final + ".part", "left by a killed download");
  {
    TPartFile part(final);
    // A part file left from earlier is emptied rather than appended to.
    ASSERT_FALSE(part.Create());
    EXPECT_EQ(testsupport::ReadFile(final + ".part"), "");
    ASSERT_TRUE(part.Write("new"));
    ASSERT_TRUE(part.Finish());
    // Finish alone leaves the final file as it was.
    EXPECT_EQ(testsupport::ReadFile(final), "old");
  }
  // Not published: the part is gone and the old file stays.
  EXPECT_NE(access((final + ".part").c_str(), F_OK), 0);
  EXPECT_EQ(testsupport::ReadFile(final), "old");

  TPartFile part(final);
  ASSERT_FALSE(part.Create());
  ASSERT_TRUE(part.Write("new"));
  ASSERT_TRUE(part.Finish());
  ASSERT_TRUE(part.Publish());
  EXPECT_EQ(testsupport::ReadFile(final), "new");
  EXPECT_NE(access((final + ".part").c_str(), F_OK), 0);
  struct stat facts {};
  ASSERT_EQ(stat(final.c_str(), &facts), 0);
  // The published file has mode 0600, whatever its part file's history.
  EXPECT_EQ(facts.st_mode & 07777, 0600u);

  // A link planted as the part file is replaced, never written through.
  testsupport::WriteFile(temp / "victim", "keep");
  ASSERT_EQ(symlink((temp / "victim").c_str(), (final + ".part").c_str()), 0);
  TPartFile planted(final);
  ASSERT_FALSE(planted.Create());
  // Writing succeeds, but into a new file where the link was.
  ASSERT_TRUE(planted.Write("x"));
  EXPECT_EQ(testsupport::ReadFile(temp / "victim"), "keep");
}

TEST(SetupSignatureTest, TheReleaseScriptSignsWhatTheProgramVerifies) {
  const testsupport::TempDir temp;
  const std::string privateKey = temp / "release.pem";
  const std::string setup = temp / "nolt2-2.1.run";
  testsupport::WriteFile(setup, "#!/bin/sh\necho release\n");
  // Needs the openssl command to make the release key.
  ASSERT_EQ(testsupport::RunCommand("openssl genpkey -algorithm ed25519 -out " + testsupport::ShellQuote(privateKey))
                .exitCode,
            0);
  const auto script = [&](const std::string& arguments) {
    return testsupport::RunCommand(std::string(SIGN_UPDATE_SCRIPT) + " " + arguments);
  };
  const auto publicKey = script("--public-key " + testsupport::ShellQuote(privateKey));
  ASSERT_EQ(publicKey.exitCode, 0) << publicKey.output;
  // The script prints the Base64 public key as its first output line.
  const std::string key = publicKey.output.substr(0, publicKey.output.find('\n'));
  const std::string signing = testsupport::ShellQuote(privateKey) + " " + testsupport::ShellQuote(setup);
  // The script's output is META lines that ParseUpdateInfo reads like a server's file.
  const auto lines = script("--parameters '--mode unattended' " + signing + " 2.1");
  ASSERT_EQ(lines.exitCode, 0) << lines.output;

  TUpdateInfo info = ParseUpdateInfo(lines.output);
  const auto release = SignedRelease(info, key, "nolt2/webupdate.txt");
  ASSERT_TRUE(release) << lines.output;
  EXPECT_EQ(release->Version, "2.1");
  EXPECT_EQ(release->FileName, "nolt2-2.1.run");
  // 23 is the byte count of "#!/bin/sh\n" (10) plus "echo release\n" (13).
  EXPECT_EQ(release->Size, 23);
  EXPECT_EQ(release->Sha256, Sha256Hex(testsupport::ReadFile(setup)));
  EXPECT_EQ(release->RunParameters, "--mode unattended");
  // The signature covers the product key, so it is useless for another product.
  EXPECT_FALSE(SignedRelease(info, key, "othertool/webupdate.txt"));
  // A version changed after signing no longer matches the signed statement.
  info.Set(kVersionTag, "2.2");
  EXPECT_FALSE(SignedRelease(info, key, "nolt2/webupdate.txt"));

  const auto otherProduct = script("--product nolt3/webupdate.txt " + signing + " 3.0");
  ASSERT_EQ(otherProduct.exitCode, 0) << otherProduct.output;
  EXPECT_TRUE(SignedRelease(ParseUpdateInfo(otherProduct.output), key, "nolt3/webupdate.txt"));
  // What the statement could not carry faithfully is refused, not signed.
  for (const std::string& refused : {signing + " 2.1-beta", signing + " ''", "--parameters 'a\"b' " + signing + " 2.1",
                                     "--parameters 'a\nb' " + signing + " 2.1", signing}) {
    const auto result = script(refused);
    EXPECT_NE(result.exitCode, 0) << refused;
    EXPECT_EQ(result.output.find("<META"), std::string::npos) << refused;
  }
}
