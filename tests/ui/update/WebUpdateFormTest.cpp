/*
 * Tests the update window against real local HTTP server processes. The fixture points three
 * update servers at folders of one server and stores a trusted public key in the update section of
 * the settings store. Each test publishes HTML information files whose META fields announce a
 * signed setup script, then clicks the window's one button to move from Check to Download to
 * Install, comparing labels with the built-in message tables and counting the requests each path
 * received. Exits of the process land in exitCodes, and modal steps are scripted with
 * WhenDialogOpens and PressInNextMessageBox callbacks armed before RunUpdateDialog or the click
 * that opens a box.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "app/ModalAnswer.h"
#include "platform/FileFacts.h"
#include "runs/FormatText.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestApplication.h"
#include "ui/update/WebUpdateForm.h"
#include "update/AutoCheck.h"
#include "update/HttpServerProcess.h"
#include "update/TestSigningKey.h"
#include "update/UpdateAddresses.h"
#include "update/UpdateSettings.h"

using namespace update;
using updatetest::THttpServerProcess;
using State = TWebUpdateForm::ButtonState;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string InformationFile(const Fields& fields) {
  std::string text = "<HTML><HEAD>\r\n";
  for (const auto& [tag, value] : fields) text += "<META NAME=\"" + tag + "\" CONTENT=\"" + value + "\">\r\n";
  return text + "</HEAD></HTML>\r\n";
}

// Turns a table entry into the text a label shows: every carriage return becomes a newline, so
// multi-line entries compare equal to the label's text.
QString Shown(const TMessageTable& table, std::size_t index) {
  return QString::fromStdString(table[index]).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The setup program of the tests: it writes the arguments it got into the
// file named by its second argument.
const std::string kSetupScript =
    "#!/bin/sh\n"
    "printf '%s|' \"$@\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"\n";

// Update servers s1, s2 and s3 as folders of one HTTP server, a signing key
// the settings trust, and an update window that downloads into cache/.
class WebUpdateFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    setenv("no_proxy", "127.0.0.1", 1);
    store.EraseSection(kUpdateSection);
    for (int i = 1; i <= 3; ++i) {
      // Server i is the folder s<i>/updates/ of the single HTTP server, so one request log covers
      // all three servers.
      store.WriteString(kUpdateSection, "Server" + std::to_string(i), server.Url(ServerFolder(i)));
    }
    // The window accepts only release statements signed by the private half of this key.
    store.WriteString(kUpdateSection, "PublicKey", key.PublicKeyBase64());
  }
  // Erased again so the next test starts from the section SetUp writes.
  void TearDown() override { store.EraseSection(kUpdateSection); }

  // ServerFolder(2) is "s2/updates/".
  static std::string ServerFolder(int number) { return "s" + std::to_string(number) + "/updates/"; }
  // Request counts are read at this path; Publish writes at ServerFolder plus WindowProduct(),
  // while ServersAreAskedInTheirOrder writes here directly, so both must name the same file.
  static std::string InformationPath(int number) { return ServerFolder(number) + "nolt2/webupdate.txt"; }
  // The product key the window and the automatic check ask for.
  static std::string WindowProduct() { return ProductKeyFromTitle("Nolt 2"); }

  // Serves the information file of a server.
  void Publish(int number, const Fields& fields) {
    // The server serves folder/www, so this file appears at server.Url(ServerFolder(number))
    // followed by the product key.
    testsupport::WriteFile(folder / "www/" + ServerFolder(number) + WindowProduct(), InformationFile(fields));
  }

  // A setup program at files/<name> and the fields that announce it, with the
  // release statement the trusted key signs for the product.
  Fields PublishSetup(const std::string& version, const std::string& content = kSetupScript,
                      const std::string& name = "setup.sh", const std::string& product = WindowProduct()) {
    // Placed under www/files so that server.Url("files/" + name) below downloads exactly this
    // content.
    testsupport::WriteFile(folder / "www/files/" + name, content);
    // The window puts its own first argument ahead of these (the install test reads
    // "/silent|<marker>|--quiet|"), so the marker path arrives as $2, the file kSetupScript
    // writes.
    const std::string parameters = marker + " --quiet";
    // The statement binds product, version, file name, content and run parameters; the signature
    // covers only it, so changing any of these fields later leaves an unsigned release.
    const std::string statement = updatetest::ReleaseStatement(product, version, name, content, parameters);
    // mxFileSize is the content's byte count; product, author and update time are not in the
    // statement, and ProductAuthorAndDateNeverComeFromTheServer shows the window ignores them.
    return {{"mxProduct", "Nolt 2"},
            {"mxVersion", version},
            {"mxAuthor", "Corvalen"},
            {"mxDownload", server.Url("files/" + name)},
            {"mxLocalFileName", name},
            {"mxFileSize", std::to_string(content.size())},
            {"mxUpdateTime", "01.02.2025"},
            {"mxRunParameters", parameters},
            {"mxStatement", updatetest::EncodeBase64(statement)},
            {"mxStatementSignature", key.SignBase64(statement)}};
  }

  // Takes the fields by value and returns the changed copy: the first field with the tag gets the
  // new value, or the pair is appended when no field has it, as With(update, "mxEmail", ...) does.
  static Fields With(Fields fields, const std::string& tag, const std::string& value) {
    for (auto& field : fields) {
      if (field.first == tag) {
        field.second = value;
        return fields;
      }
    }
    fields.emplace_back(tag, value);
    return fields;
  }

  // The automatic check begins as soon as the event loop runs.
  void CheckAtOnce() { store.WriteInteger(kUpdateSection, "CheckDelay", 0); }

  // Installed version, cache folder and ExitProcess always override what the caller set; other
  // options such as RunActive pass through. ExitProcess records the code instead of ending the
  // test process.
  std::unique_ptr<TWebUpdateForm> MakeForm(TWebUpdateFormOptions options = {}) {
    options.InstalledVersion = "2.0.0";
    options.Folder = cache;
    options.ExitProcess = [this](int code) { exitCodes.push_back(code); };
    return std::make_unique<TWebUpdateForm>(store, locale, std::move(options));
  }

  // Each step finishes before the click returns: the tests read the state right after, and timers
  // set by a test fire during the click.
  static void Click(TWebUpdateForm& form) { form.btnUpdate()->click(); }

  // Checks and downloads until the window offers the install.
  void CheckAndDownload(TWebUpdateForm& form) {
    Click(form);
    // An ASSERT here returns only from this helper; the label text is printed so a failure shows
    // what the window said.
    ASSERT_EQ(form.State(), State::Download) << form.lblFile()->text().toStdString();
    Click(form);
    ASSERT_EQ(form.State(), State::Install) << form.lblFile()->text().toStdString();
  }

  // access follows symbolic links, so a link whose target is gone counts as absent.
  bool Exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }

  // Declared first so it exists before cache, marker and server use it, and is removed only after
  // the server process has stopped.
  testsupport::TempDir folder;
  const std::string cache = folder / "cache/";
  const std::string marker = folder / "setup-arguments";
  // Serves folder/www and logs each request to server.log, from which RequestsFor counts.
  THttpServerProcess server{THttpServerProcess::ServingFolder(folder / "www"), folder / "server.log"};
  updatetest::TTestSigningKey key;
  platform::TMyRegFile store;
  TFixedLocaleFormat locale;
  std::vector<int> exitCodes;
  // Fixed expected texts: the form's own tables may be replaced, as
  // TranslatedTablesShowInTheCurrentState does, while these stay as built.
  const TMessageTable infoText = update::BuiltInInfoText();
  const TMessageTable buttonText = BuiltInButtonText();
  const TMessageTable msgText = BuiltInMsgText();
  const TMessageTable noticeText = BuiltInNoticeText();
};

}  // namespace

TEST_F(WebUpdateFormTest, FindsAnUpdateDownloadsAndVerifiesIt) {
  Publish(1, PublishSetup("2.0.1"));
  const auto form = MakeForm();
  // Before any check the button keeps its built-in caption, and the automatic-check choice stays
  // hidden until StartAutoCheck runs.
  EXPECT_EQ(form->btnUpdate()->text(), QStringLiteral("&Проверка"));
  EXPECT_EQ(form->lblBytes()->text(), Shown(infoText, wiPressCheck));
  EXPECT_TRUE(form->AutoCheckCombo()->isHidden());

  Click(*form);
  EXPECT_EQ(form->State(), State::Download);
  EXPECT_EQ(form->lblFile()->text(), Shown(infoText, wiNewerVersion));
  EXPECT_EQ(form->lblBytes()->text(), Shown(infoText, wiPressDownload));
  EXPECT_EQ(form->btnUpdate()->text(), Shown(buttonText, btDownload));
  EXPECT_EQ(form->lblWebVersion()->text(), QStringLiteral("2.0.1"));
  // Sizes show in KB with one decimal, so the script of a few dozen bytes rounds to 0.1.
  EXPECT_EQ(form->lblVersionTime()->text(), QStringLiteral("  (0.1 KB)"));
  EXPECT_EQ(server.RequestsFor(InformationPath(1)), 1);
  EXPECT_EQ(server.RequestsFor(InformationPath(2)), 0);  // an update ends the check

  Click(*form);
  EXPECT_EQ(form->State(), State::Install);
  EXPECT_EQ(form->lblFile()->text(), Shown(infoText, wiDownloaded));
  EXPECT_EQ(form->lblBytes()->text(), Shown(infoText, wiPressInstall));
  // Each version waits in a folder of its own.
  EXPECT_EQ(testsupport::ReadFile(cache + "2.0.1/setup.sh"), kSetupScript);
  // Only the finished file remains after the download; no partial file is left behind.
  EXPECT_FALSE(Exists(cache + "2.0.1/setup.sh.part"));
  struct stat facts {};
  ASSERT_EQ(stat(cache.c_str(), &facts), 0);
  // Masking with 07777 keeps the permission bits and drops the file type; 0700 means only the
  // owner may enter the cache.
  EXPECT_EQ(facts.st_mode & 07777, 0700u);
}

TEST_F(WebUpdateFormTest, ServersAreAskedInTheirOrder) {
  const Fields noUpdate = PublishSetup("2.0.0");
  const Fields update = PublishSetup("2.1");
  const Fields versionless = {{"mxProduct", "Nolt 2"}};
  // Information is at most 64 KiB.
  const Fields oversized = With(update, "mxEmail", std::string(64 * 1024, 'x'));
  // asked lists the servers that must get exactly one request; every other server must get none,
  // so a check that asks too far or stops too early fails.
  const struct {
    const char* name;
    // std::nullopt writes no file for that server, so it has no information to give.
    std::optional<Fields> first, second, third;
    std::vector<int> asked;
    State state;
    // Indexes into infoText for the two labels after the check.
    std::size_t lblFile;
    std::size_t lblBytes;
  } cases[] = {
      {"no update, confirmed by the second", noUpdate, noUpdate, update, {1, 2}, State::Check, wiNoNewerVersion,
       wiCheckAnotherTime},
      {"update on the first", update, noUpdate, noUpdate, {1}, State::Download, wiNewerVersion, wiPressDownload},
      {"the second does not answer", noUpdate, std::nullopt, update, {1, 2, 3}, State::Download, wiNewerVersion,
       wiPressDownload},
      {"no version anywhere", versionless, versionless, std::nullopt, {1, 2, 3}, State::Check, wiInformationError,
       wiTryLater},
      {"the first sends too much", oversized, noUpdate, update, {1, 2}, State::Check, wiNoNewerVersion,
       wiCheckAnotherTime},
  };
  // Each case gets its own folder and server process, so request counts start at zero and no file
  // from an earlier case answers; the store's Server entries are redirected to it.
  for (const auto& c : cases) {
    const testsupport::TempDir caseFolder;
    THttpServerProcess caseServer(THttpServerProcess::ServingFolder(caseFolder / "www"), caseFolder / "log");
    // answers[i - 1] belongs to server i.
    const std::optional<Fields> answers[] = {c.first, c.second, c.third};
    for (int i = 1; i <= 3; ++i) {
      store.WriteString(kUpdateSection, "Server" + std::to_string(i), caseServer.Url(ServerFolder(i)));
      if (answers[i - 1]) {
        // Written at InformationPath, the path the counts below are read at.
        testsupport::WriteFile(caseFolder / "www/" + InformationPath(i), InformationFile(*answers[i - 1]));
      }
    }
    const auto form = MakeForm();
    Click(*form);
    for (int i = 1; i <= 3; ++i) {
      const bool asked = std::find(c.asked.begin(), c.asked.end(), i) != c.asked.end();
      EXPECT_EQ(caseServer.RequestsFor(InformationPath(i)), asked ? 1 : 0) << c.name << ", server " << i;
    }
    EXPECT_EQ(form->State(), c.state) << c.name;
    EXPECT_EQ(form->lblFile()->text(), Shown(infoText, c.lblFile)) << c.name;
    EXPECT_EQ(form->lblBytes()->text(), Shown(infoText, c.lblBytes)) << c.name;
    // The progress bar is hidden exactly when the check ended back in the Check state.
    EXPECT_TRUE(form->ProgressBar1()->isHidden() == (c.state == State::Check)) << c.name;
  }
}

TEST_F(WebUpdateFormTest, ServersNobodyAnswersForAskToCheckTheNetwork) {
  // Three ports nobody listens on, told apart by their numbers.
  std::vector<int> closed;
  // FreePort may hand out the same port twice, since nothing binds it; the loop keeps only
  // distinct ports.
  while (closed.size() < 3) {
    const int port = testsupport::FreePort();
    if (std::find(closed.begin(), closed.end(), port) == closed.end()) closed.push_back(port);
  }
  const auto closedServer = [&closed](int number) {
    return "http://127.0.0.1:" + std::to_string(closed[number - 1]) + "/" + ServerFolder(number);
  };
  // closed[2] belongs to server 3, the last one tried, whose failure the label is expected to
  // name.
  const QString lastReason = QStringLiteral("port %1").arg(closed[2]);
  // The notice is a format with %s; section(..., 0, 0) keeps the fixed text before the first %s,
  // for example "A: %s" gives "A: ".
  const QString unreachable = Shown(noticeText, ntServersUnreachable).section(QStringLiteral("%s"), 0, 0);

  for (int i = 1; i <= 3; ++i) store.WriteString(kUpdateSection, "Server" + std::to_string(i), closedServer(i));
  const auto offline = MakeForm();
  Click(*offline);
  EXPECT_EQ(offline->State(), State::Check);
  EXPECT_TRUE(offline->lblFile()->text().startsWith(unreachable)) << offline->lblFile()->text().toStdString();
  EXPECT_TRUE(offline->lblFile()->text().contains(lastReason)) << offline->lblFile()->text().toStdString();
  EXPECT_EQ(offline->lblBytes()->text(), Shown(noticeText, ntCheckNetwork));
  // The button stays enabled so the user can check again once the network is back.
  EXPECT_TRUE(offline->btnUpdate()->isEnabled());

  // One server answered, if only to say it has nothing: the network is up.
  store.WriteString(kUpdateSection, "Server2", server.Url(ServerFolder(2)));
  // Servers 1 and 3 still point at closed ports; server 2 answers but has nothing published, which
  // is an information error rather than a network notice.
  const auto online = MakeForm();
  Click(*online);
  EXPECT_EQ(server.RequestsFor(InformationPath(2)), 1);
  EXPECT_EQ(online->lblFile()->text(), Shown(infoText, wiInformationError));
  EXPECT_EQ(online->lblBytes()->text(), Shown(infoText, wiTryLater));
}

TEST_F(WebUpdateFormTest, RedirectedInformationReplacesTheFirst) {
  const std::string moved = "moved/webupdate.txt";
  // The moved file holds a full signed release 2.2, while server 1 only redirects to it.
  testsupport::WriteFile(folder / "www/" + moved, InformationFile(PublishSetup("2.2")));
  Publish(1, {{"mxProduct", "Old name"}, {"mxVersion", "1.0"}, {"mxRedirection", server.Url(moved)}});
  const auto form = MakeForm();
  Click(*form);
  EXPECT_EQ(form->State(), State::Download);
  EXPECT_EQ(form->lblWebVersion()->text(), QStringLiteral("2.2"));
  // The shown product name is the window's own, not the "Old name" of the first information.
  EXPECT_EQ(form->lblProductName()->text(), QStringLiteral("Nolt 2"));

  // Information that keeps sending the check on is an error after three redirections.
  testsupport::WriteFile(folder / "www/" + moved,
                         InformationFile(With(PublishSetup("2.2"), "mxRedirection", server.Url(moved))));
  // Servers 2 and 3 offer only the installed version, so once the redirection loop fails the check
  // continues there without finding an update.
  for (int i = 2; i <= 3; ++i) Publish(i, PublishSetup("2.0.0"));
  const auto looping = MakeForm();
  Click(*looping);
  // One fetch followed from server 1, then three more redirections to the same file before the
  // check gives up.
  EXPECT_EQ(server.RequestsFor(moved), 1 + 3);
  EXPECT_EQ(looping->State(), State::Check);
  // After the failed redirections, server 2 is asked once.
  EXPECT_EQ(server.RequestsFor(InformationPath(2)), 1);
}

TEST_F(WebUpdateFormTest, OnlyANewerReleaseTheKeySignsIsOffered) {
  const Fields good = PublishSetup("2.1");
  // Keeps all of good's fields and replaces only the statement and signature with a statement for
  // the given product, version, name and parameters, always over kSetupScript and signed by the
  // trusted key.
  const auto signedAs = [&](const std::string& product, const std::string& version, const std::string& name,
                            const std::string& parameters) {
    const std::string statement = updatetest::ReleaseStatement(product, version, name, kSetupScript, parameters);
    return With(With(good, "mxStatement", updatetest::EncodeBase64(statement)), "mxStatementSignature",
                key.SignBase64(statement));
  };
  const std::string parameters = marker + " --quiet";
  // A truly signed release 1.0, older than the installed 2.0.0; the cases below only relabel its
  // version.
  const Fields olderRelease = signedAs(WindowProduct(), "1.0", "setup.sh", parameters);
  const struct {
    const char* name;
    Fields fields;
  } cases[] = {
      // Information written before releases were stated offers nothing.
      {"no statement", With(With(good, "mxStatement", ""), "mxStatementSignature", "")},
      {"statement signed by another key",
       With(good, "mxStatementSignature",
            updatetest::TTestSigningKey().SignBase64(
                updatetest::ReleaseStatement(WindowProduct(), "2.1", "setup.sh", kSetupScript, parameters)))},
      {"signature not Base64", With(good, "mxStatementSignature", "*not base64*")},
      {"an older release announced as newer", With(olderRelease, "mxVersion", "99.0")},
      {"the older release itself, once its version is changed", With(olderRelease, "mxVersion", "2.1")},
      {"another product's release", signedAs("othertool/webupdate.txt", "2.1", "setup.sh", parameters)},
      {"unsigned run parameters", With(good, "mxRunParameters", "--target=/ --anything")},
      {"run parameters dropped", With(good, "mxRunParameters", "")},
      {"another file name", With(good, "mxLocalFileName", "other.sh")},
      {"another size", With(good, "mxFileSize", std::to_string(kSetupScript.size() + 1))},
  };
  // Both servers carry the same information, so whichever the check asks, it sees the case.
  for (const auto& c : cases) {
    Publish(1, c.fields);
    Publish(2, c.fields);
    const auto form = MakeForm();
    Click(*form);
    EXPECT_EQ(form->State(), State::Check) << c.name;
    EXPECT_EQ(form->lblFile()->text(), Shown(noticeText, ntNoSignedUpdate)) << c.name;
    EXPECT_EQ(form->lblBytes()->text(), Shown(infoText, wiTryLater)) << c.name;
  }
  // Every refusal happens before any download: the setup is never requested and the cache folder
  // is never created.
  EXPECT_EQ(server.RequestsFor("files/setup.sh"), 0);
  EXPECT_FALSE(Exists(cache));
}

TEST_F(WebUpdateFormTest, ADownloadThatIsNotTheSignedFileIsRefused) {
  const std::string other = "#!/bin/sh\necho not the release\n";
  const Fields good = PublishSetup("2.1");
  testsupport::WriteFile(folder / "www/files/other.sh", other);
  testsupport::WriteFile(folder / "www/files/longer.sh", kSetupScript + "#");
  testsupport::WriteFile(folder / "www/files/shorter.sh", kSetupScript.substr(1));
  // A second server process in a misbehaving mode, given the real setup.sh; the "truncated" case
  // downloads from it.
  THttpServerProcess truncating(THttpServerProcess::Misbehaving({"truncate", folder / "www/files/setup.sh"}),
                                folder / "truncating.log");
  const struct {
    const char* name;
    std::string download;
  } cases[] = {
      {"other content", server.Url("files/other.sh")},
      {"longer than signed", server.Url("files/longer.sh")},
      {"shorter than signed", server.Url("files/shorter.sh")},
      {"truncated", truncating.Url("files/setup.sh")},
  };
  // Only mxDownload changes, so the statement still signs the real setup.sh and each download is
  // compared with it.
  for (const auto& c : cases) {
    Publish(1, With(good, "mxDownload", c.download));
    const auto form = MakeForm();
    Click(*form);
    // ASSERT, since the second click only means a download when an update was offered.
    ASSERT_EQ(form->State(), State::Download) << c.name;
    Click(*form);
    // The window stays in Download so the user may try again.
    EXPECT_EQ(form->State(), State::Download) << c.name;
    EXPECT_EQ(form->lblFile()->text(), Shown(infoText, wiDownloadFailed)) << c.name;
    // Neither the final file nor the partial one is kept after a refused download.
    EXPECT_FALSE(Exists(cache + "2.1/setup.sh")) << c.name;
    EXPECT_FALSE(Exists(cache + "2.1/setup.sh.part")) << c.name;
  }
  // other.sh belongs to one case only, so one request shows it was fetched once and not retried.
  EXPECT_EQ(server.RequestsFor("files/other.sh"), 1);
  EXPECT_EQ(truncating.RequestsFor("files/setup.sh"), 1);
}

TEST_F(WebUpdateFormTest, ProductAuthorAndDateNeverComeFromTheServer) {
  // Product and author are read before any check, as the window shows them from its own data.
  const auto form = MakeForm();
  const QString product = form->lblProductName()->text();
  const QString author = form->findChild<QLabel*>(QStringLiteral("lblAuthor"))->text();
  // The server announces a misleading product and author; neither is covered by the signed
  // statement.
  Publish(1, With(With(PublishSetup("2.1"), "mxProduct", "Nolt 2 - CRITICAL SECURITY FIX, install now"), "mxAuthor",
                  "Your administrator"));
  Click(*form);
  ASSERT_EQ(form->State(), State::Download);
  EXPECT_EQ(form->lblProductName()->text(), product);
  EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblAuthor"))->text(), author);
  // The signed size, and no date: no signature covers one.
  EXPECT_EQ(form->lblVersionTime()->text(), QStringLiteral("  (0.1 KB)"));
}

TEST_F(WebUpdateFormTest, ARefusedUpdateFolderIsNamedWithWhatIsWrong) {
  const std::string open = folder / "open/";
  // chmod follows mkdir because the mode given to mkdir is reduced by the umask; only chmod makes
  // the folder writable by everyone for certain.
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  Publish(1, PublishSetup("2.1"));
  TWebUpdateFormOptions options;
  options.InstalledVersion = "2.0.0";
  // The cache lies inside the open folder, which the window must refuse before downloading.
  options.Folder = open + "cache/";
  options.ExitProcess = [this](int code) { exitCodes.push_back(code); };
  const auto exposed = std::make_unique<TWebUpdateForm>(store, locale, options);
  Click(*exposed);
  ASSERT_EQ(exposed->State(), State::Download);
  Click(*exposed);
  EXPECT_EQ(exposed->State(), State::Download);
  const std::string said = exposed->lblFile()->text().toStdString();
  // The message names the folder without its trailing slash, for example "/tmp/t/open can be
  // written by every user".
  EXPECT_NE(said.find(open.substr(0, open.size() - 1) + " can be written by every user"), std::string::npos) << said;
  // The refusal comes before the download is requested.
  EXPECT_EQ(server.RequestsFor("files/setup.sh"), 0);
}

TEST_F(WebUpdateFormTest, TheLastQuestionBeforeTheSetupWantsAFreshKeyAndSaysNoByDefault) {
  Publish(1, PublishSetup("2.1"));
  const auto form = MakeForm();
  bool openAfterHeldKey = false;
  bool closedByFreshKey = false;
  // The callback runs once RunUpdateDialog has shown the window; the last question appears after
  // the Install click below.
  WhenDialogOpens([&](QWidget*) {
    CheckAndDownload(*form);
    WhenMessageBoxOpens([&](QMessageBox* box) {
      // Return held down from the boxes before: its repeats pass nothing.
      QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : box;
      for (int i = 0; i < 5; ++i) {
        // The last argument marks the event as an auto-repeat, as a key held down produces.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(target, &repeat);
      }
      // Five repeats must leave the box open.
      openAfterHeldKey = QApplication::activeModalWidget() == box;
      // keyClick sends a fresh press and release, which closes the box with its default answer.
      QTest::keyClick(target, Qt::Key_Return);
      closedByFreshKey = QApplication::activeModalWidget() != box;
    });
    Click(*form);
    // Closing the window lets RunUpdateDialog return.
    form->reject();
  });
  form->RunUpdateDialog();
  EXPECT_TRUE(openAfterHeldKey);
  EXPECT_TRUE(closedByFreshKey);
  // The fresh press said No.
  EXPECT_TRUE(exitCodes.empty());
  // The marker is absent, so the setup never ran.
  EXPECT_FALSE(Exists(marker));
}

TEST_F(WebUpdateFormTest, AFileAlreadyDownloadedIsFetchedAgainOnlyWhenTheUserSaysSo) {
  Publish(1, PublishSetup("2.1"));
  // A first window downloads 2.1, so the file is already in the cache for both loop passes.
  CheckAndDownload(*MakeForm());
  ASSERT_EQ(server.RequestsFor("files/setup.sh"), 1);

  // No keeps the file already there and Yes fetches it again, so two requests are counted in all:
  // the first download and the Yes.
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    const auto form = MakeForm();
    Click(*form);
    QString question;
    // Armed before the click that opens the box; it answers the box and records its text.
    PressInNextMessageBox(answer, &question);
    Click(*form);
    EXPECT_EQ(question, Shown(msgText, mtDownloadAgain));
    EXPECT_EQ(form->State(), State::Install);
  }
  EXPECT_EQ(server.RequestsFor("files/setup.sh"), 2);
}

TEST_F(WebUpdateFormTest, AServerThatNeverAnswersIsStoppedByTheButton) {
  // A server process in its silent mode, as the first server of the check; the click below must
  // not return on its own.
  THttpServerProcess silent(THttpServerProcess::Misbehaving({"silent"}), folder / "silent.log");
  store.WriteString(kUpdateSection, "Server1", silent.Url("updates/"));
  Publish(2, PublishSetup("2.1"));
  const auto form = MakeForm();
  QString buttonDuringCheck;
  // Fires inside the first click, while the check waits on the silent server: it records the
  // caption and presses the button again.
  QTimer::singleShot(300, [&] {
    buttonDuringCheck = form->btnUpdate()->text();
    Click(*form);
  });
  const auto started = std::chrono::steady_clock::now();
  Click(*form);
  // Stopping returns the click well before any network wait would end.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(buttonDuringCheck, Shown(buttonText, btStop));
  EXPECT_EQ(form->State(), State::Check);
  EXPECT_EQ(form->lblFile()->text(), Shown(infoText, wiInformationError));
  // Stop ends the whole check, not only the server that hangs.
  EXPECT_EQ(server.RequestsFor(InformationPath(2)), 0);
}

TEST_F(WebUpdateFormTest, ProgressShowsKilobytesAndPercent) {
  // 300 KiB, large enough that the download reports progress several times.
  const std::string large = std::string(300 * 1024, '#');
  Publish(1, PublishSetup("2.1", large));
  const auto form = MakeForm();
  Click(*form);
  QStringList bytesSeen;
  QStringList percentSeen;
  QTimer watch;
  // Started with interval 0, the timer samples both labels on each pass of the event loop during
  // the download click.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    bytesSeen << form->lblBytes()->text();
    percentSeen << form->lblPercent()->text();
  });
  watch.start(0);
  Click(*form);
  watch.stop();
  ASSERT_EQ(form->State(), State::Install);
  // 300 * 1024 bytes divided by 1024 shows as 300.0 KB, the received and the total size.
  EXPECT_TRUE(bytesSeen.contains(QStringLiteral("300.0 / 300.0 KB"))) << bytesSeen.join('|').toStdString();
  EXPECT_TRUE(percentSeen.contains(QStringLiteral("100%"))) << percentSeen.join('|').toStdString();
}

TEST_F(WebUpdateFormTest, InstallStartsTheVerifiedSetupAndEndsTheProgram) {
  Publish(1, PublishSetup("2.1"));
  const auto form = MakeForm();
  QString restartQuestion;
  WhenDialogOpens([&](QWidget*) {
    CheckAndDownload(*form);
    PressInNextMessageBox(QMessageBox::Yes, &restartQuestion);
    Click(*form);
  });
  form->RunUpdateDialog();
  EXPECT_EQ(restartQuestion, Shown(msgText, mtRestart));
  // The program is asked to end exactly once, with code 1.
  EXPECT_EQ(exitCodes, std::vector<int>{1});
  // The setup runs as its own process; its marker may appear only after the dialog has returned,
  // so the wait allows up to ten seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Exists(marker); }, 10000));
  // The arguments in order, each followed by "|": the window's "/silent", then the two signed
  // parameters.
  EXPECT_EQ(testsupport::ReadFile(marker), "/silent|" + marker + "|--quiet|");
  struct stat facts {};
  ASSERT_EQ(stat((cache + "2.1/setup.sh").c_str(), &facts), 0);
  // The started setup has owner-only permissions.
  EXPECT_EQ(facts.st_mode & 07777, 0700u);
}

TEST_F(WebUpdateFormTest, ASetupChangedAfterItsDownloadIsNotStarted) {
  Publish(1, PublishSetup("2.1"));
  // If this script ever ran, it would create the marker, which the end of the test checks is
  // absent.
  const std::string planted = "#!/bin/sh\ntouch '" + marker + "'\n";
  const struct {
    const char* name;
    std::function<void(const std::string& setup)> change;
  } cases[] = {
      {"content replaced", [&](const std::string& setup) { testsupport::WriteFile(setup, planted); }},
      {"a link in its place",
       [&](const std::string& setup) {
         // The link points at an exact copy of the release, so only the link itself can be the
         // reason for the refusal.
         testsupport::WriteFile(folder / "copy.sh", kSetupScript);
         std::remove(setup.c_str());
         ASSERT_EQ(symlink((folder / "copy.sh").c_str(), setup.c_str()), 0);
       }},
      {"removed", [&](const std::string& setup) { std::remove(setup.c_str()); }},
      {"its folder now a link",
       [&](const std::string&) {
         // The file stays unchanged, but the cache folder becomes a link to the moved folder.
         std::filesystem::remove_all(folder / "moved");
         std::filesystem::rename(cache, folder / "moved");
         std::filesystem::create_directory_symlink(folder / "moved", folder / "cache");
       }},
  };
  for (const auto& c : cases) {
    // Each case downloads afresh; remove_all also removes the link the last case left.
    std::filesystem::remove_all(folder / "cache");
    const auto form = MakeForm();
    QString afterRefusal;
    WhenDialogOpens([&](QWidget*) {
      CheckAndDownload(*form);
      // Changed after the verified download and before the install is confirmed.
      c.change(cache + "2.1/setup.sh");
      PressInNextMessageBox(QMessageBox::Yes);
      Click(*form);
      // The window comes back and says why.
      WhenDialogOpens([&](QWidget*) {
        afterRefusal = form->lblFile()->text();
        form->reject();
      });
    });
    form->RunUpdateDialog();
    EXPECT_EQ(afterRefusal, Shown(infoText, wiDownloadFailed)) << c.name;
    EXPECT_EQ(form->State(), State::Download) << c.name;
    EXPECT_TRUE(exitCodes.empty()) << c.name;
  }
  // Gives any setup started in spite of the refusal time to write the marker.
  QTest::qWait(200);
  EXPECT_FALSE(Exists(marker));
}

TEST_F(WebUpdateFormTest, TheAutomaticCheckRunsWhenDueAndWaitsForARunOrAnOpenWindow) {
  Publish(1, PublishSetup("2.1"));
  Publish(2, PublishSetup("2.1"));
  const std::string automaticInformation = ServerFolder(1) + WindowProduct();
  // Downloads of earlier starts: only those still newer than this version stay.
  for (const char* left : {"1.0/setup.sh", "2.0.0/setup.sh", "2.0/setup.sh.part", "setup.sh", "3.0/setup.sh"}) {
    testsupport::WriteFile(cache + left, kSetupScript);
  }
  bool runActive = true;
  TWebUpdateFormOptions options;
  // How often the waiting check looks again whether the run has ended.
  options.RunWaitInterval = std::chrono::milliseconds(50);
  // Starts true, so the due check must wait for the run.
  options.RunActive = [&] { return runActive; };
  CheckAtOnce();
  const auto form = MakeForm(options);

  // First start with the defaults: weekly, never checked.
  form->StartAutoCheck();
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(cache)) kept.push_back(entry.path().filename());
  EXPECT_EQ(kept, std::vector<std::string>{"3.0"});
  EXPECT_TRUE(Exists(cache + "3.0/setup.sh"));
  EXPECT_FALSE(form->AutoCheckCombo()->isHidden());
  EXPECT_EQ(form->AutoCheckCombo()->currentIndex(), kCheckWeekly);
  QTest::qWait(300);
  EXPECT_EQ(server.RequestsFor(automaticInformation), 0);
  // Nor while another window waits for the user.
  QDialog waiting;
  waiting.setModal(true);
  waiting.show();
  // The run has ended, but the modal dialog still holds the check back.
  runActive = false;
  QTest::qWait(300);
  EXPECT_EQ(server.RequestsFor(automaticInformation), 0);
  waiting.hide();
  QString question;
  // Cancel declines the update, which stays offered in the hidden window.
  PressInNextMessageBox(QMessageBox::Cancel, &question);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !question.isEmpty(); }, 5000));
  // Without the table's "~" marks.
  EXPECT_EQ(question, QStringLiteral("Има по-нова версия на Nolt 2!\nЖелаете ли обновяване на продукта?"));
  EXPECT_EQ(server.RequestsFor(automaticInformation), 1);
  // The check is recorded as done today, as a day number.
  EXPECT_EQ(ReadLastCheck(store), DayNumber(platform::Now()));
  EXPECT_EQ(form->State(), State::Download);
  EXPECT_TRUE(form->isHidden());

  // Checked today: the next start checks again only a week later.
  const auto again = MakeForm(options);
  again->StartAutoCheck();
  QTest::qWait(300);
  EXPECT_EQ(server.RequestsFor(automaticInformation), 1);
  // With today's check stored, no timer is armed for a check in this run.
  EXPECT_FALSE(again->Timer1().isActive());
}

TEST_F(WebUpdateFormTest, ARunThatBeganDuringTheAutomaticCheckIsNotStalledByItsQuestion) {
  Publish(1, PublishSetup("2.1"));
  Publish(2, PublishSetup("2.1"));
  const std::string automaticInformation = ServerFolder(1) + WindowProduct();
  bool runActive = false;
  TWebUpdateFormOptions options;
  options.RunActive = [&] { return runActive; };
  CheckAtOnce();
  const auto form = MakeForm(options);
  // Nothing runs as the check begins; a run has begun by the time it ends.
  QTimer runStarter;
  // Once the check is running (state Stop), a run begins; |= keeps it active afterwards.
  QObject::connect(&runStarter, &QTimer::timeout, [&] { runActive |= form->State() == State::Stop; });
  runStarter.start(0);
  QString question;
  // Armed before the check, so any question it asked would be answered and its text recorded.
  PressInNextMessageBox(QMessageBox::Cancel, &question, 150);
  form->StartAutoCheck();
  QTest::qWait(2000);  // longer than the presser waits for a box
  EXPECT_EQ(server.RequestsFor(automaticInformation), 1);
  // No question box appeared while the run was active.
  EXPECT_TRUE(question.isEmpty()) << question.toStdString();
  // The update stays offered in the window.
  EXPECT_EQ(form->State(), State::Download);
}

TEST_F(WebUpdateFormTest, OpeningTheWindowDuringTheAutomaticCheckStopsIt) {
  THttpServerProcess silent(THttpServerProcess::Misbehaving({"silent"}), folder / "silent.log");
  store.WriteString(kUpdateSection, "Server1", silent.Url("updates/"));
  Publish(2, PublishSetup("2.1"));
  CheckAtOnce();
  // The automatic check starts at once and hangs on the silent first server.
  const auto form = MakeForm();
  form->StartAutoCheck();
  QString stateWhenOpened;
  WhenDialogOpens([&](QWidget*) {
    stateWhenOpened = form->btnUpdate()->text() + "|" + form->lblBytes()->text() + "|" + form->lblFile()->text();
    form->reject();
  });
  // Versions is chosen while the first server keeps the check waiting.
  QTimer::singleShot(300, [&] { form->RunUpdateDialog(); });
  const auto started = std::chrono::steady_clock::now();
  // Waits until the dialog has opened and its texts were read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !stateWhenOpened.isEmpty(); }, 10000));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // The window opened with its button free, not waiting on the stopped check,
  // and blames nothing on the internet: the user stopped the check.
  EXPECT_EQ(stateWhenOpened, Shown(buttonText, btCheck) + "|" + Shown(infoText, wiPressCheck) + "|");
  // The stopped check never moves on to server 2.
  EXPECT_EQ(server.RequestsFor(ServerFolder(2) + WindowProduct()), 0);
}

TEST_F(WebUpdateFormTest, EndingTheProgramStopsTheCheckAtOnceAndEverythingAfterIt) {
  const std::string silentLog = folder / "silent.log";
  THttpServerProcess silent(THttpServerProcess::Misbehaving({"silent"}), silentLog);
  store.WriteString(kUpdateSection, "Server1", silent.Url("updates/"));
  Publish(2, PublishSetup("2.1"));
  CheckAtOnce();
  const auto form = MakeForm();
  // The program is told to end while the first server keeps the check waiting.
  QElapsedTimer sinceEnd;
  QTimer ender;
  // Polls every 10 ms; once the silent server's log shows a connection, the check's request is
  // waiting there, and the program is told to end once only, as sinceEnd guards.
  QObject::connect(&ender, &QTimer::timeout, [&] {
    if (sinceEnd.isValid() || testsupport::ReadFile(silentLog).find("connection") == std::string::npos) return;
    sinceEnd.start();
    form->StopForExit();
  });
  ender.start(10);
  form->StartAutoCheck();
  // A question box after the check would hold this wait until it failed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sinceEnd.isValid() && form->State() != State::Stop; }, 10000));
  // The check must end within a second of StopForExit.
  EXPECT_LT(sinceEnd.elapsed(), 1000);
  // Versions chosen as the program ends opens nothing either.
  QString opened;
  WhenDialogOpens(
      [&](QWidget* dialog) {
        opened = dialog->objectName();
        dialog->close();
      },
      20);
  // Opening the window after StopForExit must show no dialog at all.
  form->RunUpdateDialog();
  QTest::qWait(400);
  EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
  // Nothing after the stopped check reached server 2.
  EXPECT_EQ(server.RequestsFor(ServerFolder(2) + WindowProduct()), 0);
}

TEST_F(WebUpdateFormTest, DuringARunTheWindowRestsAndSaysWhy) {
  Publish(1, PublishSetup("2.1"));
  bool runActive = false;
  TWebUpdateFormOptions options;
  options.RunActive = [&] { return runActive; };
  const auto form = MakeForm(options);
  // The run notice shows as a disabled button and the notice in place of the bytes label.
  const auto showsTheRun = [&] {
    return !form->btnUpdate()->isEnabled() && form->lblBytes()->text() == Shown(noticeText, ntRunActive);
  };

  // A press that comes before the window heard of the run fetches nothing.
  runActive = true;
  Click(*form);
  EXPECT_EQ(server.RequestsFor(InformationPath(1)), 0);
  EXPECT_TRUE(showsTheRun());
  runActive = false;
  // The window learns of the run's end only through this call; afterwards the button is free and
  // the first state's text is back.
  form->RunActivityChanged();
  EXPECT_TRUE(form->btnUpdate()->isEnabled());
  EXPECT_EQ(form->lblBytes()->text(), Shown(infoText, wiPressCheck));
  Click(*form);
  ASSERT_EQ(form->State(), State::Download);

  // In the Download state a run replaces the bytes label but keeps the file label.
  runActive = true;
  form->RunActivityChanged();
  EXPECT_TRUE(showsTheRun());
  EXPECT_EQ(form->lblFile()->text(), Shown(infoText, wiNewerVersion));
  runActive = false;
  form->RunActivityChanged();
  // When the run ends, the state's own prompt returns.
  EXPECT_EQ(form->lblBytes()->text(), Shown(infoText, wiPressDownload));

  // A run that begins while the user confirms the install keeps it waiting,
  // and the window says why instead of blaming the download.
  bool reopenedShowingTheRun = false;
  WhenDialogOpens([&](QWidget*) {
    Click(*form);
    ASSERT_EQ(form->State(), State::Install);
    // The confirmation box: the run starts just before Yes is pressed.
    WhenDialogOpens([&](QWidget* box) {
      runActive = true;
      qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
      WhenDialogOpens([&](QWidget*) {
        // The reopened window shows the run, keeps the downloaded install ready and does not blame
        // the download.
        reopenedShowingTheRun = showsTheRun() && form->State() == State::Install &&
                                form->lblFile()->text() != Shown(infoText, wiDownloadFailed);
        form->reject();
      });
    });
    Click(*form);
  });
  form->RunUpdateDialog();
  EXPECT_TRUE(reopenedShowingTheRun);
  // The setup was not started, so no exit was requested.
  EXPECT_TRUE(exitCodes.empty());
}

TEST_F(WebUpdateFormTest, TheChoiceIsStoredWhenTheWindowCloses) {
  // Daily checks with today's check already done, so StartAutoCheck checks nothing now.
  store.WriteInteger(kUpdateSection, "AutoCheck", kCheckDaily);
  store.WriteInteger(kUpdateSection, "LastCheck", DayNumber(platform::Now()));
  const auto form = MakeForm();
  form->StartAutoCheck();
  EXPECT_EQ(form->AutoCheckCombo()->currentIndex(), kCheckDaily);
  WhenDialogOpens([&](QWidget*) {
    // The user turns automatic checks off before closing the window.
    form->AutoCheckCombo()->setCurrentIndex(kNoAutoCheck);
    form->reject();
  });
  form->RunUpdateDialog();
  EXPECT_EQ(ReadAutoCheck(store), kNoAutoCheck);
  // No timer stays armed after the choice turns the checks off.
  EXPECT_FALSE(form->Timer1().isActive());
}

TEST_F(WebUpdateFormTest, TranslatedTablesShowInTheCurrentState) {
  const auto form = MakeForm();
  // Replaces an entry of the form's own table; ShowStateTexts redraws the texts of the current
  // state from it.
  form->InfoText.Replace(wiPressCheck, "Press \"Check\" to start.");
  form->ShowStateTexts();
  EXPECT_EQ(form->lblBytes()->text(), QStringLiteral("Press \"Check\" to start."));
  // The first state keeps the button's own caption, translated with the controls.
  EXPECT_EQ(form->btnUpdate()->text(), QStringLiteral("&Проверка"));

  Click(*form);  // no server has information
  // The entry the replacement below must change.
  ASSERT_EQ(form->lblBytes()->text(), Shown(infoText, wiTryLater));
  form->ButtonText.Replace(btCheck, "Check");
  form->InfoText.Replace(wiTryLater, "Please try again later.");
  form->ShowStateTexts();
  // In a later state the caption comes from the form's ButtonText table.
  EXPECT_EQ(form->btnUpdate()->text(), QStringLiteral("Check"));
  EXPECT_EQ(form->lblBytes()->text(), QStringLiteral("Please try again later."));
}
