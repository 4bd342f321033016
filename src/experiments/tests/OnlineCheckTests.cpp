// The online check against a small HTTP server on 127.0.0.1, and its fallback file without one.
#include <QCoreApplication>
#include <QPointer>
#include "experiments/Services.h"
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <filesystem>
#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "experiments/OnlineCheck.h"
#include "experiments/ui/NewsletterForm.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/UserSettings.h"
#include "foundation/WindowMessages.h"
#include "platform/Folders.h"

namespace lu::experiments {
namespace {

// Answers every GET with the body registered for its path (404 otherwise).
class TLocalWebServer {
public:
    TLocalWebServer() {
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = Server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        Server.listen(QHostAddress::LocalHost, 0);
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(Server.serverPort()); }
    void Put(const std::string& path, const std::string& body) { Pages[path] = body; }
    int Requests(const std::string& path) const { return Count.count(path) ? Count.at(path) : 0; }

private:
    void Serve(QTcpSocket* socket) {
        Pending[socket] += socket->readAll().toStdString();
        const std::string& request = Pending[socket];
        if (request.find("\r\n\r\n") == std::string::npos) return;
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Pending.erase(socket);
        ++Count[path];
        const auto page = Pages.find(path);
        const std::string body = page == Pages.end() ? std::string("missing") : page->second;
        const std::string head =
            std::string(page == Pages.end() ? "HTTP/1.0 404 Not Found" : "HTTP/1.0 200 OK") +
            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        socket->write(QByteArray::fromStdString(head + body));
        socket->disconnectFromHost();
    }
    QTcpServer Server;
    std::map<std::string, std::string> Pages;
    std::map<std::string, int> Count;
    std::map<QTcpSocket*, std::string> Pending;
};

// A server on a thread of its own that answers every request with a head and a body that never end:
// a 200 head and then body bytes for ever, or header lines for ever. It writes a chunk each time the
// last one left, for as long as the client reads, and counts what it sent.
class TEndlessServer final : public QThread {
public:
    enum class EEndless { Body, Header };
    explicit TEndlessServer(EEndless kind) : Kind(kind) {
        start();
        Ready.acquire();
    }
    ~TEndlessServer() override {
        quit();
        wait();
        // Shows the thread sanitizer the order wait() gives (Qt is not built with it): the object's
        // memory is the test's stack, used again after this.
        (void)RunEnded.load(std::memory_order_acquire);
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(Port.load()); }
    int64_t Sent() const { return SentBytes.load(); }

protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        Port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (socket->property("answering").toBool()) return;
                    socket->setProperty("answering", true);
                    Write(socket, Kind == EEndless::Body ? "HTTP/1.0 200 OK\r\n\r\n" : "HTTP/1.0 200 OK\r\n");
                });
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                    if (socket->bytesToWrite() < kChunk) Write(socket, std::string());
                });
            }
        });
        Ready.release();
        exec();
        RunEnded.store(true, std::memory_order_release);
    }

private:
    static constexpr qint64 kChunk = 16384;
    void Write(QTcpSocket* socket, const std::string& head) {
        if (socket->state() != QAbstractSocket::ConnectedState) return;
        std::string chunk = head;
        while (chunk.size() < static_cast<size_t>(kChunk))
            chunk +=
                Kind == EEndless::Body ? std::string(64, 'x') : "X-Padding: " + std::string(51, 'y') + "\r\n";
        SentBytes += socket->write(chunk.data(), static_cast<qint64>(chunk.size()));
    }
    const EEndless Kind;
    QSemaphore Ready;
    std::atomic<int> Port{0};
    std::atomic<int64_t> SentBytes{0};
    std::atomic<bool> RunEnded{false};
};

