#include "experiments/OnlineCheck.h"
#include "experiments/Services.h"

#include <QDate>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <filesystem>
#include <algorithm>
#include <mutex>

#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "foundation/WindowMessages.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

namespace lu::experiments {
namespace {

constexpr const char* kSupportPage = "/potentiostat/support.html";
constexpr const char* kUpdateSection = "Ondrix Luvenor update";
constexpr const char* kNewsSection = "Ondrix Luvenor newsletter";
constexpr const char* kClass = "TInternetManager";

std::mutex AddressLock;
std::string Primary;
std::string Secondary;
std::string BaseUrl;
std::atomic<int> TimeoutMs{15000};

std::string Cut255(std::string text) {
    if (text.size() > 255) text.resize(255);
    return text;
}

int VersionPart(const std::string& text) {
    try {
        size_t used = 0;
        const int value = std::stoi(text, &used);
        return used == text.size() ? value : 0;
    } catch (...) {
        return 0;
    }
}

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

// The request with the manager's own event loop; body receives at most kMaxDownloadBytes bytes. A
// page longer than that is a failure (one byte more is read to know), never taken as complete.
// connected tells whether the server answered at all.
bool Request(const std::string& url, std::string* body, bool& connected) {
    connected = false;
    QNetworkAccessManager access;
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Pragma", "no-cache");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Luvenor"));
    QNetworkReply* reply = access.get(request);
    QByteArray data;
    const qint64 wanted = static_cast<qint64>(kMaxDownloadBytes) + 1;
    bool full = false;
    bool timedOut = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (full) return;
        data += reply->read(wanted - data.size());
        if (data.size() >= wanted) {
            full = true; // cut: the rest is never read
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    timer.start(TimeoutMs.load());
    if (!reply->isFinished()) loop.exec();
    timer.stop();
    if (!full && !timedOut && reply->bytesAvailable() > 0) data += reply->read(wanted - data.size());
    if (data.size() >= wanted) full = true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    connected = status.isValid();
    const bool good = !full && !timedOut && reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    if (body) body->assign(data.constData(), std::min(static_cast<size_t>(data.size()), kMaxDownloadBytes));
    return good;
}

std::string AcceptedWebUrlOr(const std::string& url, const std::string& fallback) {
    return IsAcceptedWebUrl(url) ? url : fallback;
}

} // namespace

void SetWebServerAddresses(const std::string& primary, const std::string& secondary) {
    std::lock_guard lock(AddressLock);
    Primary = Cut255(primary);
    Secondary = Cut255(secondary);
    BaseUrl = Primary;
}

std::string PrimaryWebAddress() {
    std::lock_guard lock(AddressLock);
    return Primary;
}

std::string WebBaseURL() {
    std::lock_guard lock(AddressLock);
    return BaseUrl;
}

std::string SupportPageURL() {
    return WebBaseURL() + kSupportPage;
}

void SetDownloadTimeout(int milliseconds) {
    TimeoutMs = milliseconds > 0 ? milliseconds : 15000;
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
    return f != file.end() && fs::is_regular_file(file, error);
}

void ReadSoftVersion(const std::string& file, TUpdateInfo& info) {
    info = TUpdateInfo{};
    platform::TIniFile ini(file);
    info.Enabled = ini.ReadBool(kUpdateSection, "enabled", false);
    info.Version = Cut255(ini.ReadString(kUpdateSection, "version", kOwnVersion));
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
    if (info.Height < 10) info.Height = 140;
    info.Width = ini.ReadInteger(kNewsSection, "width", 500);
    if (info.Width < 10) info.Width = 500;
}

bool IsNewerVersion(const std::string& remote, const std::string& own) {
    int remoteMajor = 0, remoteMinor = 0, ownMajor = 0, ownMinor = 0;
    std::string padded = remote;
    if (padded.size() == 3) padded += "0"; // "5.6" is 5.60
    SplitVersion(padded, remoteMajor, remoteMinor);
    SplitVersion(own, ownMajor, ownMinor);
    return remoteMajor > ownMajor || (remoteMajor == ownMajor && remoteMinor > ownMinor);
}

bool IsUpdateCheckDue(int frequency, double days) {
    switch (frequency) {
    case foundation::updatefreq::Week:
        return days >= 7;
    case foundation::updatefreq::Month:
        return days >= 30;
    case foundation::updatefreq::HalfYear:
        return days >= 180;
    default:
        return false;
    }
}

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
    std::error_code error;
    std::filesystem::remove(destination, error);
    std::string body;
    if (!FetchUrl(url, body, reason)) return false;
    if (!platform::ReplaceFileAtomically(destination, body)) {
        reason = "download failed";
        return false;
    }
    return true;
}

bool IsURLaccessible(const std::string& url) {
    if (!IsAcceptedWebUrl(url)) return false;
    bool connected = false;
    Request(url, nullptr, connected);
    return connected;
}

