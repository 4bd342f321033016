/*
 * Fetches a small ini file from one of two configured web servers and turns it into an update
 * notice and a newsletter notice for the user. Request follows redirections with one TExchange per
 * hop; FetchUrl and DownloadFile build on it, and GetIniFile reads the result or falls back on a
 * file of the installation. The background run fills UpdateInfo and NewsInfo and posts a message,
 * after which ThreadCompletion shows the windows and clears Busy. ShowUpdate and ShowNewsletter do
 * the same work in the calling thread. The server addresses are shared under one lock and have to
 * be set before the first check.
 */
#include "experiments/OnlineCheck.h"
#include "experiments/Services.h"

#include <QDate>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <algorithm>
#include <memory>
#include <mutex>

#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/WindowMessages.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Win1252.h"

namespace lu::experiments {
namespace {

constexpr const char* kSupportPage = "/potentiostat/support.html";
constexpr const char* kUpdateSection = "Ondrix Luvenor update";
constexpr const char* kNewsSection = "Ondrix Luvenor newsletter";
constexpr const char* kOnlineCheckClass = "TInternetManager";

// Where the online check asks, set at start-up: the addresses under their lock, the timeout without it.
struct {
    std::mutex Lock;
    std::string Primary;
    std::string Secondary;
    // The address in use: Primary until DefineWebURL finds which of the two answers.
    std::string BaseUrl;
    std::atomic<int> TimeoutMs{15000};
} gAddresses;

// Counts bytes: a text of 300 keeps its first 255, a shorter one passes unchanged.
std::string Cut255(std::string text) {
    if (text.size() > 255) text.resize(255);
    return text;
}

// The text must be a number to its last character: "60" gives 60, but "60b" gives 0 because stoi
// stops after two of three characters. Empty or overflowing text makes stoi throw and gives 0 too.
int VersionPart(const std::string& text) {
    try {
        size_t used = 0;
        const int value = std::stoi(text, &used);
        return used == text.size() ? value : 0;
    } catch (...) {
        return 0;
    }
}

// Splits at the first dot: "5.60" gives 5 and 60, "5" gives 5 and 0. In "5.6.1" the minor text is
// "6.1", which is no whole number, so minor becomes 0.
void SplitVersion(const std::string& version, int& major, int& minor) {
    const size_t dot = version.find('.');
    if (dot == std::string::npos) {
        major = VersionPart(version);
        minor = 0;
        return;
    }
    major = VersionPart(version.substr(0, dot));
    minor = VersionPart(version.substr(dot + 1));
}

// The head of an answer (status line and header lines) is refused beyond this size.
constexpr size_t kMaxHeadBytes = 16384;
// Redirections followed at most, never from https to http.
constexpr int kMaxRedirections = 5;
// How often a waiting request looks whether its thread is asked to stop.
constexpr int kInterruptPollMs = 50;

// One HTTP/1.0 exchange on a socket of its own, driven by a local event loop, so that every byte read is
// counted: the head and the body stop at their caps, the whole exchange at the time-out, and a thread
// asked to stop (the program closing) ends it at once.
class TExchange {
public:
    // Failed does not mean that no server was there: a 404 and a request without a body end as
    // Failed too. Answered tells these apart from a dead connection.
    enum class EEnd { Done, Redirected, Failed };

    TExchange(const QUrl& url, bool wantBody, qint64 deadlineMs)
        : Url(url), WantBody(wantBody), Deadline(deadlineMs) {}

