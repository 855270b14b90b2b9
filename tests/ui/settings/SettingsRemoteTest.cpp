/*
 * Drives the settings dialog's remote tab against local SSH, SFTP, FTP and FTPS test servers. It
 * checks the connection test, the host-key and certificate questions, the remote browser windows
 * it opens, and the port and time-out checks. Each test fills protocol, host and user through
 * ServerIs and presses btnConect or btn5 with ClickAnswering, which gives one answer to the boxes
 * that appear and returns their texts in order. It then inspects the TfrSSH browsers found among
 * the form's children. A browser lists its folder later, so WaitForListing must come before Names
 * or DoubleClick read the list.
 */
#include <signal.h>

#include <QComboBox>
#include <QLabel>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "app/ModalAnswer.h"
#include "platform/UserFolders.h"
#include "remote/RemoteHost.h"
#include "support/RemoteServers.h"
#include "support/TlsCertificates.h"
#include "ui/remote-browser/RemoteBrowser.h"
#include "ui/settings/RemoteTab.h"
#include "ui/settings/SettingsFormFixture.h"

namespace {

// Browsers and PickedEntry read the live form, so each call reflects the dialog only as it stands
// at that moment.
class SettingsRemoteTest : public SettingsFormFixture {
 protected:
  // The remote tab set up for a server; the connection is not made yet.
  void ServerIs(const std::string& address, const std::string& user, int protocol = kProtocolSftp) {
    // The protocol goes first; the port box's placeholder follows it (21 for FTP, 22 for the
    // default protocol), as later tests check.
    Find<QComboBox>("cbProtocol").setCurrentIndex(protocol);
    Type("edtHost", QString::fromStdString(address));
    Type("edtUsername", QString::fromStdString(user));
  }

  // The browsers the connection test and the browse button opened, newest last.
  QList<TfrSSH*> Browsers() { return Form().findChildren<TfrSSH*>(); }

  // Column 0 of each top-level row in display order, so comparing this list also checks the
  // browser's sorting.
  static QStringList Names(const TfrSSH& browser) {
    QStringList names;
    for (int i = 0; i < browser.lvFiles().topLevelItemCount(); ++i) names << browser.lvFiles().topLevelItem(i)->text(0);
    return names;
  }

  // Waits for the browser's first listing, made once it was shown.
  static void WaitForListing(TfrSSH& browser) {
    // qWaitFor keeps the event loop running so the listing can arrive. After 10 seconds it fails
    // only this expectation, and the test goes on with an empty list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser.lvFiles().topLevelItemCount() > 0; }, 10000));
  }

  // Exactly one row may carry the name. It is made current because lvFilesDblClick is called
  // without an item.
  static void DoubleClick(TfrSSH& browser, const QString& name) {
    const auto found = browser.lvFiles().findItems(name, Qt::MatchExactly, 0);
    // An ASSERT here returns only from this helper, not from the calling test.
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    browser.lvFiles().setCurrentItem(found.front());
    browser.lvFilesDblClick();
  }