class TRecordingWindows : public IOnlineCheckWindows {
public:
    int UpdateShown = 0;
    bool LastAlways = false;
    uint8_t ChosenFrequency = 255; // 255: keep what was given
    std::vector<TNewsInfo> Pages;
    int Opened = 0;
    bool Open = false;
    int Raised = 0;
    void ShowUpdateWindow(const TUpdateInfo&, bool always, uint8_t& frequency) override {
        ++UpdateShown;
        LastAlways = always;
        if (ChosenFrequency != 255) frequency = ChosenFrequency;
    }
    void OpenNewsletterWindow() override {
        ++Opened;
        Open = true;
    }
    bool FailPage = false;
    void ShowNewsletterPage(const TNewsInfo& info) override {
        if (FailPage) throw std::runtime_error("page failed");
        Pages.push_back(info);
        Open = true;
    }
    bool ShowExistingNewsletter() override {
        if (Open) ++Raised;
        return Open;
    }
    void CloseNewsletterWindow() override { Open = false; }
    void SetBusyCursor(bool) override {}
};

class OnlineCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExperimentsServices().OnlineCheckWindows.Bind(&Windows);
        SetDownloadTimeout(5000);
        Manager.ProgramDir = Folder.ProgramFolder();
        Manager.Today = [] { return 42000.0; };
    }
    void TearDown() override {
        ExperimentsServices().OnlineCheckWindows.Bind(nullptr);
        SetWebServerAddresses("", "");
    }
    void UseServer() { SetWebServerAddresses(Server.Base(), ""); }
    void UseNoServer() {
        // A port nobody listens on: the connection is refused at once.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const auto port = closed.serverPort();
        closed.close();
        SetWebServerAddresses("http://127.0.0.1:" + std::to_string(port), "");
    }

    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
    TLocalWebServer Server;
    TRecordingWindows Windows;
    TInternetManager Manager;
};

TEST(OnlineCheckRules, RemoteVersionsCompareAsMajorAndMinorIntegers) {
    struct Case {
        const char* Remote;
        bool Newer;
    } cases[] = {{"5.6", true},  {"5.56", false}, {"6.0", true},  {"5.55", false},
                 {"5.57", true}, {"4.99", false}, {"x.y", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.Remote), c.Newer) << c.Remote;
}

TEST(OnlineCheckRules, NoticeDueByFrequency) {
    EXPECT_FALSE(IsUpdateCheckDue(0, 6));
    EXPECT_TRUE(IsUpdateCheckDue(0, 7));
    EXPECT_FALSE(IsUpdateCheckDue(1, 29));
    EXPECT_TRUE(IsUpdateCheckDue(1, 30));
    EXPECT_TRUE(IsUpdateCheckDue(2, 180));
    EXPECT_FALSE(IsUpdateCheckDue(3, 10000));
}

TEST(OnlineCheckRules, OnlyWebAddressesAreAccepted) {
    EXPECT_TRUE(IsAcceptedWebUrl("http://example.org/page.html"));
    EXPECT_TRUE(IsAcceptedWebUrl("HTTPS://example.org"));
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "/bin/sh", "ftp://example.org/x",
                            "http://", "", "rm -rf ~"})
        EXPECT_FALSE(IsAcceptedWebUrl(bad)) << bad;
    EXPECT_EQ(ExtractURL("http://a/b/c"), "http://a/b");
    EXPECT_EQ(ExtractURL("none"), "");
}

TEST_F(OnlineCheckTest, VersionFileWithMissingOrMalformedKeysGivesDefaults) {
    Folder.WriteFile("bin/v.ini", "[Ondrix Luvenor update]\r\nenabled=yes\r\nversion=5.6\r\n"
                                  "[Ondrix Luvenor newsletter]\r\nenabled=1\r\nversion=abc\r\nheight=5\r\n"
                                  "width=800\r\ngarbage line\r\n");
    TUpdateInfo update;
    TNewsInfo news;
    ReadSoftVersion(Folder.ProgramFolder() + "v.ini", update);
    ReadNewsletterInfos(Folder.ProgramFolder() + "v.ini", news);
    EXPECT_FALSE(update.Enabled);
    EXPECT_EQ(update.Version, "5.60");
    EXPECT_EQ(update.Url, SupportPageURL());
    EXPECT_TRUE(news.Enabled);
    EXPECT_EQ(news.Version, 0);
    EXPECT_EQ(news.Height, 140);
    EXPECT_EQ(news.Width, 800);
}