    // Blocks the caller in a local event loop until Finish sets the result. In the window's
    // thread, other events are still handled meanwhile, which is why TInternetManager keeps its
    // Requesting flag. An object serves one run, since Ended and the buffers are not reset.
    EEnd Run() {
        const bool tls = Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        if (tls && !QSslSocket::supportsSsl()) return EEnd::Failed;
        std::unique_ptr<QTcpSocket> socket;
        if (tls)
            socket = std::make_unique<QSslSocket>();
        else
            socket = std::make_unique<QTcpSocket>();
        // Socket and Loop point to locals of this call and are valid only until it returns.
        Socket = socket.get();
        const quint16 port = static_cast<quint16>(Url.port(tls ? 443 : 80));
        QEventLoop loop;
        Loop = &loop;
        // With TLS the request waits for encrypted, which follows the handshake; connected comes
        // before it. No handler ignores certificate errors, so a certificate that Qt rejects ends
        // the exchange through errorOccurred.
        const auto ready = [this] { SendRequest(); };
        if (tls)
            QObject::connect(static_cast<QSslSocket*>(Socket), &QSslSocket::encrypted, &loop, ready);
        else
            QObject::connect(Socket, &QTcpSocket::connected, &loop, ready);
        QObject::connect(Socket, &QTcpSocket::readyRead, &loop, [this] { Read(); });
        QObject::connect(Socket, &QTcpSocket::disconnected, &loop, [this] { Closed(); });
        // A server closing the connection is the normal end of an HTTP/1.0 body, though Qt reports
        // it as an error; Closed decides whether the answer was complete.
        QObject::connect(Socket, &QTcpSocket::errorOccurred, &loop, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError) return Closed();
            Finish(EEnd::Failed);
        });
        QTimer poll;
        // Both the time-out and a stop request are noticed at the next tick, so the exchange can
        // outlast its deadline by about one poll interval.
        QObject::connect(&poll, &QTimer::timeout, &loop, [this] {
            const QThread* thread = QThread::currentThread();
            if ((thread && thread->isInterruptionRequested()) || Clock.elapsed() >= Deadline)
                Finish(EEnd::Failed);
        });
        poll.start(kInterruptPollMs);
        Clock.start();
        if (tls)
            static_cast<QSslSocket*>(Socket)->connectToHostEncrypted(Url.host(), port);
        else
            Socket->connectToHost(Url.host(), port);
        // A handler may already have called Finish while connecting. Quitting a loop that does not
        // run yet has no effect, so exec would then wait with nothing left to end it.
        if (!Ended) loop.exec();
        poll.stop();
        // Disconnected first, so that the signals abort may emit do not reach the handlers again.
        QObject::disconnect(Socket, nullptr, &loop, nullptr);
        Socket->abort();
        return Result;
    }

    // A server answered: an HTTP status line came, whatever followed.
    bool Answered() const { return Status > 0 || Head.startsWith("HTTP/"); }
    int StatusCode() const { return Status; }
    const QByteArray& Body() const { return Data; }
    bool Overflowed() const { return Full; }
    // As the server sent it, possibly relative; Request resolves it against the current address.
    const QString& Location() const { return RedirectTo; }
    qint64 Elapsed() const { return Clock.elapsed(); }

private:
    void SendRequest() {
        QByteArray path = Url.path(QUrl::FullyEncoded).toLatin1();
        if (path.isEmpty()) path = "/";
        if (Url.hasQuery()) path += "?" + Url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = Url.host(QUrl::FullyEncoded).toLatin1();
        if (Url.port() > 0) host += ":" + QByteArray::number(Url.port());
        Socket->write("GET " + path + " HTTP/1.0\r\nHost: " + host +
                      "\r\nUser-Agent: Luvenor\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
                      "Connection: close\r\n\r\n");
    }

    // Works in two phases: bytes gather in Head until the blank line is found, then go to Data.
    void Read() {
        if (Ended) return;
        if (!HeadDone) {
            // At most one byte past the cap: a head that long is refused.
            Head += Socket->read(static_cast<qint64>(kMaxHeadBytes) + 1 - Head.size());
            // The whole head is searched each time, because the four separator bytes may arrive
            // split over two reads.
            const qsizetype end = Head.indexOf("\r\n\r\n");
            if (end < 0) {
                if (static_cast<size_t>(Head.size()) > kMaxHeadBytes) Finish(EEnd::Failed);
                return;
            }
            // What was read past the four separator bytes already belongs to the body and has to
            // be saved before Head is cut.
            Data = Head.mid(end + 4);
            Head.truncate(end);
            HeadDone = true;
            if (!ParseHead()) return;
        } else {
            Data += Socket->read(Wanted() - Data.size());
        }
        // Also needed right after the head: a short body may have come with it, and a length of 0
        // is complete at once.
        CheckBody();
    }

