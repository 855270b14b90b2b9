// FTP over explicit TLS against vsftpd set to take nothing without it: the
// certificates are made here with openssl.
#include <gtest/gtest.h>

#include "platform/FileFacts.h"
#include "remote/FetchHarness.h"
#include "remote/FtpClient.h"
#include "remote/KnownHostsFile.h"
#include "remote/RemoteError.h"
#include "support/RemoteServers.h"
#include "support/TlsCertificates.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class FtpsFetchTest : public ::testing::Test {
 protected:
  TFetchHarness fetch;
  std::string KnownTlsHosts() const { return KnownTlsHostsFileBeside(fetch.KnownHosts()); }
};

TEST_F(FtpsFetchTest, ASelfSignedServersKeyIsKeptOnFirstUseAndAnotherKeyRefusedAfter) {
  const testsupport::TTlsCertificates certificates(false);
  TVsftpdServer server(certificates.VsftpdConfig());
  WriteFile(server.Root() + "srv/a.txt", "alpha");
  fetch.Settings.RemoteProtocol = kProtocolFtps;
  fetch.Settings.RemoteHost = server.Address();
  fetch.Remote = {server.Root() + "srv/*"};
  const std::string head = "Opening " + server.Address() + " - Ok\r\nOpening " + server.Root() + "srv - Ok\r\n";

  // vsftpd refuses a log-in or a data connection without TLS: the file
  // arriving shows both were protected.
  EXPECT_EQ(fetch.Fetch(), head + "a.txt - Ok\r\n");
  EXPECT_EQ(ReadFile(fetch.CopyOf(server.Root() + "srv") + "a.txt"), "alpha");
  const std::string kept = "[127.0.0.1]:" + server.Address().substr(10) + " sha256 " + certificates.KeyHash() + "\n";
  EXPECT_EQ(ReadFile(KnownTlsHosts()), kept);
  // The kept key is used: nothing is asked or stored again.
  EXPECT_EQ(fetch.Fetch(), head + "a.txt - Not modified\r\n");
  EXPECT_EQ(ReadFile(KnownTlsHosts()), kept);

  const std::string otherKey = "[127.0.0.1]:" + server.Address().substr(10) +
                               " sha256 47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=\n";
  WriteFile(KnownTlsHosts(), otherKey);
  const std::string log = fetch.Fetch();
  EXPECT_NE(log.find("Opening " + server.Address() + " - Error: the certificate key of [127.0.0.1]:" +
                     server.Address().substr(10) + " has changed (stored SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("the connection is refused"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(KnownTlsHosts()), otherKey);
}

TEST_F(FtpsFetchTest, AServerThatTakesOnlyTlsIsNamedAsSuchWhenAskedWithout) {
  const testsupport::TTlsCertificates certificates(false);
  TVsftpdServer server(certificates.VsftpdConfig());
  fetch.Settings.RemoteProtocol = kProtocolFtp;
  fetch.Settings.RemoteHost = server.Address();
  fetch.Remote = {server.Root() + "*"};
  const std::string log = fetch.Fetch();
  EXPECT_EQ(log, "Opening " + server.Address() + " - Error: cannot connect to " + server.Address() +
                     ": the server accepts only TLS: choose FTPS\r\n");
  EXPECT_EQ(fetch.Errors, 1);
}

TEST_F(FtpsFetchTest, ACertificateAnAuthorityVouchesForIsTakenAndNoKeyKept) {
  const testsupport::TTlsCertificates certificates(true);
  TVsftpdServer server(certificates.VsftpdConfig());
  WriteFile(server.Root() + "b.txt", "bravo");
  TFtpLogin login;
  login.Host = "127.0.0.1";
  login.Port = std::stoi(server.Address().substr(10));
  login.Tls = true;
  login.KnownKeysPath = KnownTlsHosts();
  login.Authorities = certificates.Authority();
  TFtpClient client;
  client.Connect(login);
  std::string got;
  client.Get(server.Root(), "b.txt", 100, [&got](const char* data, std::size_t size) {
    got.append(data, size);
    return true;
  });
  EXPECT_EQ(got, "bravo");
  client.Disconnect();
  EXPECT_FALSE(platform::GetFileFacts(KnownTlsHosts()));

  // Without that authority, and no one to ask, the certificate is refused.
  login.Authorities.clear();
  try {
    client.Connect(login);
    ADD_FAILURE() << "connected";
  } catch (const ERemoteError& error) {
    EXPECT_NE(std::string(error.what()).find("is signed by no known authority and is not trusted"),
              std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(platform::GetFileFacts(KnownTlsHosts()));
}

}  // namespace