TEST_F(OnlineCheckTest, DownloadsTheVersionFileAndRefusesAddressesThatAreNoWebPages) {
    Server.Put("/version.ini",
               "[Ondrix Luvenor update]\r\nenabled=1\r\nversion=6.0\r\nurl=file:///etc/passwd\r\n"
               "[Ondrix Luvenor newsletter]\r\nenabled=1\r\nversion=3\r\n"
               "url=http://127.0.0.1/news.html\r\n");
    UseServer();
    TUpdateInfo update;
    TNewsInfo news;
    ASSERT_TRUE(Manager.GetIniFile(true, update, news));
    EXPECT_TRUE(update.Enabled);
    EXPECT_EQ(update.Version, "6.00"); // three characters get a "0"
    EXPECT_EQ(update.Url, SupportPageURL());
    EXPECT_EQ(news.Url, "http://127.0.0.1/news.html");
    EXPECT_EQ(news.Version, 3);
    EXPECT_TRUE(Boxes.Texts().empty());
}

// A page cut at the cap is a failure and leaves no file (nor the one of an earlier download) to be
// read as if complete; a page of exactly the cap is whole.
TEST_F(OnlineCheckTest, ADownloadCutAtTheCapFailsAndLeavesNoFile) {
    Server.Put("/big", std::string(200000, 'a'));
    Server.Put("/cap", std::string(kMaxDownloadBytes, 'b'));
    Server.Put("/over", std::string(kMaxDownloadBytes + 1, 'c'));
    UseServer();
    std::string reason;
    const std::string target = Folder.ProgramFolder() + "big.tmp";
    ASSERT_TRUE(DownloadFile(Server.Base() + "/cap", target, reason)) << reason;
    EXPECT_EQ(std::filesystem::file_size(target), kMaxDownloadBytes);
    for (const char* page : {"/big", "/over"}) {
        EXPECT_FALSE(DownloadFile(Server.Base() + page, target, reason)) << page;
        EXPECT_EQ(reason, "download failed") << page;
        EXPECT_FALSE(std::filesystem::exists(target)) << page;
    }
    std::string body;
    EXPECT_FALSE(FetchUrl(Server.Base() + "/big", body, reason));
    EXPECT_FALSE(DownloadFile("nourl", target, reason));
    EXPECT_EQ(reason, "invalid URL");
    EXPECT_FALSE(DownloadFile(Server.Base() + "/big", "", reason));
    EXPECT_EQ(reason, "invalid destination file");
}

// The version file is downloaded into the user's cache folder, never into the program folder (which
// may be read-only); a version file cut at the cap is not read, the fallback decides.
TEST_F(OnlineCheckTest, TheVersionFileGoesToTheUserCacheFolder) {
    Server.Put("/version.ini", "[Ondrix Luvenor update]\r\nenabled=1\r\nversion=6.0\r\n");
    UseServer();
    TUpdateInfo update;
    TNewsInfo news;
    ASSERT_TRUE(Manager.GetIniFile(true, update, news));
    EXPECT_TRUE(update.Enabled);
    EXPECT_EQ(Manager.DownloadFolder(), platform::UserCacheFolder());
    EXPECT_TRUE(std::filesystem::exists(platform::UserCacheFolder() + "version.tmp"));
    EXPECT_FALSE(std::filesystem::exists(Folder.ProgramFolder() + "version.tmp"));

    Server.Put("/version.ini", "[Ondrix Luvenor update]\r\nenabled=1\r\nversion=7.0\r\n;" +
                                   std::string(kMaxDownloadBytes, 'x'));
    Folder.WriteFile("bin/Newsletter/default.ini", "[Ondrix Luvenor update]\r\nenabled=1\r\nversion=9.0\r\n");
    ASSERT_TRUE(Manager.GetIniFile(false, update, news));
    EXPECT_FALSE(update.Enabled); // the fallback's update section never shows
    EXPECT_FALSE(std::filesystem::exists(platform::UserCacheFolder() + "version.tmp"));
}