    // The status line and the headers that matter; false when the exchange has ended.
    bool ParseHead() {
        const QList<QByteArray> lines = Head.split('\n');
        // For "HTTP/1.1 200 OK" the second word gives 200; trimming removes the carriage return
        // that splitting at the line feed leaves.
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        bool number = false;
        Status = status.size() >= 2 && status[0].startsWith("HTTP/") ? status[1].toInt(&number) : 0;
        if (!number || Status < 100 || Status > 599) {
            Status = 0;
            Finish(EEnd::Failed);
            return false;
        }
        // Lines without a name before the colon are passed over, and a repeated header overwrites
        // the earlier value.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                const qlonglong length = value.toLongLong(&ok);
                // A length that is unreadable or negative counts as not given, so the body then
                // ends with the connection.
                Length = ok && length >= 0 ? length : -1;
            } else if (name == "location") {
                RedirectTo = QString::fromLatin1(value);
            }
        }
        // A 3xx answer without a location, such as 304, is no redirection and fails at the next
        // test.
        if (Status >= 300 && Status < 400 && !RedirectTo.isEmpty()) {
            Finish(EEnd::Redirected);
            return false;
        }
        // A request without a body ends here even on 200: the caller wants to know only that a
        // server answered.
        if (!WantBody || Status < 200 || Status >= 300) {
            Finish(EEnd::Failed);
            return false;
        }
        // An announced length beyond the cap is refused before more of the body is read.
        if (Length > static_cast<qint64>(kMaxDownloadBytes)) {
            Full = true;
            Finish(EEnd::Failed);
            return false;
        }
        return true;
    }

    // One byte beyond the cap, so that an oversized body can be told from one that fits exactly.
    qint64 Wanted() const { return static_cast<qint64>(kMaxDownloadBytes) + 1; }

    // The cap is tested before the length. With a length of 10 and 12 bytes read, the last two are
    // dropped and the exchange is done; without a length, the end comes through Closed.
    void CheckBody() {
        if (Ended || !HeadDone) return;
        if (Data.size() > static_cast<qsizetype>(kMaxDownloadBytes)) {
            Full = true; // cut: the rest is never read
            Data.truncate(static_cast<qsizetype>(kMaxDownloadBytes));
            Finish(EEnd::Failed);
        } else if (Length >= 0 && Data.size() >= Length) {
            Data.truncate(static_cast<qsizetype>(Length));
            Finish(EEnd::Done);
        }
    }

    // Reached from disconnected and from RemoteHostClosedError, so a second call can find the
    // exchange already ended.
    void Closed() {
        if (Ended) return;
        if (Socket->bytesAvailable() > 0) Read();
        if (Ended) return;
        // Without a length the body ends with the connection; with one, a shorter body is cut.
        Finish(HeadDone && Length < 0 ? EEnd::Done : EEnd::Failed);
    }

    // The first result stands: later signals find Ended set and change nothing.
    void Finish(EEnd result) {
        if (Ended) return;
        Ended = true;
        Result = result;
        if (Loop) Loop->quit();
    }

    const QUrl Url;
    const bool WantBody;
    const qint64 Deadline;
    QElapsedTimer Clock;
    QTcpSocket* Socket = nullptr;
    QEventLoop* Loop = nullptr;
    QByteArray Head, Data;
    QString RedirectTo;
    // -1 means that the head gave no usable length.
    qint64 Length = -1;
    int Status = 0;
    bool HeadDone = false;
    bool Full = false;
    bool Ended = false;
    EEnd Result = EEnd::Failed;
};