  // The browser writes the chosen path into the tab's edt1 box; empty means nothing was picked.
  QString PickedEntry() { return Find<QLineEdit>("edt1").text(); }
};

// The served folder holds two files differing in case and size, a folder with one file, and an
// empty folder.
TEST_F(SettingsRemoteTest, TheConnectionTestAsksAboutTheKeyAndTheBrowserWalksTheFolders) {
  testsupport::TempDir served;
  testsupport::WriteFile(served / "b", "b");
  testsupport::WriteFile(served / "A", "AA");
  testsupport::WriteFile(served / "z/inner.txt", "inner");
  std::filesystem::create_directory(served / "c");
  // The TempDir path ends with a separator (another test appends "sub" to it directly). Dropping
  // its last character gives the form CurrentFolder reports.
  const std::string start = served.Path().substr(0, served.Path().size() - 1);
  TSshServer server({}, start);
  ServerIs(server.Address(), TSshServer::UserName());
  // Key authentication only; no password is typed.
  Type("edtPrivateKey", QString::fromStdString(TSshServer::ClientKey("ed25519")));

  // A key that is not trusted is not stored, and the test says why it failed.
  const QStringList refused = ClickAnswering("btnConect", QMessageBox::No);
  // Answering No gives two boxes: the question naming the server's key fingerprint, then the
  // connection error.
  ASSERT_EQ(refused.size(), 2);
  EXPECT_TRUE(refused[0].contains(QString::fromStdString(server.HostKeyFingerprint()))) << refused[0].toStdString();
  EXPECT_TRUE(refused[1].startsWith("Грешка при свързване със сървъра (")) << refused[1].toStdString();
  // The refused key leaves no known_hosts in the fixture folder and opens no browser.
  EXPECT_FALSE(std::filesystem::exists(folder / "known_hosts"));
  EXPECT_TRUE(Browsers().isEmpty());

  // With Yes only the question appears. The key is stored, the button takes the disconnect caption
  // and browsing is enabled.
  ASSERT_EQ(ClickAnswering("btnConect", QMessageBox::Yes).size(), 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "known_hosts"));
  EXPECT_EQ(Find<QAbstractButton>("btnConect").text(), "Прекъсване");
  EXPECT_TRUE(Find<QAbstractButton>("btn5").isEnabled());
  ASSERT_EQ(Browsers().size(), 1);
  TfrSSH& browser = *Browsers().front();
  WaitForListing(browser);
  EXPECT_EQ(browser.CurrentFolder(), start);
  // The SSH listing keeps "." and ".." first, then folders (c, z), then files with "A" before "b".
  EXPECT_EQ(Names(browser), QStringList({".", "..", "c", "z", "A", "b"}));
  const QTreeWidgetItem& file = *browser.lvFiles().findItems("A", Qt::MatchExactly).front();
  // Column 1 is the size in bytes: "AA" is 2.
  EXPECT_EQ(file.text(1), "2");
  EXPECT_EQ(file.text(4).size(), 9);  // owner, group and others; no type letter for a file
  // A folder's permission text carries the type letter d in front.
  EXPECT_TRUE(browser.lvFiles().findItems("z", Qt::MatchExactly).front()->text(4).startsWith('d'));

  DoubleClick(browser, "z");
  EXPECT_EQ(browser.CurrentFolder(), start + "/z");
  EXPECT_EQ(Names(browser), QStringList({".", "..", "inner.txt"}));
  DoubleClick(browser, "inner.txt");
  // A double-clicked file fills edt1 with its full remote path and leaves the browser in its
  // folder.
  EXPECT_EQ(PickedEntry().toStdString(), start + "/z/inner.txt");
  DoubleClick(browser, "..");
  EXPECT_EQ(browser.CurrentFolder(), start);
  while (browser.CurrentFolder() != "/") DoubleClick(browser, "..");
  // The loop above climbs to the root; one more ".." there must stay on "/".
  DoubleClick(browser, "..");
  EXPECT_EQ(browser.CurrentFolder(), "/");

  // A second browser over the same connection; after Disconnect a refresh lists nothing.
  Click("btn5");
  // A second browser opens through a plain Click, so no question is expected for the already
  // trusted key.
  ASSERT_EQ(Browsers().size(), 2);
  WaitForListing(*Browsers().back());
  // Clicking btnConect while connected disconnects, and the caption returns to the connect one.
  Click("btnConect");
  EXPECT_EQ(Find<QAbstractButton>("btnConect").text(), "Свързвам");
  // Browse connects again by itself.
  EXPECT_TRUE(Find<QAbstractButton>("btn5").isEnabled());
  // The first browser, refreshed after the disconnect, ends with an empty list rather than a stale
  // one.
  browser.Refresh();
  EXPECT_EQ(browser.lvFiles().topLevelItemCount(), 0);
}

