#include "experiments/ui/NewsletterForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "platform/Files.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ScreenFit.h"

namespace lu::experiments {

namespace {

// The page's browser: what a page names besides itself (pictures, style sheets) is read only from the
// folder of the installed page, and only as a regular file; a page from the web reads nothing here.
class TNewsBrowser : public QTextBrowser {
public:
    explicit TNewsBrowser(QWidget* parent) : QTextBrowser(parent) {}
    // The folder the page's files may come from; empty: none.
    std::string PageFolder;

    QVariant loadResource(int type, const QUrl& name) override {
        if (PageFolder.empty()) return {};
        QString path;
        if (name.isLocalFile())
            path = name.toLocalFile();
        else if (name.scheme().isEmpty())
            path = name.path();
        if (path.isEmpty()) return {};
        if (QFileInfo(path).isRelative()) path = QString::fromStdString(PageFolder) + QLatin1Char('/') + path;
        if (!IsFileInsideFolder(path.toStdString(), PageFolder)) return {};
        return QTextBrowser::loadResource(type, QUrl::fromLocalFile(path));
    }
};

} // namespace

TfUpdate::TfUpdate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fUpdate"));
    setWindowTitle(QStringLiteral("Software Updates"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    auto* newer = new QWidget;
    auto* nl = new QVBoxLayout(newer);
    nl->addWidget(new QLabel(QStringLiteral("A new version is available on the web :")));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("New version : ")));
    lbHyperLink = new QLabel;
    lbHyperLink->setObjectName(QStringLiteral("lbHyperLink"));
    lbHyperLink->setCursor(Qt::PointingHandCursor);
    lbHyperLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    row->addWidget(lbHyperLink);
    nl->addLayout(row);
    auto* none = new QWidget;
    auto* ol = new QVBoxLayout(none);
    ol->addWidget(new QLabel(QStringLiteral("No update is currently available.")));
    Pages->addWidget(newer);
    Pages->addWidget(none);
    layout->addWidget(Pages);
    auto* check = new QHBoxLayout;
    check->addWidget(new QLabel(QStringLiteral("Check")));
    cmboFrequency = new QComboBox;
    cmboFrequency->setObjectName(QStringLiteral("cmboFrequency"));
    cmboFrequency->addItems(
        {QStringLiteral("every week"), QStringLiteral("every month"), QStringLiteral("every 6 months")});
    check->addWidget(cmboFrequency);
    layout->addLayout(check);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(lbHyperLink, &QLabel::linkActivated, this, [this] {
        if (IsAcceptedWebUrl(LinkUrl)) QDesktopServices::openUrl(QUrl(QString::fromStdString(LinkUrl)));
    });
    LinkUrl = SupportPageURL();
    cmboFrequency->setCurrentIndex(0);
    Pages->setCurrentIndex(1);
}

bool TfUpdate::SetVersionInfo(const TUpdateInfo& info) {
    const bool newer = info.Enabled && IsNewerVersion(info.Version);
    Pages->setCurrentIndex(newer ? 0 : 1);
    if (newer) {
        LinkUrl = info.Url;
        const QString product =
            foundation::AsciiMicro.load() ? QStringLiteral("Ondrix") : QString::fromUtf8("Ondrix\xC2\xAE");
        lbHyperLink->setText(QStringLiteral("<a href=\"#\">") + product + QStringLiteral(" Luvenor V") +
                             QString::fromStdString(info.Version).toHtmlEscaped() + QStringLiteral("</a>"));
    }
    return newer;
}

void TfUpdate::SetFrequency(int index) {
    cmboFrequency->setCurrentIndex(index >= 0 && index < cmboFrequency->count() ? index : 0);
}

int TfUpdate::GetFrequency() const {
    return cmboFrequency->currentIndex() < 0 ? 0 : cmboFrequency->currentIndex();
}

TfNewsLetter::TfNewsLetter() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fNewsLetter"));
    setWindowTitle(QStringLiteral("Newsletter"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    pnlWaiting = new QLabel(QStringLiteral("LOADING"), this);
    pnlWaiting->setObjectName(QStringLiteral("pnlWaiting"));
    pnlWaiting->setAlignment(Qt::AlignCenter);
    layout->addWidget(pnlWaiting, 1);
    WebBrowser1 = new TNewsBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setOpenLinks(false);
    WebBrowser1->hide();
    layout->addWidget(WebBrowser1, 1);
    auto* open = new QPushButton(QStringLiteral("Open in browser"), this);
    open->setObjectName(QStringLiteral("btnOpenInBrowser"));
    open->setEnabled(false); // until a page shows
    btnOpenInBrowser = open;
    layout->addWidget(open);
    connect(open, &QPushButton::clicked, this, [this] {
        if (IsAcceptedWebUrl(Url))
            QDesktopServices::openUrl(QUrl(QString::fromStdString(Url)));
        else if (!Url.empty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(Url)));
    });
    connect(WebBrowser1, &QTextBrowser::anchorClicked, this, [](const QUrl& link) {
        if (IsAcceptedWebUrl(link.toString().toStdString())) QDesktopServices::openUrl(link);
    });
    SetSizeAndPlace(0, 0);
}

