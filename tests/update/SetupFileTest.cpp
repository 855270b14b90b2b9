#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempDir.h"
#include "update/Ed25519Signature.h"
#include "update/TestSigningKey.h"
#include "update/UpdateFolder.h"
#include "update/UpdateInfo.h"

using namespace update;

TEST(SetupSignatureTest, OnlyTheRightKeyAndContentVerify) {
  const updatetest::TTestSigningKey key;
  const updatetest::TTestSigningKey otherKey;
  const std::string setup = "#!/bin/sh\necho setup\n";
  const std::string publicKey = *DecodeBase64(key.PublicKeyBase64());
  const std::string signature = *DecodeBase64(key.SignBase64(setup));

  EXPECT_TRUE(VerifyEd25519(setup, signature, publicKey));
  EXPECT_FALSE(VerifyEd25519(setup + " ", signature, publicKey));
  EXPECT_FALSE(VerifyEd25519(setup, *DecodeBase64(otherKey.SignBase64(setup)), publicKey));
  EXPECT_FALSE(VerifyEd25519(setup, signature, *DecodeBase64(otherKey.PublicKeyBase64())));
  std::string flipped = signature;
  flipped[10] = static_cast<char>(flipped[10] ^ 1);
  EXPECT_FALSE(VerifyEd25519(setup, flipped, publicKey));
  EXPECT_FALSE(VerifyEd25519(setup, signature.substr(0, 63), publicKey));
  EXPECT_FALSE(VerifyEd25519(setup, signature, publicKey.substr(0, 31)));
  EXPECT_FALSE(VerifyEd25519(setup, signature, std::string(32, '\0')));
}

TEST(SetupSignatureTest, Base64) {
  EXPECT_EQ(DecodeBase64("Tm9sdCAy"), "Nolt 2");
  EXPECT_EQ(DecodeBase64("Tm9sdA=="), "Nolt");
  EXPECT_EQ(DecodeBase64("Tm9s\ndA=="), "Nolt");
  EXPECT_EQ(DecodeBase64(""), "");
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
  EXPECT_EQ(facts.st_mode & 07777, 0700u);

  chmod(folder.c_str(), 0755);
  ASSERT_FALSE(PreparePrivateFolder(folder));
  ASSERT_EQ(stat(folder.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0700u);

  // A link in the folder's place could lead downloads anywhere.
  mkdir((temp / "elsewhere").c_str(), 0700);
  ASSERT_EQ(symlink((temp / "elsewhere").c_str(), (temp / "linked").c_str()), 0);
  EXPECT_TRUE(PreparePrivateFolder(temp / "linked/"));
  testsupport::WriteFile(temp / "file", "x");
  EXPECT_TRUE(PreparePrivateFolder(temp / "file/"));
  EXPECT_TRUE(PreparePrivateFolder(""));
}

TEST(UpdateFolderTest, FilesAreNeverOpenedThroughALink) {
  const testsupport::TempDir temp;
  testsupport::WriteFile(temp / "setup.sh", "setup");
  ASSERT_EQ(symlink((temp / "setup.sh").c_str(), (temp / "link.sh").c_str()), 0);
  ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);

  const auto opened = TOpenedFile::Open(temp / "setup.sh");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Size(), 5);
  std::string content;
  EXPECT_TRUE(opened->UseContent([&content](std::string_view mapped) {
    content = mapped;
    return true;
  }));
  EXPECT_EQ(content, "setup");
  EXPECT_EQ(PlainFileSize(temp / "setup.sh"), 5);
  for (const char* name : {"link.sh", "fifo", "missing"}) {
    EXPECT_FALSE(TOpenedFile::Open(temp / name)) << name;
    EXPECT_FALSE(PlainFileSize(temp / name)) << name;
  }
}

TEST(UpdateFolderTest, APartFileReplacesTheFinalFileOnlyWhenPublished) {
  const testsupport::TempDir temp;
  const std::string final = temp / "setup.sh";
  testsupport::WriteFile(final, "old");
  testsupport::WriteFile(final + ".part", "left by a killed download");
  {
    TPartFile part(final);
    ASSERT_FALSE(part.Create());
    EXPECT_EQ(testsupport::ReadFile(final + ".part"), "");
    ASSERT_TRUE(part.Write("new"));
    ASSERT_TRUE(part.Finish());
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
  EXPECT_EQ(facts.st_mode & 07777, 0600u);

  // A link planted as the part file is replaced, never written through.
  testsupport::WriteFile(temp / "victim", "keep");
  ASSERT_EQ(symlink((temp / "victim").c_str(), (final + ".part").c_str()), 0);
  TPartFile planted(final);
  ASSERT_FALSE(planted.Create());
  ASSERT_TRUE(planted.Write("x"));
  EXPECT_EQ(testsupport::ReadFile(temp / "victim"), "keep");
}

TEST(SetupSignatureTest, TheReleaseScriptSignsWhatTheProgramVerifies) {
  const testsupport::TempDir temp;
  const std::string privateKey = temp / "release.pem";
  const std::string setup = temp / "setup.run";
  testsupport::WriteFile(setup, "#!/bin/sh\necho release\n");
  ASSERT_EQ(testsupport::RunCommand("openssl genpkey -algorithm ed25519 -out " + testsupport::ShellQuote(privateKey))
                .exitCode,
            0);
  const auto script = [&](const std::string& arguments) {
    return testsupport::RunCommand(std::string(SIGN_UPDATE_SCRIPT) + " " + arguments);
  };
  const auto publicKey = script("--public-key " + testsupport::ShellQuote(privateKey));
  ASSERT_EQ(publicKey.exitCode, 0) << publicKey.output;
  const auto lines = script(testsupport::ShellQuote(privateKey) + " " + testsupport::ShellQuote(setup));
  ASSERT_EQ(lines.exitCode, 0) << lines.output;

  const TUpdateInfo info = ParseUpdateInfo(lines.output);
  EXPECT_EQ(info.FileSize(), 23);
  const auto key = DecodeBase64(publicKey.output.substr(0, publicKey.output.find('\n')));
  const auto signature = DecodeBase64(info.Text(kSignatureTag));
  ASSERT_TRUE(key && signature);
  EXPECT_TRUE(VerifyEd25519(testsupport::ReadFile(setup), *signature, *key));
}
