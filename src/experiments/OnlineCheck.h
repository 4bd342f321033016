#pragma once
// The online version check and newsletter: once after start-up (in a thread of its own) and on demand
// from the Help menu, the program fetches "version.ini" from its web server and learns whether a newer
// version exists and whether a newsletter page is to be shown.
//
// The server addresses are configurable (SetWebServerAddresses); without a server, or when it does not
// answer, the installed fallback file "Newsletter/default.ini" in the program folder decides. Windows
// are reached through IOnlineCheckWindows, which the window layer installs; until then nothing shows.
//
// Addresses that come from a downloaded version file are accepted only as http or https; the fallback
// file's newsletter page only as a file inside the program folder. Anything else is replaced by the
// support page. A download reads at most 131072 bytes; a longer one is a failure, never read as if
// complete. Downloads go to the user's cache folder (the program folder may be read-only) and replace
// their file whole.
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "experiments/OnlineCheckSettings.h"
#include "platform/PostedMessages.h"

namespace lu::experiments {

inline constexpr const char* kOwnVersion = "5.56";
inline constexpr size_t kMaxDownloadBytes = 131072;
// The main window's handler of the online check's end, under whose name its failures are logged.
inline constexpr const char* kOnlineCompletionName = "CheckForNewsletterAndUpdate_ThreadProc";

struct TUpdateInfo {
    bool Enabled = false;
    std::string Version; // major "." minor, at most 255 characters
    std::string Url;     // at most 255 characters
};

struct TNewsInfo {
    bool Enabled = false;
    int32_t Version = 0;
    std::string Url; // a web address, or a local file path for the fallback file
    int32_t Height = 140;
    int32_t Width = 500;
};

// The primary and secondary addresses of the web server (no trailing "/"). WebBaseURL() starts as the
// primary one; SupportPageURL() is WebBaseURL() + "/potentiostat/support.html".
void SetWebServerAddresses(const std::string& primary, const std::string& secondary);
std::string PrimaryWebAddress();
std::string WebBaseURL();
std::string SupportPageURL();

// How long one request may take before it is abandoned (default 15000 ms).
void SetDownloadTimeout(int milliseconds);

// The text before the last "/", empty when there is none.
std::string ExtractURL(const std::string& url);
// True for an address of the scheme http or https with a host.
bool IsAcceptedWebUrl(const std::string& url);
// True when path names a file that lies inside programDir (after resolving "..", links and the like).
bool IsFileInsideFolder(const std::string& path, const std::string& programDir);

// Reads the update section, the newsletter section. Missing keys take the defaults of the version file;
// a version of exactly three characters gets "0" appended; a height or width below 10 takes its default.
void ReadSoftVersion(const std::string& file, TUpdateInfo& info);
void ReadNewsletterInfos(const std::string& file, TNewsInfo& info);

// True when the remote version (major "." minor, a part that is no number counts as 0) is greater than
// own, compared as two integers each.
bool IsNewerVersion(const std::string& remote, const std::string& own = kOwnVersion);
// Whether the update notice is due after `days` days: frequency 0 at least 7, 1 at least 30, 2 at
// least 180; any other frequency never.
bool IsUpdateCheckDue(int frequency, double days);

// Downloads url into destination (at most kMaxDownloadBytes bytes; a longer page fails). An existing
// destination is removed first; the new one is written whole or not at all. On failure, reason is
// "invalid URL", "invalid destination file", "internet connection failed" or "download failed". Runs its own
// event loop: callable from the main thread or the check thread.
bool DownloadFile(const std::string& url, const std::string& destination, std::string& reason);
// True when the address answers a request.
bool IsURLaccessible(const std::string& url);
// Fetches a page's bytes into body; a page longer than kMaxDownloadBytes fails.
bool FetchUrl(const std::string& url, std::string& body, std::string& reason);

// The windows of the check, shown by the window layer.
class IOnlineCheckWindows {
public:
    virtual ~IOnlineCheckWindows() = default;
    // The update notice; shown only when the version is newer or `always`. Frequency in/out.
    virtual void ShowUpdateWindow(const TUpdateInfo& info, bool always, uint8_t& frequency) = 0;
    // Opens the newsletter window (its "LOADING" panel) when none is open.
    virtual void OpenNewsletterWindow() = 0;
    // Shows the page of info in the newsletter window (opening it when needed).
    virtual void ShowNewsletterPage(const TNewsInfo& info) = 0;
    // The newsletter cannot be had (the reason, as "internet connection failed"): the open window says
    // so instead of waiting on.
    virtual void ShowNewsletterFailure(const std::string& /*reason*/) {}
    // Brings an open newsletter window up; false when none is open.
    virtual bool ShowExistingNewsletter() = 0;
    virtual void CloseNewsletterWindow() = 0;
    // Hourglass on/off while a Help-menu request runs.
    virtual void SetBusyCursor(bool busy) = 0;
};

// The check manager (one per program). Execute runs in its thread and only posts MsgOnlineCheckDone to
// the receiver; ThreadCompletion, ShowUpdate, ShowNewsletter run in the main thread.
class TInternetManager : public QThread {
public:
    TInternetManager();
    ~TInternetManager() override; // asks the thread to stop and waits for it