TEST_F(OnlineCheckTest, WithoutNetworkTheFallbackFileDecidesAndNoUpdateIsShown) {
    Folder.WriteFile(
        "bin/Newsletter/default.ini",
        "[Ondrix Luvenor update]\r\nenabled=1\r\nversion=9.0\r\n"
        "[Ondrix Luvenor newsletter]\r\nenabled=1\r\nversion=2\r\nurl=Newsletter\\news.html\r\n");
    Folder.WriteFile("bin/Newsletter/news.html", "<html>news</html>");
    UseNoServer();
    Manager.Settings.NewsletterVersion = 1;
    Manager.Settings.PreviousTest = 0;
    ASSERT_TRUE(Manager.GetIniFile(false, Manager.UpdateInfo, Manager.NewsInfo));
    Manager.ThreadCompletion();
    EXPECT_EQ(Windows.UpdateShown, 0);
    ASSERT_EQ(Windows.Pages.size(), 1u);
    EXPECT_EQ(Windows.Pages[0].Url, Folder.ProgramFolder() + "Newsletter/news.html");
    EXPECT_EQ(Manager.Settings.NewsletterVersion, 2);
    // Shown once: the same version is not shown at the next start.
    Manager.ThreadCompletion();
    EXPECT_EQ(Windows.Pages.size(), 1u);
}

// A failure of the check's end is logged under the name of the main window's handler of its message,
// and the manager is free again.
TEST_F(OnlineCheckTest, AFailedCompletionIsLoggedUnderItsHandlersName) {
    Manager.NewsInfo.Enabled = true;
    Manager.NewsInfo.Version = 5;
    Manager.Settings.NewsletterVersion = 1;
    Windows.FailPage = true;
    foundation::InitialiseApplicationLog();
    Manager.ThreadCompletion();
    const auto log = foundation::ApplicationLogEntries();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const foundation::TLogEntry& e) {
        return e.Text.find("TInternetManager.CheckForNewsletterAndUpdate_ThreadProc") != std::string::npos &&
               e.Text.find("page failed") != std::string::npos;
    })) << "no failure logged under the handler's name";
    EXPECT_FALSE(Manager.ThreadBusy());
}

TEST_F(OnlineCheckTest, FallbackPageOutsideTheProgramFolderIsDropped) {
    Folder.WriteFile("bin/Newsletter/default.ini",
                     "[Ondrix Luvenor newsletter]\r\nenabled=1\r\nversion=2\r\nurl=..\\outside.html\r\n");
    Folder.WriteFile("outside.html", "x");
    UseNoServer();
    TUpdateInfo update;
    TNewsInfo news;
    ASSERT_TRUE(Manager.GetIniFile(false, update, news));
    EXPECT_EQ(news.Url, "");
}

TEST_F(OnlineCheckTest, AskedCheckReportsTheMissingFallback) {
    UseNoServer();
    Manager.ShowUpdate();
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "Error : internet connection failed");
    EXPECT_EQ(Windows.UpdateShown, 0);
    EXPECT_FALSE(Manager.InRequest());
}

TEST_F(OnlineCheckTest, PreviousTestMovesOnlyWhenTheNoticeWasDue) {
    Server.Put("/version.ini", "[Ondrix Luvenor update]\r\nenabled=1\r\nversion=5.56\r\n");
    UseServer();
    ASSERT_TRUE(Manager.GetIniFile(false, Manager.UpdateInfo, Manager.NewsInfo));
    auto& settings = Manager.Settings;
    settings.UpdateFrequency = 0;
    settings.PreviousTest = 42000 - 6;
    Manager.ThreadCompletion();
    EXPECT_EQ(Windows.UpdateShown, 0);
    EXPECT_EQ(settings.PreviousTest, 42000 - 6);
    settings.PreviousTest = 42000 - 7;
    Windows.ChosenFrequency = 1;
    Manager.ThreadCompletion();
    EXPECT_EQ(Windows.UpdateShown, 1);
    EXPECT_FALSE(Windows.LastAlways);
    EXPECT_EQ(settings.PreviousTest, 42000);
    EXPECT_EQ(settings.UpdateFrequency, 1);
}