// Connects once with Yes so known_hosts holds the first key, then changes the server's key.
TEST_F(SettingsRemoteTest, AChangedKeyShowsBothFingerprintsAndIsReplacedOnlyOnYes) {
  TSshServer server;
  ServerIs(server.Address(), TSshServer::UserName());
  Type("edtPrivateKey", QString::fromStdString(TSshServer::ClientKey("ecdsa")));
  ClickAnswering("btnConect", QMessageBox::Yes);
  // Disconnects, so the next click opens a new connection and meets the changed key.
  Click("btnConect");
  const std::string before = server.HostKeyFingerprint();
  const std::string stored = testsupport::ReadFile(folder / "known_hosts");
  server.ChangeHostKey();

  // The question must name both the stored fingerprint and the new one.
  const QStringList refused = ClickAnswering("btnConect", QMessageBox::No);
  ASSERT_EQ(refused.size(), 2);
  EXPECT_TRUE(refused[0].contains(QString::fromStdString(before)));
  EXPECT_TRUE(refused[0].contains(QString::fromStdString(server.HostKeyFingerprint())));
  // No leaves known_hosts byte for byte as it was and the tab disconnected.
  EXPECT_EQ(testsupport::ReadFile(folder / "known_hosts"), stored);
  EXPECT_EQ(Find<QAbstractButton>("btnConect").text(), "Свързвам");

  // Yes gives only the question, connects and rewrites the stored entry.
  EXPECT_EQ(ClickAnswering("btnConect", QMessageBox::Yes).size(), 1);
  EXPECT_EQ(Find<QAbstractButton>("btnConect").text(), "Прекъсване");
  EXPECT_NE(testsupport::ReadFile(folder / "known_hosts"), stored);
}

TEST_F(SettingsRemoteTest, AFileInTheRootIsPickedWithTwoSlashesAndANameWithAControlCharacterNever) {
  // The extra names are served in the root; two of them contain control characters.
  TPasswordSftpServer server(kTestUser, kTestPassword,
                             {.ExtraNames = {"planted.txt", "two\nlines", "title\x1b]0;owned\x07.txt"}, .Scenarios = {}});
  ServerIs(server.Address(), kTestUser);
  Type("edtPassword", QString::fromStdString(kTestPassword));
  ClickAnswering("btnConect", QMessageBox::Yes);
  ASSERT_EQ(Browsers().size(), 1);
  TfrSSH& browser = *Browsers().front();
  WaitForListing(browser);
  // This server starts the browser in the root.
  EXPECT_EQ(browser.CurrentFolder(), "/");
  // Either would forge lines of the run log, or of the list file.
  for (const char* name : {"two\nlines", "title\x1b]0;owned\x07.txt"}) {
    // Each control-character name is refused on double-click: edt1 stays empty.
    DoubleClick(browser, name);
    EXPECT_TRUE(PickedEntry().isEmpty()) << name;
  }
  DoubleClick(browser, "planted.txt");
  // In the root the folder "/" is joined to the name with another "/", so the picked path starts
  // with two slashes.
  EXPECT_EQ(PickedEntry(), "//planted.txt");
}