namespace {
IOnlineCheckWindows* CheckWindows() {
    return ExperimentsServices().OnlineCheckWindows.Get();
}
} // namespace

TInternetManager* InternetManager() {
    return ExperimentsServices().InternetManager.Get();
}

double TodayAsDayCount() {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

TInternetManager::TInternetManager() : Today(TodayAsDayCount) {}

std::string TInternetManager::DownloadFolder() const {
    return DownloadDir.empty() ? platform::UserCacheFolder() : DownloadDir;
}

TInternetManager::~TInternetManager() {
    requestInterruption();
    wait();
}

bool TInternetManager::DefineWebURL() {
    const bool previous = Found.load();
    if (previous) return previous;
    std::string primary, secondary;
    {
        std::lock_guard lock(AddressLock);
        BaseUrl = Primary;
        primary = Primary;
        secondary = Secondary;
    }
    for (const std::string& address : {primary, secondary}) {
        if (!address.empty() && IsURLaccessible(address)) {
            std::lock_guard lock(AddressLock);
            BaseUrl = address;
            Found = true;
            break;
        }
    }
    return previous;
}

bool TInternetManager::GetIniFile(bool showErrors, TUpdateInfo& update, TNewsInfo& news) {
    return foundation::Guarded(kClass, "GetIniFile", {}, false, [&] {
        update = TUpdateInfo{};
        news = TNewsInfo{};
        // The download goes to the user's cache folder: the program folder may be read-only.
        std::string file = DownloadFolder() + "version.tmp";
        std::error_code error;
        std::filesystem::remove(file, error);
        std::string reason;
        if (!platform::CreateFolders(DownloadFolder())) {
            reason = "invalid destination file";
            file.clear();
        }
        if (file.empty() || !DownloadFile(WebBaseURL() + "/version.ini", file, reason)) {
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
            if (fallback) {
                std::string page = news.Url;
                for (char& c : page)
                    if (c == '\\') c = '/';
                page = ProgramDir + page;
                // The fallback's page is a file of the installation, never anything else.
                news.Url = IsFileInsideFolder(page, ProgramDir) ? Cut255(page) : std::string();
                update.Enabled = false;
            } else {
                update.Url = AcceptedWebUrlOr(update.Url, SupportPageURL());
                news.Url = AcceptedWebUrlOr(news.Url, SupportPageURL());
            }
            return true;
        }
        if (showErrors) foundation::MsgBoxW("Cannot find " + file, "Warning");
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
        if (GetIniFile(false, UpdateInfo, NewsInfo) && !isInterruptionRequested() &&
            platform::PostMessage(MainWindow, foundation::MsgOnlineCheckDone, 0, 0))
            return; // busy until ThreadCompletion has run
        Busy = false;
    });
}

void TInternetManager::ThreadCompletion() {
    foundation::GuardedVoid(kClass, "ThreadCompletion", {}, [&] {
        auto& settings = foundation::UserSettings();
        if (NewsInfo.Enabled && NewsInfo.Version > settings.NewsletterVersion) {
            if (IOnlineCheckWindows* w = CheckWindows()) w->ShowNewsletterPage(NewsInfo);
            settings.NewsletterVersion = NewsInfo.Version;
        }
        if (UpdateInfo.Enabled) {
            const double today = std::floor(Today());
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
    return !Requesting;
}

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

void TInternetManager::ShowUpdate() {
    foundation::GuardedVoid(kClass, "ShowUpdate", {}, [&] {
        if (!MayStartRequest("Can not search for software updates")) return;
        RunRequest({}, [&] {
            DefineWebURL();
            if (GetIniFile(true, UpdateInfo, NewsInfo)) {
                uint8_t frequency = foundation::UserSettings().UpdateFrequency;
                if (IOnlineCheckWindows* w = CheckWindows()) w->ShowUpdateWindow(UpdateInfo, true, frequency);
                foundation::UserSettings().UpdateFrequency = frequency;
            }
        });
    });
}

void TInternetManager::ShowNewsletter() {
    foundation::GuardedVoid(kClass, "ShowNewsletter", {}, [&] {
        if (!MayStartRequest("Can not display the newsletter")) return;
        IOnlineCheckWindows* Windows = CheckWindows();
        if (Windows && Windows->ShowExistingNewsletter()) return;
        RunRequest([](IOnlineCheckWindows* w) { w->OpenNewsletterWindow(); },
                   [&] {
                       DefineWebURL();
                       if (GetIniFile(false, UpdateInfo, NewsInfo) && Windows)
                           Windows->ShowNewsletterPage(NewsInfo);
                   });
    });
}

void TInternetManager::CloseNewsletter() {
    foundation::GuardedVoid(kClass, "CloseNewsletter", {}, [&] {
        if (IOnlineCheckWindows* w = CheckWindows()) w->CloseNewsletterWindow();
    });
}

} // namespace lu::experiments
