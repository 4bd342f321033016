/*
 * Builds two read-only views of what a TDeviceComm reports: a modal window about the instrument,
 * and a pane about one channel. Data flows one way: the connection's structures go through the row
 * functions, which turn them into text pairs, and those fill two-column tables after conversion
 * from Windows-1252. The instrument window is filled when its connection is set, while the pane
 * refills itself from a one-second timer. Both views keep a plain pointer to the connection and
 * never delete it, so it has to outlive their use of it. Channel messages are fetched only on
 * request and pile up in a text box.
 */
#include "instruments/ui/InfoWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/LuException.h"
#include "instruments/InfoWindowRules.h"
#include "instruments/LuDeviceComm.h"
#include "platform/ui/QtText.h"

namespace lu::instruments {
namespace {

// The table starts without rows and belongs to the parent. Editing and selection are off because
// the cells are rewritten from the connection, so anything typed or selected there would be lost.
QTableWidget* RowsTable(QWidget* parent, const char* name) {
    auto* t = new QTableWidget(0, 2, parent);
    t->setObjectName(QString::fromLatin1(name));
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    return t;
}

// The first row becomes the header; the others the table's rows.
void Fill(QTableWidget* t, const std::vector<TInfoRow>& rows) {
    // Dropping to zero rows deletes the old items, so a shorter list leaves no stale lines behind.
    // With an empty input the table stays empty and the header keeps its former labels.
    t->setRowCount(0);
    if (rows.empty()) return;
    t->setHorizontalHeaderLabels(
        {platform::FromWin1252(rows[0].first), platform::FromWin1252(rows[0].second)});
    // One row fewer than the input, since the first pair went to the header: 5 pairs give 4 table
    // rows, and pair 1 lands in row 0. A single pair gives a header with no rows.
    t->setRowCount(static_cast<int>(rows.size()) - 1);
    for (size_t i = 1; i < rows.size(); ++i) {
        t->setItem(static_cast<int>(i) - 1, 0, new QTableWidgetItem(platform::FromWin1252(rows[i].first)));
        t->setItem(static_cast<int>(i) - 1, 1, new QTableWidgetItem(platform::FromWin1252(rows[i].second)));
    }
}

} // namespace

TfDeviceInfosForm::TfDeviceInfosForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fDeviceInfosForm"));
    setWindowTitle(QStringLiteral("Device Information"));
    auto* l = new QVBoxLayout(this);
    grdInfos = RowsTable(this, "grdDeviceInfos");
    // This table has no header because UpdateControls puts the first pair in row 0 as ordinary
    // data, unlike Fill.
    grdInfos->horizontalHeader()->hide();
    l->addWidget(grdInfos);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    l->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(360, 420);
}

void TfDeviceInfosForm::SetDeviceComm(TDeviceComm* comm) {
    Comm = comm;
    UpdateControls();
}