TEST_F(SettingsRemoteTest, WhileAListingWaitsTheWindowsWorkAndSayTheyWait) {
  testsupport::TempDir served;
  std::filesystem::create_directory(served / "sub");
  TSshServer server({}, served.Path());
  ServerIs(server.Address(), TSshServer::UserName());
  Type("edtPrivateKey", QString::fromStdString(TSshServer::ClientKey("ed25519")));
  ClickAnswering("btnConect", QMessageBox::Yes);
  ASSERT_EQ(Browsers().size(), 1);
  TfrSSH& browser = *Browsers().front();
  WaitForListing(browser);

  // SIGSTOP freezes the server process, so the listing started by the double-click below blocks.
  server.Process().Signal(SIGSTOP);
  bool sawTheWait = false;
  // The timer fires 300 ms later from the event loop that the blocked listing keeps running. The
  // lambda checks the waiting state, presses OK and resumes the server. If the wait blocked the
  // event loop, the lambda would run only afterwards and sawTheWait would be false.
  QTimer::singleShot(300, [&] {
    sawTheWait = true;
    for (const char* button : {"btnOK", "btnConect", "btn5"}) {
      EXPECT_FALSE(Find<QAbstractButton>(button).isEnabled()) << button;
    }
    EXPECT_TRUE(Find<QAbstractButton>("btnCancel").isEnabled());
    EXPECT_FALSE(browser.lvFiles().isEnabled());
    EXPECT_FALSE(Find<QLabel>("lblWaiting").isHidden());
    EXPECT_EQ(Find<QLabel>("lblWaiting").text(), QString::fromStdString("Изчакване на сървъра " + server.Address() + "..."));
    // Everything that could start another request is disabled, while Cancel stays usable.
    EXPECT_EQ(Form().cursor().shape(), Qt::BusyCursor);
    // OK waits for the server.
    Click("btnOK");
    // OK must not close the dialog while a request is pending.
    EXPECT_TRUE(Form().isVisible());
    server.Process().Signal(SIGCONT);
  });
  // Returns only after the lambda has sent SIGCONT and the listing of sub has completed.
  DoubleClick(browser, "sub");
  EXPECT_TRUE(sawTheWait);
  EXPECT_EQ(browser.CurrentFolder(), served.Path() + "sub");
  // After the answer the buttons are enabled again and the waiting label is hidden.
  EXPECT_TRUE(Find<QAbstractButton>("btnOK").isEnabled());
  EXPECT_TRUE(Find<QAbstractButton>("btnConect").isEnabled());
  EXPECT_TRUE(Find<QLabel>("lblWaiting").isHidden());
}

// A server that never answers holds nothing: Cancel, Esc and the close
// button give the attempt up at once, whatever the time-out.
TEST_F(SettingsRemoteTest, CancelGivesUpAConnectionTestAtOnce) {
  // Stopped before any click, so every connection attempt hangs.
  TSshServer server;
  server.Process().Signal(SIGSTOP);
  ServerIs(server.Address(), TSshServer::UserName());
  // 300000 ms is five minutes, far beyond the 10-second bound checked below. A fast return
  // therefore means the attempt was given up, not timed out.
  Type("edtTimeOut", QStringLiteral("300000"));
  for (const char* how : {"cancel", "escape", "close"}) {
    SCOPED_TRACE(how);
    // The previous round closed the dialog, so each round starts from a fresh form and types the
    // fields again.
    ResetForm();
    ServerIs(server.Address(), TSshServer::UserName());
    Type("edtTimeOut", QStringLiteral("300000"));
    // A std::string copy, so == compares text; comparing the const char* how with a literal would
    // compare pointers.
    const std::string way = how;
    QTimer::singleShot(300, [&] {
      if (way == "cancel") Click("btnCancel");
      if (way == "escape") QTest::keyClick(&Form(), Qt::Key_Escape);
      if (way == "close") Form().close();
    });
    const auto started = std::chrono::steady_clock::now();
    // No answer is passed; giving up must raise no box at all.
    const QStringList told = ClickAnswering("btnConect");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // The dialog is hidden with result Rejected, as if it had been cancelled normally.
    EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
    EXPECT_TRUE(Form().isHidden());
    EXPECT_EQ(Form().result(), QDialog::Rejected);
  }
  // The server is resumed before it goes out of scope.
  server.Process().Signal(SIGCONT);
}

TEST_F(SettingsRemoteTest, TheTimeOutIsASecondToFiveMinutes) {
  // Values just outside 1000..300000 and the int maximum each give the same single message.
  for (const char* refused : {"0", "999", "300001", "2147483647"}) {
    Type("edtTimeOut", QString::fromLatin1(refused));
    EXPECT_EQ(ClickAnswering("btnOK"),
              QStringList{"В полето \"Timeout\" трябва да има цяло число от 1000 до 300000."})
        << refused;
  }
  Type("edtTimeOut", QStringLiteral("300000"));
  // 300000, the upper bound itself, is accepted and stored unchanged as milliseconds.
  EXPECT_TRUE(ClickAnswering("btnOK").isEmpty());
  EXPECT_EQ(Form().Choice().Settings.RemoteTimeout, 300000);
}

