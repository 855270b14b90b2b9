/*
 * Tests TSftpClient against a local SSH server in two areas. The first is host-key trust, where
 * each question goes to an IHostKeyTrust that records it and answers with a fixed flag. The second
 * is the listing, canonical-path and error calls the remote browser makes. The fixture builds one
 * login whose known_hosts file lies in a fresh temp folder, so a test starts with no stored key
 * and its first Open meets an unknown host.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "remote/FetchHarness.h"
#include "remote/RemoteError.h"
#include "support/RemoteServers.h"
#include "remote/SftpClient.h"
#include "support/TempDir.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The settings dialog's side of the host-key questions.
class TAnsweringTrust : public IHostKeyTrust {
 public:
  // The same answer is given to every question; the test flips it between Open calls to refuse or
  // to accept.
  bool Answer = false;
  // Each question is kept with its facts, so the test can count how often the client asked and
  // check the fingerprints it showed.
  std::vector<THostKeyFacts> NewHosts;
  std::vector<THostKeyFacts> ChangedKeys;

  bool TrustNewHost(const THostKeyFacts& facts) override {
    NewHosts.push_back(facts);
    return Answer;
  }
  bool ReplaceChangedKey(const THostKeyFacts& facts) override {
    ChangedKeys.push_back(facts);
    return Answer;
  }
};

class SftpClientTest : public ::testing::Test {
 protected:
  SftpClientTest() {
    login.Host = "127.0.0.1";
    login.Port = server.Port();
    login.User = TSshServer::UserName();
    login.PrivateKeyPath = TSshServer::ClientKey("ecdsa");
    login.KnownHostsPath = folder / "known_hosts";
  }

  TSshServer server;
  testsupport::TempDir folder;
  TSftpLogin login;
  TSftpClient client;
  TAnsweringTrust trust;
};

TEST_F(SftpClientTest, ANewKeyIsStoredOnlyWhenTrustedAndAChangedOneOnlyWhenReplaced) {
  // Taken before any connection and compared at the end, so a socket left open by a refused or
  // closed session shows as a difference.
  const int descriptors = OpenDescriptors();
  EXPECT_THROW(client.Open(login, trust), ERemoteError);
  ASSERT_EQ(trust.NewHosts.size(), 1u);
  EXPECT_EQ(trust.NewHosts[0].Fingerprint, server.HostKeyFingerprint());
  EXPECT_EQ(trust.NewHosts[0].KeyType, "ssh-ed25519");
  EXPECT_EQ(trust.NewHosts[0].Port, server.Port());
  // A host met for the first time has no stored fingerprint; for a changed key this field carries
  // the old one instead.
  EXPECT_TRUE(trust.NewHosts[0].StoredFingerprint.empty());
  EXPECT_FALSE(client.IsActive());
  // A refused new host must write nothing, not even an empty known_hosts file.
  EXPECT_FALSE(std::filesystem::exists(login.KnownHostsPath));

  trust.Answer = true;
  client.Open(login, trust);
  EXPECT_TRUE(client.IsActive());
  client.Close();
  EXPECT_FALSE(client.IsActive());
  client.Open(login, trust);  // known now: no question
  // The two questions are the refused first Open and the accepted second one; the third Open added
  // none.
  EXPECT_EQ(trust.NewHosts.size(), 2u);
  client.Close();

  const std::string before = server.HostKeyFingerprint();
  server.ChangeHostKey();
  trust.Answer = false;
  // With the answer false, the changed key is refused and Open throws, after one question that
  // carries both the stored and the new fingerprint.
  EXPECT_THROW(client.Open(login, trust), ERemoteError);
  ASSERT_EQ(trust.ChangedKeys.size(), 1u);
  EXPECT_EQ(trust.ChangedKeys[0].StoredFingerprint, before);
  EXPECT_EQ(trust.ChangedKeys[0].Fingerprint, server.HostKeyFingerprint());

  trust.Answer = true;
  client.Open(login, trust);
  client.Close();
  client.Open(login, trust);
  // Two questions: the refused replacement and the accepted one; the Open after it asked nothing.
  EXPECT_EQ(trust.ChangedKeys.size(), 2u);
  // The old key's line went; the file holds the new key only.
  const std::string stored = ReadFile(login.KnownHostsPath);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 1) << stored;
  // Refused and closed connections leave no socket behind in a program that runs for months.
  client.Close();
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(SftpClientTest, WhatTheRemoteBrowserAsks) {
  trust.Answer = true;
  const std::string served = folder / "served";
  WriteFile(served + "/file.txt", "12345");
  mkdir((served + "/sub").c_str(), 0750);
  // Mode 0640 is expected back as "rw-r-----" below, while the 0750 folder is expected as
  // "drwxr-x---", with a leading type letter.
  chmod((served + "/file.txt").c_str(), 0640);
  client.Open(login, trust);

  // The server resolves "sub/.." to the served folder itself.
  EXPECT_EQ(client.CanonicalPath(served + "/sub/.."), served);
  EXPECT_FALSE(client.CanonicalPath(".").empty());
  const auto items = client.ListFolder(served);
  const auto find = [&items](const std::string& name) {
    return *std::find_if(items.begin(), items.end(), [&](const TRemoteItem& item) { return item.Name == name; });
  };
  const TRemoteItem file = find("file.txt");
  EXPECT_EQ(file.Kind, TRemoteItemKind::File);
  EXPECT_EQ(file.Size, 5u);
  EXPECT_EQ(file.Rights, "rw-r-----");
  EXPECT_EQ(file.Owner, TSshServer::UserName());
  EXPECT_EQ(find("sub").Rights, "drwxr-x---");
  // The listing also reports the ".." entry, as a folder.
  EXPECT_EQ(find("..").Kind, TRemoteItemKind::Folder);
  EXPECT_THROW(client.ListFolder(served + "/missing"), ERemoteError);
  EXPECT_THROW(client.OpenFile(served + "/missing", 1), ERemoteError);
  client.Close();
  // Once closed, the client throws ERemoteError for a listing rather than using the ended session.
  EXPECT_THROW(client.ListFolder(served), ERemoteError);
}

}  // namespace