// Fetches the page: body receives at most kMaxDownloadBytes bytes (nullptr: only whether the server
// answers). A page longer than that is a failure, never taken as complete; so is a head longer than
// kMaxHeadBytes, a time-out over the whole exchange (redirections included) and a thread asked to stop.
// connected tells whether a server answered at all.
bool Request(const std::string& url, std::string* body, bool& connected) {
    connected = false;
    if (body) body->clear();
    QUrl current(QString::fromStdString(url));
    // One budget for the whole chain: of 15000 ms, a first exchange of 4000 leaves 11000 for the
    // next.
    qint64 remaining = gAddresses.TimeoutMs.load();
    // The bound is inclusive: one first request and up to five followed redirections make six
    // exchanges; one more redirection ends in failure.
    for (int redirection = 0; redirection <= kMaxRedirections; ++redirection) {
        // Tested on every round, so a redirection to another scheme or to an address without a
        // host is refused as well.
        const QString scheme = current.scheme().toLower();
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || current.host().isEmpty())
            return false;
        TExchange exchange(current, body != nullptr, remaining);
        const TExchange::EEnd end = exchange.Run();
        // Stays true once one hop has answered, even if a later one fails.
        connected = connected || exchange.Answered();
        remaining -= exchange.Elapsed();
        if (end == TExchange::EEnd::Redirected) {
            const QUrl next = current.resolved(QUrl(exchange.Location()));
            // Never to a less safe scheme.
            if (scheme == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https"))
                return false;
            current = next;
            if (remaining <= 0) return false;
            continue;
        }
        if (end != TExchange::EEnd::Done) {
            // A failed request can still leave part of a page in body, so callers must go by the
            // return value.
            if (body) body->assign(exchange.Body().constData(), static_cast<size_t>(exchange.Body().size()));
            return false;
        }
        if (body) body->assign(exchange.Body().constData(), static_cast<size_t>(exchange.Body().size()));
        return true;
    }
    return false;
}

// The fallback is returned as it is, without the same test.
std::string AcceptedWebUrlOr(const std::string& url, const std::string& fallback) {
    return IsAcceptedWebUrl(url) ? url : fallback;
}

} // namespace

void SetWebServerAddresses(const std::string& primary, const std::string& secondary) {
    std::lock_guard lock(gAddresses.Lock);
    gAddresses.Primary = Cut255(primary);
    gAddresses.Secondary = Cut255(secondary);
    gAddresses.BaseUrl = gAddresses.Primary;
}

std::string PrimaryWebAddress() {
    std::lock_guard lock(gAddresses.Lock);
    return gAddresses.Primary;
}

std::string WebBaseURL() {
    std::lock_guard lock(gAddresses.Lock);
    return gAddresses.BaseUrl;
}

std::string SupportPageURL() {
    // The base address is expected without a trailing slash, since the page path begins with one;
    // GetIniFile appends "/version.ini" the same way.
    return WebBaseURL() + kSupportPage;
}

void SetDownloadTimeout(int milliseconds) {
    // Zero and negative values give the default of 15 seconds. Request reads the value once at its
    // start, so a change leaves a running request alone.
    gAddresses.TimeoutMs = milliseconds > 0 ? milliseconds : 15000;
}

std::string ExtractURL(const std::string& url) {
    const size_t slash = url.rfind('/');
    return slash == std::string::npos ? std::string() : url.substr(0, slash);
}

bool IsAcceptedWebUrl(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    const QString scheme = parsed.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !parsed.host().isEmpty();
}

// Both paths are made canonical first, which resolves ".." and links, and then compared part by
// part. A plain text prefix would take /app2/x as lying inside /app; here "app2" differs from
// "app".
bool IsFileInsideFolder(const std::string& path, const std::string& programDir) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (path.empty() || programDir.empty()) return false;
    const fs::path folder = fs::weakly_canonical(fs::path(programDir), error);
    if (error) return false;
    const fs::path file = fs::weakly_canonical(fs::path(path), error);
    if (error) return false;
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d) {
        if (d->empty()) continue; // the trailing separator
        if (f == file.end() || *f != *d) return false;
        ++f;
    }
    // Something must remain after the folder's parts, so the folder itself does not count, and the
    // file has to exist.
    return f != file.end() && fs::is_regular_file(file, error);
}

void ReadSoftVersion(const std::string& file, TUpdateInfo& info) {
    info = TUpdateInfo{};
    platform::TIniFile ini(file);
    info.Enabled = ini.ReadBool(kUpdateSection, "enabled", false);
    info.Version = Cut255(ini.ReadString(kUpdateSection, "version", kOwnVersion));
    // "5.6" means 5.60. The parts are compared as numbers, so without the zero its minor part
    // would be 6 and rank below 52.
    if (info.Version.size() == 3) info.Version += "0";
    info.Url = Cut255(ini.ReadString(kUpdateSection, "url", SupportPageURL()));
}