TEST_F(SettingsRemoteTest, AServerThatIsNotThereOrSilentIsReportedWithItsReasonWithinTheTimeout) {
  // FreePort gives a port nothing listens on, so the connection is refused outright.
  ServerIs("127.0.0.1:" + std::to_string(testsupport::FreePort()), "nobody");
  const QStringList failed = ClickAnswering("btnConect");
  ASSERT_EQ(failed.size(), 1);
  EXPECT_TRUE(failed[0].startsWith("Грешка при свързване със сървъра (")) << failed[0].toStdString();
  // Longer than the message with empty parentheses, so a reason was put inside them.
  EXPECT_GT(failed[0].size(), QString("Грешка при свързване със сървъра ()").size());

  TSshServer server;
  server.Process().Signal(SIGSTOP);
  ServerIs(server.Address(), TSshServer::UserName());
  // 1000 ms is the smallest time-out allowed, and the error must name it in ms.
  Type("edtTimeOut", QStringLiteral("1000"));
  const auto started = std::chrono::steady_clock::now();
  const QStringList silent = ClickAnswering("btnConect");
  const auto waited = std::chrono::steady_clock::now() - started;
  // Resumed before the asserts below, which would otherwise return from the test with the server
  // still stopped.
  server.Process().Signal(SIGCONT);
  ASSERT_EQ(silent.size(), 1);
  EXPECT_TRUE(silent[0].contains("1000 ms")) << silent[0].toStdString();
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_TRUE(Browsers().isEmpty());
}

TEST_F(SettingsRemoteTest, TheKeyPickerOpensInTheUsersSshFolder) {
  // HomeFolder ends with a separator, so ".ssh" is appended directly.
  const std::string keys = platform::HomeFolder() + ".ssh";
  testsupport::WriteFile(keys + "/id_ed25519", "key");
  QString openedIn;
  // Other dialogs are ignored. The file dialog records its starting folder and accepts the key
  // file, so Click returns with the box filled.
  WhenDialogOpens([&](QWidget* dialog) {
    auto* picker = qobject_cast<QFileDialog*>(dialog);
    if (picker == nullptr) return;
    openedIn = picker->directory().absolutePath();
    AcceptFileName(*picker, QString::fromStdString(keys + "/id_ed25519"));
  });
  Click("btnPrivateKey");
  std::filesystem::remove_all(keys);
  EXPECT_EQ(openedIn.toStdString(), keys);
  EXPECT_EQ(Find<QLineEdit>("edtPrivateKey").text().toStdString(), keys + "/id_ed25519");
}