namespace {
// How long a window manager takes to frame a new window, at most, in practice.
constexpr int kFramedDelayMs = 250;
} // namespace

void TfNewsLetter::SetSizeAndPlace(int height, int width) {
    if (height > 10 && width > 10) {
        // The size comes from the web server: never larger than the work area, frame and the corner's
        // margin included.
        QSize size(width, height);
        if (QScreen* screen = QApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size().shrunkBy(
                platform::WindowDecoration(this) + QMargins(0, 0, 2, 2)));
        resize(size);
    } else if (!testAttribute(Qt::WA_Resized)) {
        // The place below needs the size the window opens with: its layout's, once styled.
        ensurePolished();
        adjustSize();
    }
    PlaceAtCorner();
}

void TfNewsLetter::PlaceAtCorner() {
    if (QScreen* screen = QApplication::primaryScreen()) {
        // The frame as the window manager draws it, also before it has framed the window.
        const QRect area = screen->availableGeometry();
        const QSize frame = size().grownBy(platform::WindowDecoration(this));
        move(area.x() + area.width() - frame.width() - 2, area.y() + area.height() - frame.height() - 2);
    }
}

void TfNewsLetter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame is known once the window manager has framed the window: the corner is taken again
    // then, so that the title bar does not push the window's bottom off the screen.
    PlaceAtCorner();
    QTimer::singleShot(kFramedDelayMs, this, [this] { PlaceAtCorner(); });
}

void TfNewsLetter::ShowNewsletterPage(const TNewsInfo& info) {
    foundation::GuardedVoid("TfNewsLetter", "ShowNewsletterPage", {}, [&] {
        SetSizeAndPlace(info.Height, info.Width);
        Url = info.Url;
        btnOpenInBrowser->setEnabled(false); // until the page shows
        std::string body;
        auto* browser = static_cast<TNewsBrowser*>(WebBrowser1);
        browser->PageFolder.clear();
        if (IsAcceptedWebUrl(info.Url)) {
            // Events go on during the fetch: the user may close the window, which then deletes itself.
            const QPointer<TfNewsLetter> alive(this);
            std::string reason;
            const bool fetched = FetchUrl(info.Url, body, reason);
            if (!alive) return;
            if (!fetched) {
                ShowFailure(reason);
                return;
            }
            WebBrowser1->setHtml(QString::fromUtf8(body.data(), static_cast<int>(body.size())));
        } else {
            const std::optional<std::string> page =
                info.Url.empty() ? std::nullopt : platform::ReadWholeFile(info.Url);
            if (!page) {
                ShowFailure("Cannot find " + info.Url);
                return;
            }
            browser->PageFolder = QFileInfo(QString::fromStdString(info.Url)).absolutePath().toStdString();
            WebBrowser1->setHtml(
                QString::fromUtf8(page->data(), static_cast<int>(std::min(page->size(), kMaxDownloadBytes))));
        }
        pnlWaiting->hide();
        WebBrowser1->show();
        btnOpenInBrowser->setEnabled(true);
    });
}

void TfNewsLetter::ShowFailure(const std::string& reason) {
    btnOpenInBrowser->setEnabled(false);
    WebBrowser1->hide();
    pnlWaiting->setText(platform::FromWin1252(reason));
    pnlWaiting->show();
}

TOnlineCheckWindows::~TOnlineCheckWindows() {
    CloseNewsletterWindow();
}

void TOnlineCheckWindows::ShowUpdateWindow(const TUpdateInfo& info, bool always, uint8_t& frequency) {
    TfUpdate window(QApplication::activeWindow());
    if (window.SetVersionInfo(info) || always) {
        window.SetFrequency(frequency);
        window.exec();
        frequency = static_cast<uint8_t>(window.GetFrequency());
    }
}

void TOnlineCheckWindows::OpenNewsletterWindow() {
    if (!Window) Window = new TfNewsLetter;
    Window->show();
    Window->raise();
}

void TOnlineCheckWindows::ShowNewsletterPage(const TNewsInfo& info) {
    // A new window takes the page's size before it is shown: a window manager may not yet have framed a
    // window resized just after it was shown, and keep the size it was shown with.
    if (!Window) {
        Window = new TfNewsLetter;
        Window->SetSizeAndPlace(info.Height, info.Width);
    }
    OpenNewsletterWindow();
    Window->ShowNewsletterPage(info);
}

void TOnlineCheckWindows::ShowNewsletterFailure(const std::string& reason) {
    OpenNewsletterWindow();
    Window->ShowFailure(reason);
}

bool TOnlineCheckWindows::ShowExistingNewsletter() {
    if (!Window) return false;
    Window->show();
    Window->raise();
    return true;
}

void TOnlineCheckWindows::CloseNewsletterWindow() {
    try {
        if (Window) Window->close();
    } catch (...) {
    }
}

void TOnlineCheckWindows::SetBusyCursor(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace lu::experiments
