// FTP over explicit TLS against vsftpd set to take nothing without it: the
// certificates are made here with openssl.
#include <gtest/gtest.h>

#include "remote/FetchHarness.h"
#include "remote/FtpClient.h"
#include "remote/KnownHostsFile.h"
#include "platform/FileFacts.h"
#include "remote/RemoteError.h"
#include "support/RemoteServers.h"

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFile;

namespace {

void Run(const std::string& command) {
  const auto done = RunCommand(command + " 2>&1");
  if (done.exitCode != 0) throw std::runtime_error(command + ": " + done.output);
}

// A key and a certificate for 127.0.0.1 in a folder: self-signed, or signed
// by an authority made beside them ("ca.pem").
struct TCertificates {
  explicit TCertificates(bool signedByAuthority) {
    const std::string at = folder / "";
    const std::string subject = " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1";
    if (!signedByAuthority) {
      Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout " + at + "key.pem -out " + at + "cert.pem" +
          subject);
      return;
    }
    Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout " + at + "ca.key -out " + at +
        "ca.pem -subj /CN=Test-Authority");
    Run("openssl req -newkey rsa:2048 -nodes -keyout " + at + "key.pem -out " + at + "cert.csr" + subject);
    WriteFile(at + "ext", "subjectAltName=IP:127.0.0.1\n");
    Run("openssl x509 -req -days 2 -in " + at + "cert.csr -CA " + at + "ca.pem -CAkey " + at +
        "ca.key -CAcreateserial -extfile " + at + "ext -out " + at + "cert.pem");
  }
  // vsftpd's lines: anonymous log-ins and their data only over TLS.
  std::string ServerConfig() const {
    return "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
           "rsa_cert_file=" + folder / "cert.pem" + "\nrsa_private_key_file=" + folder / "key.pem" + "\n";
  }
  // Base64 of the SHA-256 of the certificate's public key, as openssl makes it.
  std::string KeyHash() const {
    const auto hashed = RunCommand("openssl x509 -in " + ShellQuote(folder / "cert.pem") +
                                   " -pubkey -noout | openssl pkey -pubin -outform der | "
                                   "openssl dgst -sha256 -binary | base64");
    return hashed.output.substr(0, hashed.output.find('\n'));
  }
  testsupport::TempDir folder;
};

class FtpsFetchTest : public ::testing::Test {
 protected:
  TFetchHarness fetch;
  std::string KnownTlsHosts() const { return KnownTlsHostsFileBeside(fetch.KnownHosts()); }
};

TEST_F(FtpsFetchTest, ASelfSignedServersKeyIsKeptOnFirstUseAndAnotherKeyRefusedAfter) {
  const TCertificates certificates(false);
  TVsftpdServer server(certificates.ServerConfig());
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
  const TCertificates certificates(false);
  TVsftpdServer server(certificates.ServerConfig());
  fetch.Settings.RemoteProtocol = kProtocolFtp;
  fetch.Settings.RemoteHost = server.Address();
  fetch.Remote = {server.Root() + "*"};
  const std::string log = fetch.Fetch();
  EXPECT_EQ(log, "Opening " + server.Address() + " - Error: cannot connect to " + server.Address() +
                     ": the server accepts only TLS: choose FTPS\r\n");
  EXPECT_EQ(fetch.Errors, 1);
}

TEST_F(FtpsFetchTest, ACertificateAnAuthorityVouchesForIsTakenAndNoKeyKept) {
  const TCertificates certificates(true);
  TVsftpdServer server(certificates.ServerConfig());
  WriteFile(server.Root() + "b.txt", "bravo");
  TFtpLogin login;
  login.Host = "127.0.0.1";
  login.Port = std::stoi(server.Address().substr(10));
  login.Tls = true;
  login.KnownKeysPath = KnownTlsHosts();
  login.Authorities = certificates.folder / "ca.pem";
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