TEST_F(OnlineCheckTest, StartUpThreadPostsItsResultAndHoldsOffMenuRequests) {
    Server.Put("/version.ini", "[Ondrix Luvenor newsletter]\r\nenabled=1\r\nversion=4\r\n"
                               "url=http://127.0.0.1/n.html\r\n");
    Server.Put("/", "home");
    UseServer();
    std::vector<uint32_t> received;
    platform::TMessageReceiver receiver(
        [&](const platform::TPostedMessage& m) { received.push_back(m.Msg); });
    Manager.MainWindow = receiver.Handle();
    Manager.start();
    QElapsedTimer clock;
    clock.start();
    while (receiver.PendingCount() == 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(Manager.wait(5000));
    EXPECT_TRUE(Manager.ThreadBusy()); // until the main window has handled the result
    EXPECT_TRUE(Manager.SiteFound());
    Manager.ShowNewsletter();
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_NE(Boxes.Texts()[0].find("Can not display the newsletter"), std::string::npos);
    platform::DeliverPendingMessages(receiver.Handle());
    ASSERT_EQ(received, std::vector<uint32_t>{foundation::MsgOnlineCheckDone});
    Manager.ThreadCompletion();
    EXPECT_FALSE(Manager.ThreadBusy());
    ASSERT_EQ(Windows.Pages.size(), 1u);
    EXPECT_EQ(Windows.Pages[0].Version, 4);
}

TEST_F(OnlineCheckTest, AskingTwiceForTheNewsletterShowsTheOpenWindowAgain) {
    Server.Put("/version.ini", "[Ondrix Luvenor newsletter]\r\nenabled=1\r\nversion=4\r\n");
    UseServer();
    Manager.ShowNewsletter();
    EXPECT_EQ(Server.Requests("/version.ini"), 1);
    EXPECT_EQ(Windows.Pages.size(), 1u);
    EXPECT_EQ(Manager.Settings.NewsletterVersion, 0); // the menu does not store the version
    Manager.ShowNewsletter();
    EXPECT_EQ(Server.Requests("/version.ini"), 1);
    EXPECT_EQ(Windows.Raised, 1);
}

// A server that never ends its body or its head: the download stops at the cap (or at the head's own
// limit) and fails, long before its time-out, with no more than the cap kept.
TEST_F(OnlineCheckTest, ADownloadThatNeverEndsStopsAtTheCap) {
    SetDownloadTimeout(60000);
    for (const auto kind : {TEndlessServer::EEndless::Body, TEndlessServer::EEndless::Header}) {
        TEndlessServer endless(kind);
        QElapsedTimer clock;
        clock.start();
        std::string body, reason;
        EXPECT_FALSE(FetchUrl(endless.Base() + "/version.ini", body, reason));
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_LE(body.size(), kMaxDownloadBytes);
        EXPECT_EQ(reason, "download failed");
        // What the server could push into the connection's buffers, not what it could send for ever.
        EXPECT_LT(endless.Sent(), int64_t(64) << 20);
    }
}

// Closing the program interrupts a check waiting on a server at once, without waiting for its
// time-out.
TEST_F(OnlineCheckTest, TheCheckStopsAtOnceWhenTheProgramCloses) {
    SetDownloadTimeout(60000);
    // A server that accepts and never answers.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    SetWebServerAddresses("http://127.0.0.1:" + std::to_string(silent.serverPort()), "");
    auto manager = std::make_unique<TInternetManager>();
    manager->ProgramDir = Folder.ProgramFolder();
    manager->start();
    QThread::msleep(500); // the request is on its way
    ASSERT_TRUE(manager->isRunning());
    QElapsedTimer clock;
    clock.start();
    manager.reset(); // as the program's closing does
    EXPECT_LT(clock.elapsed(), 3000);
}

} // namespace
} // namespace lu::experiments