    // The program folder with a trailing "/" (the fallback file lives there).
    std::string ProgramDir;
    // Where "version.tmp" is downloaded, with a trailing "/"; empty: the user's cache folder.
    std::string DownloadDir;
    // The window receiving MsgOnlineCheckDone.
    platform::TWindowHandle MainWindow = 0;
    // Today as a day count since 30/12/1899 (injectable for tests).
    std::function<double()> Today;

    // Its section of the options file (the program gives it to the options file).
    TOnlineCheckSettings Settings;
    TUpdateInfo UpdateInfo;
    TNewsInfo NewsInfo;

    // The folder of the download: DownloadDir, else the user's cache folder.
    std::string DownloadFolder() const;
    // Probes the servers once (until one answers); the previous "site found" state.
    bool DefineWebURL();
    // Downloads the version file (or takes the fallback file) and reads both records.
    bool GetIniFile(bool showErrors, TUpdateInfo& update, TNewsInfo& news, std::string* failure = nullptr);
    // The main-thread half of the start-up check (message MsgOnlineCheckDone); its failures are logged
    // under kOnlineCompletionName, the name of the main window's handler of that message.
    void ThreadCompletion();
    // Help > "Check for Updates..." and Help > "Newsletter...".
    void ShowUpdate();
    void ShowNewsletter();
    void CloseNewsletter();

    bool ThreadBusy() const { return Busy.load(); }
    bool InRequest() const { return Requesting; }
    bool SiteFound() const { return Found.load(); }

protected:
    void run() override; // Execute

private:
    // The common start of a request from the Help menu: refused with a message beginning with `refusal`
    // while the start-up check runs, ignored while another request runs.
    bool MayStartRequest(const std::string& refusal);
    // Marks the request and shows the busy cursor, lets `open` show its window, runs `fetch`; the cursor
    // and the mark are cleared after it whether it returns or throws.
    void RunRequest(const std::function<void(IOnlineCheckWindows*)>& open,
                    const std::function<void()>& fetch);

    std::atomic<bool> Busy{false};
    std::atomic<bool> Found{false};
    // The thread's last act on the manager. QThread::wait() orders all the thread did before what
    // follows it, but Qt is not built with the thread sanitizer, which cannot see that order: the
    // destructor reads this after wait(), which shows it the same order.
    std::atomic<bool> RunEnded{false};
    bool Requesting = false;
};

// The program's one manager (ExperimentsServices().InternetManager: made by the start-up, nullptr
// before and after).
TInternetManager* InternetManager();

// Today as a day count since 30/12/1899, the clock's local date.
double TodayAsDayCount();

} // namespace lu::experiments