void TfDeviceInfosForm::UpdateControls() {
    foundation::GuardedVoid("TfDeviceInfosForm", "UpdateControls", {}, [&] {
        // A null or closed connection still produces rows: default structures are passed along
        // with the flag, and DeviceInfoRows decides what to show for them. The null test has to
        // come first, as the later calls go through the pointer.
        const bool open = Comm && Comm->IsConnected();
        const std::vector<TInfoRow> rows =
            DeviceInfoRows(open ? Comm->GetDeviceInfos() : TDeviceInfos{},
                           open ? Comm->GetDeviceAddress() : TDeviceAddress{}, open);
        grdInfos->setRowCount(static_cast<int>(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
            // The table owns its items, and setItem deletes the one it replaces, so repeated
            // updates do not pile up memory.
            grdInfos->setItem(static_cast<int>(i), 0,
                              new QTableWidgetItem(platform::FromWin1252(rows[i].first)));
            grdInfos->setItem(static_cast<int>(i), 1,
                              new QTableWidgetItem(platform::FromWin1252(rows[i].second)));
        }
    });
}

// Blocks until the window is closed. The "Close" button accepts the dialog and gives true; closing
// it by Escape or the title bar rejects it and gives false, which is also the fallback handed to
// the guard.
bool ShowDeviceInfosFrm(TDeviceComm* comm, QWidget* parent) {
    return foundation::Guarded("TfDeviceInfosForm", "ShowDeviceInfosFrm", {}, false, [&] {
        TfDeviceInfosForm form(parent);
        form.SetDeviceComm(comm);
        return form.exec() == QDialog::Accepted;
    });
}

// ---------------------------------------------------------------------------------------------------
TfChannelInfosForm::TfChannelInfosForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChannelInfoPane"));
    auto* l = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Channel Information"), this));
    grdInfos = RowsTable(this, "grdChannelInfos");
    left->addWidget(grdInfos);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Channel Status"), this));
    grdStatus = RowsTable(this, "grdChannelStatus");
    right->addWidget(grdStatus);
    lists->addLayout(left);
    lists->addLayout(right);
    // Stretch 2 here against 1 for the message box shares spare height two to one between the
    // tables and the messages.
    l->addLayout(lists, 2);
    l->addWidget(new QLabel(QStringLiteral("Channel Messages"), this));
    memMessages = new QPlainTextEdit(this);
    memMessages->setObjectName(QStringLiteral("memMessages"));
    memMessages->setReadOnly(true);
    memMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(memMessages, 1);
    auto* buttons = new QHBoxLayout;
    btnGet = new QPushButton(QStringLiteral("Get"), this);
    btnGet->setObjectName(QStringLiteral("btnGet"));
    btnCopy = new QPushButton(QStringLiteral("Copy"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    buttons->addWidget(btnGet);
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    l->addLayout(buttons);
    connect(btnGet, &QPushButton::clicked, this, [this] { GetMessages(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] {
        // QPlainTextEdit copies only what is selected, so the whole text is selected first; it
        // stays selected afterwards.
        memMessages->selectAll();
        memMessages->copy();
    });
    connect(btnClear, &QPushButton::clicked, this, [this] { memMessages->clear(); });
    Timer = new QTimer(this);
    Timer->setInterval(1000);
    // Ticks that arrive before SetDeviceComm has supplied a connection end at the null test in
    // UpdateControls.
    connect(Timer, &QTimer::timeout, this, [this] { UpdateControls(); });
    Timer->start();
}

void TfChannelInfosForm::ShowPanel(bool visible, TRgb colour) {
    const QColor c(colour.R, colour.G, colour.B);
    // Without this a plain child widget does not paint its own Window colour, and the palette set
    // below would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
    for (QTableWidget* list : {grdInfos, grdStatus}) {
        QPalette lp = list->palette();
        for (const auto role : {QPalette::Base, QPalette::AlternateBase, QPalette::Window, QPalette::Button})
            lp.setColor(role, c);
        list->setPalette(lp);
        list->horizontalHeader()->setPalette(lp);
        list->viewport()->setPalette(lp);
    }
    // Visibility comes last, so the pane already has its new colour when it appears. The timer is
    // not touched here and keeps refreshing a hidden pane.
    setVisible(visible);
}

TfChannelInfosForm::~TfChannelInfosForm() {
    Timer->stop();
    Comm = nullptr;
}

void TfChannelInfosForm::SetDeviceComm(TDeviceComm* comm, int32_t channel) {
    // The timer rests while connection and channel change together, and restarting it gives a full
    // second between this immediate update and the next tick. The messages are cleared because
    // they belong to the previous channel.
    Timer->stop();
    Comm = comm;
    Channel = channel;
    memMessages->clear();
    UpdateControls();
    Timer->start();
}

void TfChannelInfosForm::UpdateControls() {
    // Updating turns away a nested call, which could come from a timer tick if events were
    // processed while the connection is being read. It is cleared after the guarded body, not
    // inside it.
    if (Updating || !Comm) return;
    Updating = true;
    foundation::GuardedVoid("TfChannelInfosForm", "UpdateControls", {Channel}, [&] {
        // The plugged test is made only on an open connection. When either fails, the structures
        // stay zeroed and the row functions receive false, so the tables are still rewritten and
        // the three buttons go grey.
        const bool valid = Comm->IsConnected() && Comm->IsChannelPlugged(Channel);
        TChannelInfos infos{};
        TCurrentValues values{};
        if (valid) {
            Comm->GetChInfos(Channel, infos);
            Comm->GetCurValues(Channel, values);
        }
        Fill(grdInfos, ChannelInfoRows(infos, valid));
        Fill(grdStatus, ChannelStatusRows(values, valid));
        btnGet->setEnabled(valid);
        btnCopy->setEnabled(valid);
        btnClear->setEnabled(valid);
    });
    Updating = false;
}

void TfChannelInfosForm::GetMessages() {
    foundation::GuardedVoid("TfChannelInfosForm", "GetMessages", {Channel}, [&] {
        if (!Comm || !Comm->IsConnected() || !Comm->IsChannelPlugged(Channel)) return;
        // Disabled during the fetch so that a second click cannot start another one; the line
        // after the guarded body enables it again on each path, the early return included.
        btnGet->setEnabled(false);
        std::vector<std::string> lines;
        std::string error;
        if (Comm->GetMessages(Channel, &lines, 255, error)) {
            if (!lines.empty()) {
                for (const std::string& line : lines)
                    memMessages->appendPlainText(platform::FromWin1252(line));
                // An empty line closes each batch, so successive fetches can be told apart. A
                // successful fetch without messages adds nothing, not even the separator; a failed
                // one adds its error text in the same way.
                memMessages->appendPlainText(QString());
            }
        } else {
            memMessages->appendPlainText(platform::FromWin1252(error));
            memMessages->appendPlainText(QString());
        }
    });
    btnGet->setEnabled(true);
}

} // namespace lu::instruments