TEST_F(SettingsRemoteTest, OverFtpTheBrowserEntersFoldersAndPicksFolderAndName) {
  // No place stored by an earlier browser.
  store.EraseSection("frSSH");
  TFtpServer server(kTestUser, kTestPassword);
  testsupport::WriteFile(server.Root() + "srv/data.txt", "12345");
  testsupport::WriteFile(server.Root() + "top.txt", "t");
  testsupport::WriteFile(server.Root() + "Beta.txt", "b");
  testsupport::WriteFile(server.Root() + "alpha.txt", "a");
  // The port in a box of its own.
  const TRemoteAddress address = ParseRemoteHost(server.Address(), 0);
  ServerIs(address.Host, kTestUser, kProtocolFtp);
  EXPECT_EQ(Find<QLineEdit>("edtPort").placeholderText(), "21");
  // The port goes into its own box, with the host box holding only the host.
  Type("edtPort", QString::number(address.Port));
  // Without a password the server may not be configured: a warning, then the attempt.
  const QStringList warned = ClickAnswering("btnConect");
  // Without a password there are two boxes: the warning, then the login failure.
  ASSERT_EQ(warned.size(), 2);
  EXPECT_EQ(warned[0], "Възможно е FTP сървъра да не е конфигуриран");
  // The server's 530 is said as what it means.
  EXPECT_TRUE(warned[1].contains("сървърът не прие името на потребителя или паролата (530)")) << warned[1].toStdString();
  Type("edtPassword", QString::fromStdString(kTestPassword));
  // Browse needs no connection test first.
  ASSERT_TRUE(Find<QAbstractButton>("btn5").isEnabled());
  // Browsing with a password raises no box at all.
  EXPECT_TRUE(ClickAnswering("btn5").isEmpty());
  ASSERT_EQ(Browsers().size(), 1);
  TfrSSH& browser = *Browsers().front();
  WaitForListing(browser);
  EXPECT_EQ(browser.CurrentFolder(), "/");
  // Folders first, then names in order, whatever order the server lists them in.
  EXPECT_EQ(Names(browser), QStringList({"..", "srv", "alpha.txt", "Beta.txt", "top.txt"}));
  EXPECT_EQ(browser.edtPath().text(), "/");
  // Over the dialog, not in a corner of the screen.
  EXPECT_LT((browser.geometry().center() - Form().geometry().center()).manhattanLength(), 40);
  DoubleClick(browser, "srv");
  // FTP folder paths end with a slash, unlike the SSH ones.
  EXPECT_EQ(browser.CurrentFolder(), "/srv/");
  EXPECT_EQ(browser.edtPath().text(), "/srv/");
  // The server lists no way up: the browser offers it.
  EXPECT_EQ(Names(browser), QStringList({"..", "data.txt"}));
  // Row 0 is "..", so row 1 is data.txt with its 5 bytes.
  EXPECT_EQ(browser.lvFiles().topLevelItem(1)->text(1), "5");
  // The keyboard goes on in the list, on its first row.
  EXPECT_EQ(browser.focusWidget(), &browser.lvFiles());
  // The current item is ".." right after the folder was entered.
  EXPECT_EQ(browser.lvFiles().currentItem(), browser.lvFiles().topLevelItem(0));
  DoubleClick(browser, "data.txt");
  EXPECT_EQ(PickedEntry(), "/srv/data.txt");
  // btnUp goes from "/srv/" back to "/".
  browser.findChild<QAbstractButton*>("btnUp")->click();
  EXPECT_EQ(browser.CurrentFolder(), "/");
  EXPECT_TRUE(Names(browser).contains("srv"));
  // ".." at the root stays on "/".
  DoubleClick(browser, "..");
  EXPECT_EQ(browser.CurrentFolder(), "/");
}

TEST_F(SettingsRemoteTest, OverFtpsTheConnectionTestAsksAboutACertificateNoAuthoritySigned) {
  // A certificate that no authority signed, as the test name says; vsftpd is configured with it.
  const testsupport::TTlsCertificates certificates(false);
  TVsftpdServer server(certificates.VsftpdConfig());
  testsupport::WriteFile(server.Root() + "a.txt", "a");
  ASSERT_EQ(Find<QComboBox>("cbProtocol").itemText(kProtocolFtps), "FTPS");
  ServerIs(server.Address(), "", kProtocolFtps);
  const std::string knownKeys = folder / "known_tls_hosts";
  const std::string hash = certificates.KeyHash();
  // The fingerprint is "SHA256:" plus KeyHash up to its first '='. Without an '=', find gives npos
  // and substr keeps the whole hash.
  const QString fingerprint = QString::fromStdString("SHA256:" + hash.substr(0, hash.find('=')));

  // Anonymous: the warning, then the question, then why the test failed.
  const QStringList refused = ClickAnswering("btnConect", QMessageBox::No);
  // With no user there are three boxes: the warning, the certificate question with the
  // fingerprint, then the refusal.
  ASSERT_EQ(refused.size(), 3);
  EXPECT_TRUE(refused[1].contains(fingerprint)) << refused[1].toStdString();
  EXPECT_TRUE(refused[2].contains("сертификатът на")) << refused[2].toStdString();
  EXPECT_TRUE(refused[2].contains("не е приет")) << refused[2].toStdString();
  EXPECT_FALSE(std::filesystem::exists(knownKeys));
  EXPECT_TRUE(Browsers().isEmpty());

  // Yes leaves two boxes, the warning and the question, and the connection succeeds.
  ASSERT_EQ(ClickAnswering("btnConect", QMessageBox::Yes).size(), 2);
  // The stored line carries " sha256 " and the full hash, '=' included.
  EXPECT_NE(testsupport::ReadFile(knownKeys).find(" sha256 " + hash), std::string::npos);
  ASSERT_EQ(Browsers().size(), 1);
  WaitForListing(*Browsers().front());
  EXPECT_TRUE(Names(*Browsers().front()).contains("a.txt"));
}