// Its section of the options file: the day count read with either separator and written with the
// locale's.
TEST(OnlineCheckSettings, TheSectionRoundTrips) {
    lu::test::TTempProgramFolder folder;
    lu::foundation::SetDecimalSeparator('.');
    const std::string path = folder.Root() + "o.ini";
    folder.WriteFile("o.ini",
                     "[Update]\r\nFrequency=2\r\nPreviousTest=41877,5\r\n[Newsletter]\r\nversion=7\r\n");
    lu::experiments::TOnlineCheckSettings values;
    lu::experiments::TOnlineCheckSection section(values);
    ASSERT_TRUE(lu::foundation::LoadUserSettings(path, {&section}));
    EXPECT_EQ(values.UpdateFrequency, lu::experiments::updatefreq::HalfYear);
    EXPECT_EQ(values.PreviousTest, 41877.5);
    EXPECT_EQ(values.NewsletterVersion, 7);
    values.NewsletterVersion = 8;
    ASSERT_TRUE(lu::foundation::SaveUserSettings(path, {&section}));
    EXPECT_EQ(folder.ReadFile("o.ini"),
              "[Update]\r\nFrequency=2\r\nPreviousTest=41877.5\r\n[Newsletter]\r\nversion=8\r\n");
}

namespace lu::experiments {
namespace {

// The newsletter window deletes itself after its close, which its owner asks for when it goes: the
// window then must not reach back into the owner that is gone (an address-sanitizer build catches it).
TEST(NewsletterWindow, AWindowClosedByItsLeavingOwnerGoesLater) {
    auto owner = std::make_unique<TOnlineCheckWindows>();
    owner->OpenNewsletterWindow();
    QPointer<TfNewsLetter> window = owner->Newsletter();
    ASSERT_FALSE(window.isNull());
    owner.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// The page is fetched while events go on: the user may close the window (it deletes itself) before the
// page arrives. The page is then dropped, and nothing reaches the window that is gone.
TEST(NewsletterWindow, AWindowClosedWhileItsPageLoadsIsLeftAlone) {
    TLocalWebServer server;
    server.Put("/news.html", "<html><body>News</body></html>");
    TOnlineCheckWindows windows;
    windows.OpenNewsletterWindow();
    QPointer<TfNewsLetter> window = windows.Newsletter();
    ASSERT_FALSE(window.isNull());
    // Fires inside the fetch, before the server can answer.
    QTimer::singleShot(0, window, [&] { window->close(); });
    TNewsInfo page;
    page.Url = server.Base() + "/news.html";
    windows.ShowNewsletterPage(page);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(windows.Newsletter(), nullptr);
}

// What a page names besides itself is loaded only from the installed page's own folder: a page from the
// web reaches no file of this computer (a device such as /dev/zero would never end), and the installed
// page none outside its folder.
TEST(NewsletterWindow, APageLoadsNoFileOutsideItsFolder) {
    lu::test::TTempProgramFolder folder;
    folder.WriteFile("outside.css", "p { color: red; }");
    folder.WriteFile("Newsletter/page.html", "<p>News</p>");
    folder.WriteFile("Newsletter/style.css", "p { color: blue; }");
    const QUrl outside = QUrl::fromLocalFile(QString::fromStdString(folder.Root() + "outside.css"));
    TOnlineCheckWindows windows;
    TNewsInfo page;
    page.Url = folder.Root() + "Newsletter/page.html";
    windows.ShowNewsletterPage(page);
    QTextBrowser* browser = windows.Newsletter()->Browser();
    EXPECT_FALSE(browser->loadResource(QTextDocument::StyleSheetResource, outside).isValid());
    EXPECT_FALSE(browser->loadResource(QTextDocument::StyleSheetResource, QUrl("../outside.css")).isValid());
    EXPECT_TRUE(browser->loadResource(QTextDocument::StyleSheetResource, QUrl("style.css")).isValid());

    TLocalWebServer server;
    server.Put("/news.html", "<p>News</p>");
    page.Url = server.Base() + "/news.html";
    windows.ShowNewsletterPage(page);
    EXPECT_FALSE(browser->loadResource(QTextDocument::StyleSheetResource, outside).isValid());
    EXPECT_FALSE(browser->loadResource(QTextDocument::StyleSheetResource, QUrl("style.css")).isValid());
    windows.CloseNewsletterWindow();
}

} // namespace
} // namespace lu::experiments