void ReadNewsletterInfos(const std::string& file, TNewsInfo& info) {
    info = TNewsInfo{};
    platform::TIniFile ini(file);
    info.Enabled = ini.ReadBool(kNewsSection, "enabled", false);
    info.Version = ini.ReadInteger(kNewsSection, "version", 0);
    info.Url = Cut255(ini.ReadString(kNewsSection, "url", SupportPageURL()));
    info.Height = ini.ReadInteger(kNewsSection, "height", 140);
    // Sizes under 10, zero and negatives included, go back to the default rather than to the
    // nearest limit.
    if (info.Height < 10) info.Height = 140;
    info.Width = ini.ReadInteger(kNewsSection, "width", 500);
    if (info.Width < 10) info.Width = 500;
}

// Only the remote text is padded, so own has to carry a two-digit minor part. Remote "5.6" against
// own "5.52" compares 60 with 52 and is newer; equal versions are not.
bool IsNewerVersion(const std::string& remote, const std::string& own) {
    int remoteMajor = 0, remoteMinor = 0, ownMajor = 0, ownMinor = 0;
    std::string padded = remote;
    if (padded.size() == 3) padded += "0"; // "5.6" is 5.60
    SplitVersion(padded, remoteMajor, remoteMinor);
    SplitVersion(own, ownMajor, ownMinor);
    return remoteMajor > ownMajor || (remoteMajor == ownMajor && remoteMinor > ownMinor);
}

// A frequency outside the three listed is never due, however many days have passed.
bool IsUpdateCheckDue(int frequency, double days) {
    switch (frequency) {
    case updatefreq::Week:
        return days >= 7;
    case updatefreq::Month:
        return days >= 30;
    case updatefreq::HalfYear:
        return days >= 180;
    default:
        return false;
    }
}

// The reason depends on whether a server answered: a 404 gives "download failed", an unknown host
// "internet connection failed". On failure, body may hold part of a page.
bool FetchUrl(const std::string& url, std::string& body, std::string& reason) {
    reason.clear();
    bool connected = false;
    if (!Request(url, &body, connected)) {
        reason = connected ? "download failed" : "internet connection failed";
        return false;
    }
    return true;
}

bool DownloadFile(const std::string& url, const std::string& destination, std::string& reason) {
    reason.clear();
    if (url.empty() || url.find('/') == std::string::npos) {
        reason = "invalid URL";
        return false;
    }
    if (destination.empty()) {
        reason = "invalid destination file";
        return false;
    }
    if (!IsAcceptedWebUrl(url)) {
        reason = "internet connection failed";
        return false;
    }
    // An earlier download never stands in for this one: gone first, replaced whole or not at all.
    platform::DeleteFile(destination);
    // The page is held in memory, bounded by the download cap, so that the disk is written only
    // once it is complete.
    std::string body;
    if (!FetchUrl(url, body, reason)) return false;
    if (!platform::ReplaceFileAtomically(destination, body)) {
        reason = "download failed";
        return false;
    }
    return true;
}

// Any HTTP answer counts, even 404. Request's own result is ignored because without a body it is
// false in every case.
bool IsURLaccessible(const std::string& url) {
    if (!IsAcceptedWebUrl(url)) return false;
    bool connected = false;
    Request(url, nullptr, connected);
    return connected;
}

namespace {
// May give nullptr, so callers test the result before use.
IOnlineCheckWindows* CheckWindows() {
    return ExperimentsServices().OnlineCheckWindows.Get();
}
} // namespace

TInternetManager* InternetManager() {
    return ExperimentsServices().InternetManager.Get();
}