TEST_F(SettingsRemoteTest, ThePortHasABoxOfItsOwnAndTheSettingKeepsHostAndPort) {
  // A stored "host:port" is split between the host and port boxes.
  settings.RemoteHost = "backup.example:2222";
  EXPECT_EQ(Find<QLineEdit>("edtHost").text(), "backup.example");
  EXPECT_EQ(Find<QLineEdit>("edtPort").text(), "2222");
  // The placeholder shows 22 for the default protocol.
  EXPECT_EQ(Find<QLineEdit>("edtPort").placeholderText(), "22");
  // 70000 is above 65535 and is refused with the port message.
  Type("edtPort", "70000");
  EXPECT_EQ(ClickAnswering("btnOK"), QStringList{"В полето \"Порт\" трябва да има цяло число от 1 до 65535."});
  // An empty port is accepted and RemoteHost is stored without one.
  Type("edtPort", "");
  ASSERT_TRUE(ClickAnswering("btnOK").isEmpty());
  EXPECT_EQ(Form().Choice().Settings.RemoteHost, "backup.example");
  // The reopened form again shows backup.example, so typing 2200 yields "backup.example:2200".
  ResetForm();
  Type("edtPort", "2200");
  ASSERT_TRUE(ClickAnswering("btnOK").isEmpty());
  EXPECT_EQ(Form().Choice().Settings.RemoteHost, "backup.example:2200");
}

// A key with a passphrase opens with the one typed; with none typed, the
// keyring is asked (none is reachable here) and the failure says what to do.
TEST_F(SettingsRemoteTest, TheConnectionTestOpensAKeyWithThePassphraseTyped) {
  testsupport::TempDir keys;
  const std::string key = keys / "locked.key";
  // The -N argument is single-quoted so the passphrase with its space reaches ssh-keygen as one
  // word; ShellQuote does the same for the path.
  ASSERT_EQ(testsupport::RunCommand("ssh-keygen -q -t ed25519 -N 'pass phrase' -f " + testsupport::ShellQuote(key))
                .exitCode,
            0);
  TSshServer server;
  // Only the public half is authorized.
  server.Authorize(key + ".pub");
  ServerIs(server.Address(), TSshServer::UserName());
  Type("edtPrivateKey", QString::fromStdString(key));
  // The host-key question is answered Yes. With no passphrase typed, the last box tells the user
  // to type one.
  const QStringList refused = ClickAnswering("btnConect", QMessageBox::Yes);
  ASSERT_FALSE(refused.isEmpty());
  EXPECT_TRUE(refused.back().contains("protected by a passphrase; type it in the settings")) << refused.back().toStdString();
  EXPECT_TRUE(Browsers().isEmpty());

  Type("edtKeyPassphrase", QStringLiteral("pass phrase"));
  // With the passphrase typed, none of the boxes may be an error, and exactly one browser opens.
  for (const QString& told : ClickAnswering("btnConect", QMessageBox::Yes)) {
    EXPECT_FALSE(told.startsWith("Грешка")) << told.toStdString();
  }
  EXPECT_EQ(Browsers().size(), 1);
}

}  // namespace
