/*
 * Tests THttpGet against a local server process, either serving a folder or misbehaving in a named
 * way: no answer, redirection, truncation, trickling or TLS. The Fetch helper runs one Get and
 * collects the body, block sizes, the number of message-pump calls and the last total reported, so
 * each test can check both the result and how it was delivered. Time limits are also tested
 * through TWebUpdate's Check and Download. The TLS cases build a certificate with openssl and
 * check verification, host names and the refusal to go from https to http.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "support/RandomBytes.h"
#include "support/TempDir.h"
#include "support/ScopedVariable.h"
#include "support/ServerProcess.h"
#include "update/HttpGet.h"
#include "update/HttpServerProcess.h"
#include "update/TestSigningKey.h"
#include "update/WebUpdate.h"

using namespace update;
using updatetest::THttpServerProcess;

namespace {


// What one fetch delivered. LastTotal stays -1 if progress was never reported, and Pumps counts
// calls of the message-pump callback.
struct TFetched {
  THttpResult Result;
  std::string Body;
  std::size_t LargestBlock = 0;
  int Blocks = 0;
  int Pumps = 0;
  std::int64_t LastTotal = -1;
};

class HttpGetTest : public ::testing::Test {
 protected:
  HttpGetTest() { testsupport::WriteFile(folder / "www/setup.bin", content); }

  // Fetches up to 1 << 20 bytes (1048576) by default. The pump lambda is built before http exists,
  // so client is filled in just after; it is only dereferenced when a pump happens during Get.
  TFetched Fetch(const std::string& address, std::int64_t maxBytes = 1 << 20, THttpOptions options = {},
                 const std::function<void(THttpGet&, int pumps)>& onPump = {}) {
    TFetched fetched;
    THttpGet* client = nullptr;
    THttpGet http(options, [&] {
      ++fetched.Pumps;
      if (onPump) onPump(*client, fetched.Pumps);
    });
    client = &http;
    fetched.Result = http.Get(
        address, maxBytes,
        [&](std::string_view block) {
          fetched.Body.append(block);
          fetched.LargestBlock = std::max(fetched.LargestBlock, block.size());
          ++fetched.Blocks;
          return true;
        },
        [&](std::int64_t total, std::int64_t) { fetched.LastTotal = total; });
    return fetched;
  }

  testsupport::TempDir folder;
  // 20000 bytes, so the body spans many blocks of about 1 KiB.
  const std::string content = testsupport::RandomBytes(20000, 7);
  // Requests to this machine never go through a proxy of the environment.
  testsupport::ScopedVariable noProxy{"no_proxy", "127.0.0.1,localhost"};
  // Members are built in declaration order, so the folder exists before the server starts. The
  // constructor body writes setup.bin only after all members are built.
  THttpServerProcess server{THttpServerProcess::ServingFolder(folder / "www"), folder / "server.log"};
};

}  // namespace

TEST_F(HttpGetTest, DeliversTheBodyInSmallBlocksWithMessagesBetween) {
  const TFetched fetched = Fetch(server.Url("setup.bin"));
  ASSERT_TRUE(fetched.Result.Ok) << fetched.Result.Error;
  EXPECT_EQ(fetched.Body, content);
  EXPECT_EQ(fetched.Result.ContentLength, 20000);
  EXPECT_EQ(fetched.LastTotal, 20000);
  // No block is larger than 1025 bytes.
  EXPECT_LE(fetched.LargestBlock, 1025u);
  // At least one pump per block shows that messages are handled between blocks.
  EXPECT_GE(fetched.Pumps, fetched.Blocks);
}

TEST_F(HttpGetTest, RefusesWhatItShouldNotFetch) {
  const struct {
    const char* name;
    std::string address;
    std::int64_t maxBytes;
  } cases[] = {
      {"larger than allowed", server.Url("setup.bin"), 19999},
      {"missing file", server.Url("missing.bin"), 1 << 20},
      {"local file", "file://" + folder / "www/setup.bin", 1 << 20},
      {"other protocol", "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/setup.bin", 1 << 20},
  };
  for (const auto& c : cases) {
    const TFetched fetched = Fetch(c.address, c.maxBytes);
    EXPECT_FALSE(fetched.Result.Ok) << c.name;
    EXPECT_FALSE(fetched.Result.Error.empty()) << c.name;
    EXPECT_LT(fetched.Body.size(), content.size()) << c.name;
  }
}

TEST_F(HttpGetTest, AServerNobodyAnswersForIsToldFromOneThatFailed) {
  const int closed = testsupport::FreePort();
  // Nothing listens on the free port, so the failure is marked unreachable and the message names
  // the port.
  const TFetched unanswered = Fetch("http://127.0.0.1:" + std::to_string(closed) + "/setup.bin");
  EXPECT_FALSE(unanswered.Result.Ok);
  EXPECT_TRUE(unanswered.Result.Unreachable);
  EXPECT_NE(unanswered.Result.Error.find("port " + std::to_string(closed)), std::string::npos)
      << unanswered.Result.Error;

  const TFetched missing = Fetch(server.Url("missing.bin"));
  EXPECT_FALSE(missing.Result.Ok);
  EXPECT_FALSE(missing.Result.Unreachable);
  // A silent server accepts but never answers; the stall time-out ends the fetch, and that is not
  // counted as unreachable.
  THttpServerProcess silent(THttpServerProcess::Misbehaving({"silent"}), folder / "silent.log");
  THttpOptions impatient;
  impatient.StallTimeout = std::chrono::seconds(1);
  const TFetched timedOut = Fetch(silent.Url("info.txt"), 1 << 20, impatient);
  EXPECT_FALSE(timedOut.Result.Ok);
  EXPECT_FALSE(timedOut.Result.Unreachable) << timedOut.Result.Error;
}

TEST_F(HttpGetTest, RedirectionsAreFollowedOnlyToTheWeb) {
  THttpServerProcess toFile(THttpServerProcess::Misbehaving({"redirect", "file://" + folder / "www/setup.bin"}),
                            folder / "to-file.log");
  EXPECT_FALSE(Fetch(toFile.Url("setup.bin")).Result.Ok);

  THttpServerProcess toWeb(THttpServerProcess::Misbehaving({"redirect", server.Url("setup.bin")}),
                           folder / "to-web.log");
  const TFetched followed = Fetch(toWeb.Url("x"));
  ASSERT_TRUE(followed.Result.Ok) << followed.Result.Error;
  EXPECT_EQ(followed.Body, content);

  // The server redirects to itself. Four requests are the first one plus three followed
  // redirections.
  THttpServerProcess loop(THttpServerProcess::Misbehaving({"redirect", "/again"}), folder / "loop.log");
  EXPECT_FALSE(Fetch(loop.Url("again")).Result.Ok);
  EXPECT_EQ(loop.RequestsFor("again"), 4);  // the request and three redirections
}

TEST_F(HttpGetTest, ATruncatedBodyFails) {
  THttpServerProcess truncating(THttpServerProcess::Misbehaving({"truncate", folder / "www/setup.bin"}),
                                folder / "truncating.log");
  const TFetched fetched = Fetch(truncating.Url("setup.bin"));
  EXPECT_FALSE(fetched.Result.Ok);
  // The server sends half the file, 10000 bytes, then stops; the part received is delivered before
  // the fetch fails.
  EXPECT_EQ(fetched.Body, content.substr(0, 10000));
}

TEST_F(HttpGetTest, ProxiesComeFromTheEnvironment) {
  // A proxy request names the whole address, which the test server reads as
  // the path "http:/update.invalid/setup.bin" of its folder.
  testsupport::WriteFile(folder / "www/http:/update.invalid/setup.bin", content);
  // http_proxy points at the test server, and no_proxy is cleared for this test. A .invalid name
  // never resolves, so success shows the proxy was used.
  const testsupport::ScopedVariable proxy("http_proxy", server.Url(""));
  const testsupport::ScopedVariable noProxyHere("no_proxy", std::nullopt);
  const TFetched fetched = Fetch("http://update.invalid/setup.bin");
  ASSERT_TRUE(fetched.Result.Ok) << fetched.Result.Error;
  EXPECT_EQ(fetched.Body, content);
}

TEST_F(HttpGetTest, ASilentServerIsGivenUpOrStopped) {
  THttpServerProcess silent(THttpServerProcess::Misbehaving({"silent"}), folder / "silent.log");

  THttpOptions impatient;
  impatient.StallTimeout = std::chrono::seconds(1);
  auto started = std::chrono::steady_clock::now();
  const TFetched timedOut = Fetch(silent.Url("info.txt"), 1 << 20, impatient);
  EXPECT_FALSE(timedOut.Result.Ok);
  EXPECT_FALSE(timedOut.Result.Stopped);
  // With a 1 s stall time-out the fetch ends well within 10 s and is not marked stopped.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

  // Messages keep flowing while nothing arrives, so a Stop among them is seen.
  started = std::chrono::steady_clock::now();
  // Stop is called from the fifth pump. Exactly five pumps show that none ran after Stop.
  const TFetched stopped = Fetch(silent.Url("info.txt"), 1 << 20, {}, [](THttpGet& http, int pumps) {
    if (pumps == 5) http.Stop();
  });
  EXPECT_FALSE(stopped.Result.Ok);
  EXPECT_TRUE(stopped.Result.Stopped);
  EXPECT_EQ(stopped.Pumps, 5);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(HttpGetTest, InformationThatTricklesIsGivenUpAtTheTimeLimit) {
  THttpServerProcess trickling(THttpServerProcess::Misbehaving({"trickle"}), folder / "trickle.log");
  // Fast enough for the stall time-out, never done: only the limit ends it.
  TWebUpdateOptions options;
  options.InformationTimeLimit = std::chrono::seconds(1);
  TWebUpdate web(options);
  std::int64_t received = 0;
  web.OnDownload = [&received](std::int64_t, std::int64_t bytes) { received = bytes; };
  const auto started = std::chrono::steady_clock::now();
  // The 1 s limit should end it after at least 0.9 s and within 4 s; received above 0 shows data
  // was arriving.
  EXPECT_FALSE(web.Check(trickling.Url("nolt2/webupdate.txt"), "nolt2/webupdate.txt"));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(4));
  EXPECT_GT(received, 0);
}

TEST_F(HttpGetTest, HttpsIsVerifiedAndNeverLeftForPlainHttp) {
  const std::string certificate = folder / "cert.pem";
  const std::string key = folder / "key.pem";
  const auto made = testsupport::RunCommand(
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout " +
      testsupport::ShellQuote(key) + " -out " + testsupport::ShellQuote(certificate));
  ASSERT_EQ(made.exitCode, 0) << made.output;
  THttpServerProcess secure(THttpServerProcess::Misbehaving({"tls", certificate, key, folder / "www"}),
                            folder / "tls.log");

  // Without the certificate in a CA bundle, verification fails before any body is delivered.
  const TFetched untrusted = Fetch(secure.Url("setup.bin", "https"));
  EXPECT_FALSE(untrusted.Result.Ok);
  EXPECT_TRUE(untrusted.Body.empty());

  THttpOptions trusting;
  trusting.CaBundle = certificate;
  const TFetched trusted = Fetch(secure.Url("setup.bin", "https"), 1 << 20, trusting);
  ASSERT_TRUE(trusted.Result.Ok) << trusted.Result.Error;
  EXPECT_EQ(trusted.Body, content);

  // The certificate names 127.0.0.1, not localhost.
  const std::string byName = "https://localhost:" + std::to_string(secure.Port()) + "/setup.bin";
  EXPECT_FALSE(Fetch(byName, 1 << 20, trusting).Result.Ok);

  // A redirection from https to http would let anyone on the way answer.
  THttpServerProcess downgrading(
      THttpServerProcess::Misbehaving({"tls-redirect", certificate, key, server.Url("setup.bin")}),
      folder / "downgrade.log");
  const TFetched downgraded = Fetch(downgrading.Url("setup.bin", "https"), 1 << 20, trusting);
  EXPECT_FALSE(downgraded.Result.Ok);
  EXPECT_TRUE(downgraded.Body.empty());
  // The plain server got no request, so the redirection to http was never followed.
  EXPECT_EQ(server.RequestsFor("setup.bin"), 0);
  THttpServerProcess secureAgain(
      THttpServerProcess::Misbehaving({"tls-redirect", certificate, key, secure.Url("setup.bin", "https")}),
      folder / "secure-again.log");
  // A redirection from https to https is followed.
  EXPECT_TRUE(Fetch(secureAgain.Url("x", "https"), 1 << 20, trusting).Result.Ok);
}

TEST_F(HttpGetTest, ASetupThatTricklesIsGivenUpAtTheDownloadTimeLimit) {
  THttpServerProcess trickling(THttpServerProcess::Misbehaving({"trickle"}), folder / "trickle.log");
  // Signed for the 60000 bytes the server announces, so only the limit ends it.
  const updatetest::TTestSigningKey signer;
  // The statement is signed for 60000 bytes and the information page is built from META tags.
  // Check passes because 2.1 is newer than the installed 2.0, so the failure of Download can only
  // come from DownloadTimeLimit.
  const std::string statement =
      updatetest::ReleaseStatement("nolt2/webupdate.txt", "2.1", "setup.sh", std::string(60000, '<'), "");
  std::string information = "<HTML><HEAD>\r\n";
  for (const auto& [tag, value] : std::vector<std::pair<std::string, std::string>>{
           {"mxProduct", "Nolt 2"},
           {"mxVersion", "2.1"},
           {"mxDownload", trickling.Url("setup.sh")},
           {"mxLocalFileName", "setup.sh"},
           {"mxFileSize", "60000"},
           {"mxStatement", updatetest::EncodeBase64(statement)},
           {"mxStatementSignature", signer.SignBase64(statement)}}) {
    information += "<META NAME=\"" + tag + "\" CONTENT=\"" + value + "\">\r\n";
  }
  testsupport::WriteFile(folder / "www/nolt2/webupdate.txt", information + "</HEAD></HTML>\r\n");
  TWebUpdateOptions options;
  options.InstalledVersion = "2.0";
  options.PublicKey = signer.PublicKeyBase64();
  options.Folder = folder / "cache/";
  options.DownloadTimeLimit = std::chrono::seconds(1);
  TWebUpdate web(options);
  ASSERT_TRUE(web.Check(server.Url("nolt2/webupdate.txt"), "nolt2/webupdate.txt"));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(web.Download());
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(4));
}