// Day 0 is 30 December 1899, as in OLE Automation dates, so 2 January 1900 is day 3.
double TodayAsDayCount() {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

TInternetManager::TInternetManager() : Today(TodayAsDayCount) {}

// The result must end with a separator, because GetIniFile appends the file name directly.
std::string TInternetManager::DownloadFolder() const {
    return DownloadDir.empty() ? platform::UserCacheFolder() : DownloadDir;
}

// The thread uses this object's members, so it has to end before they go. A pending exchange sees
// the interruption at its next poll, which keeps the wait short. The acquire load pairs with the
// release store at the end of run.
TInternetManager::~TInternetManager() {
    requestInterruption();
    wait();
    (void)RunEnded.load(std::memory_order_acquire);
}

// Returns whether a server was known before the call, so the search that first finds one still
// returns false. Later calls skip the network.
bool TInternetManager::DefineWebURL() {
    const bool previous = Found.load();
    if (previous) return previous;
    std::string primary, secondary;
    {
        // The addresses are copied so that the lock is not held during the requests, each of which
        // may last the full time-out. If neither server answers, the primary stays in use.
        std::lock_guard lock(gAddresses.Lock);
        gAddresses.BaseUrl = gAddresses.Primary;
        primary = gAddresses.Primary;
        secondary = gAddresses.Secondary;
    }
    for (const std::string& address : {primary, secondary}) {
        if (!address.empty() && IsURLaccessible(address)) {
            std::lock_guard lock(gAddresses.Lock);
            gAddresses.BaseUrl = address;
            Found = true;
            break;
        }
    }
    return previous;
}

bool TInternetManager::GetIniFile(bool showErrors, TUpdateInfo& update, TNewsInfo& news,
                                  std::string* failure) {
    return foundation::Guarded(kOnlineCheckClass, "GetIniFile", {}, false, [&] {
        update = TUpdateInfo{};
        news = TNewsInfo{};
        // The download goes to the user's cache folder: the program folder may be read-only.
        std::string file = DownloadFolder() + "version.tmp";
        // An old file must not survive, because its presence is taken below as proof of a
        // successful download.
        platform::DeleteFile(file);
        std::error_code error;
        std::string reason;
        if (!platform::CreateFolders(DownloadFolder())) {
            reason = "invalid destination file";
            file.clear();
        }
        if (file.empty() || !DownloadFile(WebBaseURL() + "/version.ini", file, reason)) {
            // With showErrors, a failed download is told and ends here. Without it, the code goes
            // on to the installed default file, so a quiet check can still show a newsletter.
            if (showErrors) {
                foundation::MsgBoxW("Error : " + reason, "Warning");
                return false;
            }
        }
        bool fallback = false;
        if (file.empty() || !std::filesystem::exists(file, error)) {
            file = ProgramDir + "Newsletter/default.ini";
            fallback = true;
        }
        if (std::filesystem::exists(file, error)) {
            ReadSoftVersion(file, update);
            ReadNewsletterInfos(file, news);
            // In the default file the page is a path relative to the program folder, with either
            // kind of slash, so it takes another test than the web addresses below.
            if (fallback) {
                std::string page = news.Url;
                for (char& c : page)
                    if (c == '\\') c = '/';
                page = ProgramDir + page;
                // The fallback's page is a file of the installation, never anything else.
                news.Url = IsFileInsideFolder(page, ProgramDir) ? Cut255(page) : std::string();
                // The installed file cannot know of a newer release, so it must not raise an
                // update notice.
                update.Enabled = false;
            } else {
                update.Url = AcceptedWebUrlOr(update.Url, SupportPageURL());
                news.Url = AcceptedWebUrlOr(news.Url, SupportPageURL());
            }
            return true;
        }
        if (showErrors) foundation::MsgBoxW("Cannot find " + platform::ReadableName(file), "Warning");
        // The download's reason comes before the missing default file. failure is filled only on
        // this path, not after the message box above.
        if (failure) *failure = reason.empty() ? "Cannot find " + platform::ReadableName(file) : reason;
        return false;
    });
}

void TInternetManager::run() {
    foundation::GuardedThreadEntry("TInternetManager.Execute", [&] {
        Busy = true;
        DefineWebURL();
        if (isInterruptionRequested()) {
            Busy = false;
            return;
        }
        // Busy stays set only if the message was posted. If reading or posting fails, no
        // ThreadCompletion will follow, and Busy has to be cleared here.
        if (GetIniFile(false, UpdateInfo, NewsInfo) && !isInterruptionRequested() &&
            platform::PostMessage(MainWindow, foundation::MsgOnlineCheckDone, 0, 0))
            return; // busy until ThreadCompletion has run
        Busy = false;
    });
    RunEnded.store(true, std::memory_order_release);
}

// Handles the message posted by run. Busy is still set, so ShowUpdate and ShowNewsletter are
// refused and cannot overwrite UpdateInfo and NewsInfo while they are read.
void TInternetManager::ThreadCompletion() {
    foundation::GuardedVoid(kOnlineCheckClass, kOnlineCompletionName, {}, [&] {
        auto& settings = Settings;
        // Storing the version afterwards makes each newsletter appear once; one with the same or a
        // lower number is skipped.
        if (NewsInfo.Enabled && NewsInfo.Version > settings.NewsletterVersion) {
            if (IOnlineCheckWindows* w = CheckWindows()) w->ShowNewsletterPage(NewsInfo);
            settings.NewsletterVersion = NewsInfo.Version;
        }
        if (UpdateInfo.Enabled) {
            const double today = std::floor(Today());
            // The distance is absolute, so a clock set back counts as well. From day 45000 to day
            // 45008 it is 8: due for a weekly check, not for a monthly one.
            const double days = std::floor(std::fabs(today - settings.PreviousTest));
            // The date moves only when a notice was due: otherwise a regular user would never reach
            // the next due date.
            if (IsUpdateCheckDue(settings.UpdateFrequency, days)) {
                settings.PreviousTest = today;
                uint8_t frequency = settings.UpdateFrequency;
                if (IOnlineCheckWindows* w = CheckWindows())
                    w->ShowUpdateWindow(UpdateInfo, false, frequency);
                settings.UpdateFrequency = frequency;
            }
        }
    });
    // Outside the guarded block, so that an exception contained there does not leave later
    // requests refused.
    Busy = false;
}

bool TInternetManager::MayStartRequest(const std::string& refusal) {
    if (Busy) {
        foundation::MsgBoxW(refusal +
                                " : Ondrix is already trying to connect to Varnolith web site.\r\nPlease "
                                "try again in a few minutes.",
                            "Warning");
        return false;
    }
    // Refuses without a message: the user's earlier request is still in its event loop, which lets
    // a second click through.
    return !Requesting;
}

// Brackets fetch with the busy cursor and the Requesting flag; open may be empty. Both are undone
// on an exception too, which is then passed on to the guard of the calling method.
void TInternetManager::RunRequest(const std::function<void(IOnlineCheckWindows*)>& open,
                                  const std::function<void()>& fetch) {
    Requesting = true;
    if (IOnlineCheckWindows* w = CheckWindows()) {
        w->SetBusyCursor(true);
        if (open) open(w);
    }
    const auto finish = [&] {
        if (IOnlineCheckWindows* w = CheckWindows()) w->SetBusyCursor(false);
        Requesting = false;
    };
    try {
        fetch();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Shows the update window whatever the due date and leaves PreviousTest alone. Failures are told
// by GetIniFile itself, so there is no message here.
void TInternetManager::ShowUpdate() {
    foundation::GuardedVoid(kOnlineCheckClass, "ShowUpdate", {}, [&] {
        if (!MayStartRequest("Can not search for software updates")) return;
        RunRequest({}, [&] {
            DefineWebURL();
            if (GetIniFile(true, UpdateInfo, NewsInfo)) {
                uint8_t frequency = Settings.UpdateFrequency;
                if (IOnlineCheckWindows* w = CheckWindows()) w->ShowUpdateWindow(UpdateInfo, true, frequency);
                Settings.UpdateFrequency = frequency;
            }
        });
    });
}

void TInternetManager::ShowNewsletter() {
    foundation::GuardedVoid(kOnlineCheckClass, "ShowNewsletter", {}, [&] {
        if (!MayStartRequest("Can not display the newsletter")) return;
        IOnlineCheckWindows* Windows = CheckWindows();
        // A newsletter window that is already there is used again without a new download.
        if (Windows && Windows->ShowExistingNewsletter()) return;
        RunRequest([](IOnlineCheckWindows* w) { w->OpenNewsletterWindow(); },
                   [&] {
                       DefineWebURL();
                       std::string failure;
                       if (!Windows) return;
                       // No message box is asked for: the reason goes to the newsletter window,
                       // which is already open by now.
                       if (GetIniFile(false, UpdateInfo, NewsInfo, &failure))
                           Windows->ShowNewsletterPage(NewsInfo);
                       else
                           Windows->ShowNewsletterFailure(failure.empty() ? "download failed" : failure);
                   });
    });
}

void TInternetManager::CloseNewsletter() {
    foundation::GuardedVoid(kOnlineCheckClass, "CloseNewsletter", {}, [&] {
        if (IOnlineCheckWindows* w = CheckWindows()) w->CloseNewsletterWindow();
    });
}

} // namespace lu::experiments
