#pragma once
// The windows of the online check: the update notice "Software Updates" and the newsletter window
// (a text browser on the page, with "Open in browser"), and their installation as the check's windows.
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "experiments/OnlineCheck.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace lu::experiments {

class TfUpdate : public QDialog {
public:
    explicit TfUpdate(QWidget* parent = nullptr);
    // True when the version is newer; shows the matching page.
    bool SetVersionInfo(const TUpdateInfo& info);
    void SetFrequency(int index);
    int GetFrequency() const;

private:
    QStackedWidget* Pages = nullptr;
    QLabel* lbHyperLink = nullptr;
    QComboBox* cmboFrequency = nullptr;
    std::string LinkUrl;
};

class TfNewsLetter : public QWidget {
public:
    TfNewsLetter();
    void ShowNewsletterPage(const TNewsInfo& info);
    // The page cannot come: the waiting panel tells why instead of "LOADING".
    void ShowFailure(const std::string& reason);
    void SetSizeAndPlace(int height, int width);
    QTextBrowser* Browser() const { return WebBrowser1; }
    const std::string& PageUrl() const { return Url; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The bottom-right corner of the work area, 2 pixels from its edges, frame included.
    void PlaceAtCorner();
    QTextBrowser* WebBrowser1 = nullptr;
    QLabel* pnlWaiting = nullptr;
    QPushButton* btnOpenInBrowser = nullptr; // greyed while no page shows
    std::string Url;
};

// The windows of the check as the window layer shows them (installed by the main window).
class TOnlineCheckWindows : public IOnlineCheckWindows {
public:
    ~TOnlineCheckWindows() override;
    void ShowUpdateWindow(const TUpdateInfo& info, bool always, uint8_t& frequency) override;
    void OpenNewsletterWindow() override;
    void ShowNewsletterPage(const TNewsInfo& info) override;
    void ShowNewsletterFailure(const std::string& reason) override;
    bool ShowExistingNewsletter() override;
    void CloseNewsletterWindow() override;
    void SetBusyCursor(bool busy) override;
    TfNewsLetter* Newsletter() const { return Window; }

private:
    // Cleared by Qt when the window goes (it deletes itself once closed, possibly after this object).
    QPointer<TfNewsLetter> Window;
};

} // namespace lu::experiments
