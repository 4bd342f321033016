// Comments on the 2D chart: added from the popup menu, pasted from the clipboard or pinned from the
// cursor's hint; selected, moved, resized, their arrows dragged by the head; edited in the comment
// editor; deleted singly or all together.
#include "graphs/windows/ui/ChartComments.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/LuMessages.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

// The background of a new comment: a light yellow.
const QColor kCommentBackColor(255, 255, 128);
// Limit, in characters, on what a paste takes from the clipboard.
inline constexpr int kCommentTextMax = 1999;
// Blank border in pixels on each side of the text. Box adds it twice per dimension and draw insets
// the text by the same amount, so the two must agree.
inline constexpr int kCommentMargin = 3;
inline constexpr int kCommentPinOffset = 100;
inline constexpr int kCommentArrowGap = 20;
inline constexpr int kCommentArrowHome = 10;

// The lookup is a replaceable service. While none is set, every font counts as not installed, so
// Fill selects no font and Apply leaves the comment's family alone.
bool FontInstalled(const std::string& name) {
    const auto& installed = GraphModelServices().InstalledFont.Get();
    return installed && installed(name);
}

bool ClipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
    return data && data->hasText();
}

// The colour choices of the editor: the usual named colours, then the comment's own when it is none.
const std::pair<const char*, QColor> kCommentColours[] = {
    {"Black", QColor(0, 0, 0)},       {"Maroon", QColor(128, 0, 0)},    {"Green", QColor(0, 128, 0)},
    {"Olive", QColor(128, 128, 0)},   {"Navy", QColor(0, 0, 128)},      {"Purple", QColor(128, 0, 128)},
    {"Teal", QColor(0, 128, 128)},    {"Gray", QColor(128, 128, 128)},  {"Silver", QColor(192, 192, 192)},
    {"Red", QColor(255, 0, 0)},       {"Lime", QColor(0, 255, 0)},      {"Yellow", QColor(255, 255, 0)},
    {"Blue", QColor(0, 0, 255)},      {"Fuchsia", QColor(255, 0, 255)}, {"Aqua", QColor(0, 255, 255)},
    {"White", QColor(255, 255, 255)}, {"Cream", kCommentBackColor},
};

// Each entry carries its colour as item data. SelectColour searches that data and the dialogs read
// the chosen colour back from it, so the captions can change freely.
QComboBox* ColourBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const auto& [caption, colour] : kCommentColours) {
        QPixmap swatch(12, 12);
        swatch.fill(colour);
        box->addItem(QIcon(swatch), caption, colour);
    }
    return box;
}

// Selects the entry whose data equals the colour, adding one when there is none. (255, 255, 128)
// finds "Cream", while (10, 20, 30) is appended after the 17 named colours as "Custom" at index
// 17.
void SelectColour(QComboBox* box, const QColor& colour) {
    int i = box->findData(colour);
    if (i < 0) {
        QPixmap swatch(12, 12);
        swatch.fill(colour);
        box->addItem(QIcon(swatch), "Custom", colour);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

// The comment editor ("Comment").
class TfTeeComment : public QDialog {
public:
    // Builds the widgets only. The caller runs Fill before exec, and Apply only after the dialog
    // was accepted.
    explicit TfTeeComment(QWidget* owner) : QDialog(owner) {
        setObjectName("fTeeComment");
        setWindowTitle("Comment");
        auto* text = new QGroupBox(" Text ", this);
        text->setObjectName("GroupBox1");
        Memo = new QPlainTextEdit(text);
        Memo->setObjectName("mmoComment");
        // Turns the standard edit menu off, so that a right click emits the signal BuildMemoMenu
        // listens to.
        Memo->setContextMenuPolicy(Qt::CustomContextMenu);
        (new QVBoxLayout(text))->addWidget(Memo);
        auto* props = new QGroupBox(" Properties ", this);
        props->setObjectName("GroupBox2");
        auto* grid = new QGridLayout(props);
        BackColor = ColourBox(props, "clbxBackColor");
        FontColor = ColourBox(props, "clbxFontColor");
        FontName = new QComboBox(props);
        FontName->setObjectName("cmboFontName");
        FontName->addItems(QFontDatabase::families());
        FontStyle = new QComboBox(props);
        FontStyle->setObjectName("cmboFontStyle");
        // The order matters: Fill and Apply work with the index, where 1 and 3 mean bold, 2 and 3
        // mean italic.
        FontStyle->addItems({"Standard", "Bold", "Italic", "Bold + IItalic"});
        FontSize = new QSpinBox(props);
        FontSize->setObjectName("spedFontSize");
        FontSize->setRange(1, 200);
        Transparency = new QSlider(Qt::Horizontal, props);
        Transparency->setObjectName("trkbrTransparency");
        Transparency->setRange(0, 100);
        ShowArrow = new QCheckBox("Show Arrow", props);
        ShowArrow->setObjectName("chkbxShowArrow");
        Alignment = new QComboBox(props);
        Alignment->setObjectName("cmboAlignement");
        // The index is stored as the comment's Alignment, and draw reads it as 0 left, 1 right, 2
        // centred.
        Alignment->addItems({"Align Left", "Align Right", "Centered"});
        int row = 0;
        // Puts the caption in column 0 and lets the widget span columns 1 to 3, then moves on a
        // row. The three columns exist for the scale labels under the transparency slider.
        auto addRow = [&](const char* caption, QWidget* w) {
            grid->addWidget(new QLabel(caption, props), row, 0);
            grid->addWidget(w, row++, 1, 1, 3);
        };
        addRow("Background Color :", BackColor);
        addRow("Font Name :", FontName);
        addRow("Font Size :", FontSize);
        addRow("Font Style :", FontStyle);
        addRow("Font Color :", FontColor);
        addRow("Transparency :", Transparency);
        grid->addWidget(new QLabel("0%", props), row, 1);
        grid->addWidget(new QLabel("50%", props), row, 2, Qt::AlignHCenter);
        grid->addWidget(new QLabel("100%", props), row++, 3, Qt::AlignRight);
        addRow("Alignment :", Alignment);
        grid->addWidget(ShowArrow, row++, 1, 1, 3);
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("btnOK");
        ok->setDefault(true);
        auto* cancel = new QPushButton("Cancel", this);
        cancel->setObjectName("btnCancel");
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text);
        layout->addWidget(props);
        layout->addLayout(buttons);
        // Has to come after Memo is created, because the menu's actions are connected to it.
        BuildMemoMenu();
    }

    // Loads the comment into the widgets without changing it. Line breaks go round in a circle:
    // "a\rb" is handed over as "a\r\nb", the memo returns "a\nb", and Apply joins the lines to
    // "a\rb" again.
    void Fill(const TChartComment& c) {
        QString text = c.Text;
        text.replace("\r", "\r\n");
        Memo->setPlainText(text);
        const std::string name = platform::ToWin1252(c.Font.family());
        int i = -1;
        // The family must be known to the service and also be listed in the box. Otherwise the
        // fallback font is tried under the same two conditions, and failing that the index stays
        // -1, which shows an empty choice.
        if (FontInstalled(name)) i = FindFont(c.Font.family());
        if (i < 0 && FontInstalled("MS SANS SERIF")) i = FindFont("MS SANS SERIF");
        FontName->setCurrentIndex(i);
        const bool bold = c.Font.bold(), italic = c.Font.italic();
        FontStyle->setCurrentIndex(bold && italic ? 3 : italic ? 2 : bold ? 1 : 0);
        // A font sized in pixels reports a point size of -1, which is shown as 1.
        FontSize->setValue(std::max(1, c.Font.pointSize()));
        Alignment->setCurrentIndex(std::clamp(c.Alignment, 0, 2));
        SelectColour(FontColor, c.FontColor);
        SelectColour(BackColor, c.BackColor);
        Transparency->setValue(std::clamp(c.Transparency, 0, 100));
        ShowArrow->setChecked(c.ArrowVisible);
    }

    // Writes the widgets back into the comment. The chart rectangle serves only to place the head
    // of an arrow that is being switched on.
    void Apply(TChartComment& c, const QRect& chart) const {
        // With nothing selected the comment keeps the family it had, even though Fill could not
        // show it.
        if (FontName->currentIndex() >= 0) c.Font.setFamily(FontName->currentText());
        const int style = FontStyle->currentIndex();
        c.Font.setBold(style == 1 || style == 3);
        c.Font.setItalic(style == 2 || style == 3);
        c.Alignment = Alignment->currentIndex();
        c.Font.setPointSize(FontSize->value());
        c.FontColor = FontColor->currentData().value<QColor>();
        c.BackColor = BackColor->currentData().value<QColor>();
        c.Transparency = Transparency->value();
        // A fully transparent comment gets no shadow, since the shadow would otherwise suggest a
        // filled box.
        c.ShadowSize = c.Transparency == 100 ? 0 : 2;
        QStringList lines = Memo->toPlainText().split('\n');
        for (QString& l : lines)
            l.replace('\t', "  ");
        c.Text = lines.join('\r');
        // Fits the box to the new text and font again, which drops a size set earlier by dragging
        // the corner.
        c.AutoSize = true;
        // Only an arrow that was hidden gets a new head, so one the user has already placed stays
        // put. Box is measured here, after text, font and AutoSize are set, because the fallback
        // position depends on its size.
        if (ShowArrow->isChecked() && !c.ArrowVisible) {
            const QRect box = c.Box();
            auto inside = [&chart](QPoint p) {
                return p.x() >= 0 && p.x() <= chart.width() && p.y() >= 0 && p.y() <= chart.height();
            };
            // First choice is up and left of the box, then down and right of it, then a fixed
            // spot. A box of 100 x 30 at (10, 10) gives (-10, -10), which is outside, so the head
            // goes to (130, 60) if the chart is large enough, else to (10, 10).
            QPoint head = box.topLeft() - QPoint(kCommentArrowGap, kCommentArrowGap);
            if (!inside(head))
                head = QPoint(box.left() + box.width() + kCommentArrowGap,
                              box.top() + box.height() + kCommentArrowGap);
            if (!inside(head)) head = QPoint(kCommentArrowHome, kCommentArrowHome);
            c.ArrowHead = head;
        }
        // Must stay below the test above, which needs the old value to tell whether the arrow is
        // newly shown.
        c.ArrowVisible = ShowArrow->isChecked();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            reject();
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    // Returns the index of the family in the box, ignoring case, or -1. Fill relies on the -1 to
    // try its fallback and to clear the selection.
    int FindFont(const QString& name) const {
        for (int i = 0; i < FontName->count(); ++i)
            if (FontName->itemText(i).compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    // Replaces the memo's own context menu. The dialog is the menu's parent and so deletes it.
    void BuildMemoMenu() {
        auto* menu = new QMenu(this);
        menu->setObjectName("PopupMenu1");
        QAction* clear = menu->addAction("Clear");
        clear->setObjectName("mnuCommentClear");
        QAction* cut = menu->addAction("Cut");
        cut->setObjectName("mnuCommentCut");
        QAction* copy = menu->addAction("Copy");
        copy->setObjectName("mnuCommentCopy");
        QAction* paste = menu->addAction("Paste");
        paste->setObjectName("mnuCommentPaste");
        connect(clear, &QAction::triggered, Memo, &QPlainTextEdit::clear);
        connect(cut, &QAction::triggered, Memo, &QPlainTextEdit::cut);
        connect(copy, &QAction::triggered, Memo, &QPlainTextEdit::copy);
        connect(paste, &QAction::triggered, Memo, [this] {
            // Asked again at the click, because the clipboard can change while the menu is open.
            if (ClipboardHasText()) Memo->paste();
        });
        // The states are worked out each time the menu opens, so nothing has to track the
        // selection or the clipboard in between.
        connect(menu, &QMenu::aboutToShow, this, [this, clear, cut, copy, paste] {
            const bool selected = Memo->textCursor().hasSelection();
            clear->setEnabled(!Memo->toPlainText().isEmpty());
            cut->setEnabled(selected);
            copy->setEnabled(selected);
            paste->setEnabled(ClipboardHasText());
        });
        connect(Memo, &QWidget::customContextMenuRequested, this,
                [this, menu](const QPoint& p) { menu->popup(Memo->mapToGlobal(p)); });
    }
    // The widgets belong to their Qt parents; these pointers only refer to them.
    QPlainTextEdit* Memo = nullptr;
    QComboBox *BackColor = nullptr, *FontColor = nullptr, *FontName = nullptr, *FontStyle = nullptr,
              *Alignment = nullptr;
    QSpinBox* FontSize = nullptr;
    QSlider* Transparency = nullptr;
    QCheckBox* ShowArrow = nullptr;
};

} // namespace

// ---- the comment item -----------------------------------------------------------------------------------

TChartComment::TChartComment(QCustomPlot* chart) : QCPAbstractItem(chart) {
    // Comments are placed in widget pixels and may lie over the axes and margins, where clipping
    // to the axis rectangle would cut them off.
    setClipToAxisRect(false);
    // QCustomPlot's own item selection stays off; TTeeGraph keeps the selection itself in
    // SelectedComment.
    setSelectable(false);
    // Puts comments above the curves. Without such a layer the item stays on the one it was
    // created on.
    if (chart->layer("overlay")) setLayer("overlay");
    Font = QFont("ARIAL");
    Font.setPointSize(8);
    BackColor = kCommentBackColor;
}

// The rectangle used for drawing, hit tests and arrow placement alike. With AutoSize it follows
// the text: two lines, the widest 80 pixels, in a font 14 pixels high give 86 x 34. Empty text
// still counts as one line. Without AutoSize the stored Size applies, whatever the text needs.
QRect TChartComment::Box() const {
    if (!AutoSize) return QRect(TopLeft, Size);
    const QFontMetrics fm(Font);
    int w = 0;
    const QStringList lines = Text.split('\r');
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    return QRect(TopLeft, QSize(w + 2 * kCommentMargin,
                                fm.height() * static_cast<int>(lines.size()) + 2 * kCommentMargin));
}

// Distance 0 inside the box and -1, meaning no hit, outside. As the items are not selectable, a
// query for selectable ones only gets -1 everywhere.
double TChartComment::selectTest(const QPointF& pos, bool onlySelectable, QVariant*) const {
    if (onlySelectable && !selectable()) return -1;
    return Box().contains(pos.toPoint()) ? 0 : -1;
}

void TChartComment::draw(QCPPainter* painter) {
    const QRect box = Box();
    // Turns percent of transparency into opacity: 0 gives 255, 50 gives 127 and 100 gives 0. It
    // applies to the background and shadow; frame, arrow and text stay opaque.
    const int alpha = 255 * (100 - std::clamp(Transparency, 0, 100)) / 100;
    painter->save();
    // The line starts at the centre of the box, so it has to be painted before the box, whose
    // background then covers the inner part.
    if (ArrowVisible) {
        painter->setPen(QPen(Qt::black, ArrowPenWidth));
        const QPoint from = box.center();
        painter->drawLine(from, ArrowHead);
        painter->setBrush(Qt::black);
        painter->drawEllipse(ArrowHead, kCommentCalloutSize / 2, kCommentCalloutSize / 2);
    }
    // Painted before the box too, leaving just the strip offset to the right and below in view.
    if (ShadowSize > 0 && alpha > 0) {
        painter->setPen(Qt::NoPen);
        QColor shadow(192, 192, 192, alpha);
        painter->setBrush(shadow);
        painter->drawRect(box.translated(ShadowSize, ShadowSize));
    }
    QColor back = BackColor;
    back.setAlpha(alpha);
    painter->setBrush(back);
    painter->setPen(QPen(Qt::black, FramePenWidth));
    painter->drawRect(box);
    painter->setFont(Font);
    painter->setPen(FontColor);
    const int flags = Alignment == 1 ? Qt::AlignRight : Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    // QPainter breaks lines at '\n' while comments store '\r', so a copy is converted. Text too
    // long for a box resized by hand runs over its edge, because clipping is off.
    QString shown = Text;
    shown.replace('\r', '\n');
    painter->drawText(box.adjusted(kCommentMargin, kCommentMargin, -kCommentMargin, -kCommentMargin),
                      flags | Qt::AlignTop | Qt::TextDontClip, shown);
    painter->restore();
}

// Brings text into the stored form, where '\r' parts the lines that Box counts and a tab is two
// spaces: "a\r\n\tb" becomes "a\r  b".
QString NormalizeCommentText(const QString& text) {
    QString t = text;
    t.replace("\r\n", "\r");
    t.replace('\t', "  ");
    return t;
}

// Edits a label's text, font and colour in place. The arguments are written only after OK; on
// Cancel they are untouched and the result is false.
bool EditChartLabel(QString& text, QFont& font, QColor& colour, QWidget* owner) {
    QDialog dialog(owner);
    dialog.setObjectName("AxisItemWin");
    dialog.setWindowTitle("Edit Axis Item");
    auto* grid = new QGridLayout;
    auto* edit = new QLineEdit(text, &dialog);
    edit->setObjectName("edtText");
    auto* name = new QComboBox(&dialog);
    name->setObjectName("cmboFontName");
    name->addItems(QFontDatabase::families());
    auto* size = new QSpinBox(&dialog);
    size->setObjectName("spedFontSize");
    size->setRange(1, 200);
    auto* colours = ColourBox(&dialog, "clbxFontColor");
    int row = 0;
    auto addRow = [&](const char* caption, QWidget* w) {
        grid->addWidget(new QLabel(caption, &dialog), row, 0);
        grid->addWidget(w, row++, 1);
    };
    addRow("Text :", edit);
    addRow("Font Name :", name);
    addRow("Font Size :", size);
    addRow("Font Color :", colours);
    const QString family = font.family();
    // A family that is not listed is added first. The box is not editable, so setCurrentText would
    // otherwise select nothing new, and OK would put some other family into the label.
    if (name->findText(family) < 0) name->addItem(family);
    name->setCurrentText(family);
    // A font sized in pixels has no point size and starts at 8 here.
    size->setValue(font.pointSize() > 0 ? font.pointSize() : 8);
    SelectColour(colours, colour);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", &dialog);
    cancel->setObjectName("btnCancel");
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    text = edit->text();
    font.setFamily(name->currentText());
    font.setPointSize(size->value());
    colour = colours->currentData().value<QColor>();
    return true;
}

// Runs the editor on one comment and tells whether it was changed with OK. A null comment gives
// false, which lets callers pass on a failed search.
bool EditCommentProperties(TChartComment* comment, QWidget* owner) {
    if (!comment) return false;
    QCustomPlot* chart = comment->parentPlot();
    bool ok = false;
    // The thicker frame and arrow mark the comment being edited. The replot before exec makes them
    // visible while the dialog is open.
    comment->FramePenWidth = 2;
    comment->ArrowPenWidth = 2;
    try {
        TfTeeComment dialog(owner);
        dialog.Fill(*comment);
        if (chart) chart->replot();
        if (dialog.exec() == QDialog::Accepted) {
            dialog.Apply(*comment, chart ? chart->rect() : QRect());
            ok = true;
        }
    } catch (const std::exception& e) {
        foundation::MyMessageBox("Can not edit comment properties ! (" + std::string(e.what()) + ")", "Error",
                                 platform::MB_OK | platform::MB_ICONWARNING);
    }
    // Reached after OK, after Cancel and after a reported exception, so the marking does not
    // outlast the dialog.
    comment->FramePenWidth = 1;
    comment->ArrowPenWidth = 1;
    if (chart) chart->replot();
    return ok;
}

// ---- the graph's comments ------------------------------------------------------------------------------

TChartComment* TTeeGraph::AddComment(QPoint position, const QString& text, QPoint arrow, bool showArrow) {
    // The plot takes ownership of the item as it is constructed, and CommentList only refers to
    // it. Deleting therefore means both taking it off the list and calling removeItem.
    auto* c = new TChartComment(Chart2D);
    c->setVisible(false);
    c->TopLeft = position;
    c->Text = text;
    c->ArrowVisible = showArrow;
    // A hidden arrow still gets a valid head, as KeepCommentsInView adjusts heads whether shown or
    // not.
    c->ArrowHead = showArrow ? arrow : QPoint(kCommentArrowHome, kCommentArrowHome);
    CommentList.push_back(c);
    c->setVisible(true); // switched on last
    ReplotChart(Chart2D);
    return c;
}

// Takes the first visible match, so where boxes overlap the one earlier in CommentList wins.
TChartComment* TTeeGraph::FindCommentAt(int x, int y) const {
    for (TChartComment* c : CommentList)
        if (c->visible() && c->Box().contains(x, y)) return c;
    return nullptr;
}

TChartComment* TTeeGraph::FindCommentArrowAt(int x, int y) const {
    // The head is small, so a press counts within a square reaching twice the callout size to each
    // side of it.
    const int reach = 2 * kCommentCalloutSize;
    for (TChartComment* c : CommentList)
        if (c->visible() && c->ArrowVisible && std::abs(c->ArrowHead.x() - x) <= reach &&
            std::abs(c->ArrowHead.y() - y) <= reach)
            return c;
    return nullptr;
}

// Keeps at most one comment with the thick frame by resetting all of them first. Null clears the
// selection.
void TTeeGraph::SelectComment(TChartComment* c) {
    SelectedComment = c;
    for (TChartComment* k : CommentList)
        k->FramePenWidth = 1;
    if (c) c->FramePenWidth = 2;
    ReplotChart(Chart2D);
}

void TTeeGraph::DeleteSelectedComment() {
    if (SelectedComment) {
        // The drag has to end while the comment still exists, because ending it writes to the
        // comment's pen width. All other references are dropped before removeItem, which deletes
        // the object.
        EndArrowDrag();
        std::erase(CommentList, SelectedComment);
        if (MovedComment == SelectedComment) MovedComment = nullptr;
        Chart2D->removeItem(SelectedComment);
    }
    SelectedComment = nullptr;
    ReplotChart(Chart2D);
}

void TTeeGraph::DeleteAllComments() {
    EndArrowDrag();
    MovedComment = nullptr;
    SelectedComment = nullptr;
    // The items are deleted while the list still holds their pointers, so the list is cleared
    // right after and nothing may use it in between.
    for (TChartComment* c : CommentList)
        Chart2D->removeItem(c);
    CommentList.clear();
    ReplotChart(Chart2D);
}

void TTeeGraph::KeepCommentsInView() {
    const QRect chart = Chart2D->rect();
    // An empty chart would pull every comment to the corner and give std::clamp an upper limit
    // below its lower one.
    if (chart.isEmpty()) return;
    bool moved = false;
    for (TChartComment* c : CommentList) {
        const QRect box = c->Box();
        // Moves the box only as far as needed: in a chart 400 wide, a box 86 wide at 350 goes to
        // 314. The outer max with 0 decides for a box larger than the chart, which keeps its top
        // left corner in view.
        const QPoint topLeft(std::max(0, std::min(box.left(), chart.width() - box.width())),
                             std::max(0, std::min(box.top(), chart.height() - box.height())));
        const QPoint head(std::clamp(c->ArrowHead.x(), 0, chart.right()),
                          std::clamp(c->ArrowHead.y(), 0, chart.bottom()));
        if (topLeft == box.topLeft() && head == c->ArrowHead) continue;
        c->TopLeft += topLeft - box.topLeft();
        c->ArrowHead = head;
        moved = true;
    }
    // No replot when everything already fits.
    if (moved) ReplotChart(Chart2D);
}

// Ends a drag still under way first, so the earlier arrow gets its thin pen back. Null just ends
// it.
void TTeeGraph::StartArrowDrag(TChartComment* c) {
    EndArrowDrag();
    ArrowComment = c;
    if (c) c->ArrowPenWidth = 2;
    DraggingArrow = c != nullptr;
}

void TTeeGraph::MoveArrow(int x, int y) {
    if (!ArrowComment) return;
    ArrowComment->ArrowHead = QPoint(x, y);
    ReplotChart(Chart2D);
}

// Can be called with no drag under way; the delete methods and CommentMouseUp do so without
// asking.
void TTeeGraph::EndArrowDrag() {
    if (ArrowComment) ArrowComment->ArrowPenWidth = 1;
    ArrowComment = nullptr;
    DraggingArrow = false;
}

// Turns the hint at the cursor into a lasting comment with an arrow to the sample. It does nothing
// without a selected trace, a hint, or a cursor index that points to a non-null sample.
void TTeeGraph::PinCursorValues() {
    try {
        TChartTrace* t = Traces2D ? Traces2D->SelectedTrace() : nullptr;
        if (!t || CursorPointIndex == -1 || !Annotation) return;
        const TTraceSeries& m = t->ModelTrace().Main;
        if (CursorPointIndex < 0 || CursorPointIndex >= m.Count() || m.IsNull(CursorPointIndex)) return;
        const size_t i = static_cast<size_t>(CursorPointIndex);
        // The x pixel comes from the bottom axis of the rectangle the trace's value axis lies in,
        // the y pixel from that value axis itself, so each trace is placed by its own scale.
        const int px = static_cast<int>(
            std::lround(t->ValueAxis()->axisRect()->axis(QCPAxis::atBottom)->coordToPixel(m.X[i])));
        const int py = static_cast<int>(std::lround(t->ValueAxis()->coordToPixel(m.Y[i])));
        // A sample at pixel (300, 200) gets its box at (200, 100) and the arrow head on the
        // sample. The hint's line breaks are converted to the stored '\r'.
        AddComment(QPoint(px - kCommentPinOffset, py - kCommentPinOffset),
                   Annotation->text().replace('\n', '\r'), QPoint(px, py), true);
    } catch (...) {
    }
}

void TTeeGraph::mnuAddCommentClick() {
    // The number is the current count, so the first comment is #0, and a number can come up again
    // after a deletion.
    AddComment(PopupPoint, "Comment #" + QString::number(CommentList.size()), QPoint(), false);
}

void TTeeGraph::mnuPastefromclipboardClick(bool fromMenu) {
    if (!ClipboardHasText()) return;
    // From the menu the text goes where the menu was opened, as the mouse has moved to the menu
    // item since; otherwise it goes to the mouse position.
    const QPoint at = fromMenu ? PopupPoint : Chart2D->mapFromGlobal(QCursor::pos());
    // Cut before normalizing, so a "\r\n" counts as two characters and a tab as one.
    const QString text = QGuiApplication::clipboard()->text().left(kCommentTextMax);
    if (text.isEmpty()) return;
    AddComment(at, NormalizeCommentText(text), QPoint(), false);
}

void TTeeGraph::mnuDeleteCommentClick() {
    // An existing selection comes first, and the popup position is used only without one. If
    // neither yields a comment, the call below just replots.
    if (!SelectedComment) SelectedComment = FindCommentAt(PopupPoint.x(), PopupPoint.y());
    DeleteSelectedComment();
}

void TTeeGraph::mnuDeleteAllCommentsClick() {
    DeleteAllComments();
}

void TTeeGraph::mnuEditCommentClick() {
    // The reverse order of deleting: the comment under the popup position comes first, then the
    // selection.
    TChartComment* c = FindCommentAt(PopupPoint.x(), PopupPoint.y());
    if (!c) c = SelectedComment;
    EditCommentProperties(c, this);
    ReplotChart(Chart2D);
}

// The Comments submenu as the 2D menu opens at PopupPoint.
void TTeeGraph::UpdateCommentItems() {
    // Popup2D has to hold an action under each of the names used below, as the result is
    // dereferenced directly.
    auto item = [this](const char* name) { return Popup2D->findChild<QAction*>(QString::fromLatin1(name)); };
    const bool onComment = FindCommentAt(PopupPoint.x(), PopupPoint.y()) != nullptr;
    item("mnuAddComment")->setEnabled(!onComment);
    item("mnuEditComment")->setEnabled(onComment);
    item("mnuDeleteComment")->setEnabled(onComment);
    item("mnuPastefromclipboard")->setEnabled(!onComment && ClipboardHasText());
    item("mnuDeleteAllComments")->setEnabled(!CommentList.empty());
}

void TTeeGraph::ConnectCommentItems() {
    // Paste is not in the table because its handler takes a flag and does not fit the member
    // pointer type. Call this once per menu, since a second call would make every click run its
    // handler twice.
    const std::pair<const char*, void (TTeeGraph::*)()> items[] = {
        {"mnuAddComment", &TTeeGraph::mnuAddCommentClick},
        {"mnuDeleteComment", &TTeeGraph::mnuDeleteCommentClick},
        {"mnuDeleteAllComments", &TTeeGraph::mnuDeleteAllCommentsClick},
        {"mnuEditComment", &TTeeGraph::mnuEditCommentClick},
    };
    for (const auto& [name, handler] : items)
        if (QAction* a = Popup2D->findChild<QAction*>(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, handler = handler] {
                // Qt does not support exceptions leaving a slot, so they end here and the command
                // is simply dropped.
                try {
                    (this->*handler)();
                } catch (...) {
                }
            });
    if (QAction* a = Popup2D->findChild<QAction*>("mnuPastefromclipboard"))
        connect(a, &QAction::triggered, this, [this] { mnuPastefromclipboardClick(true); });
}

// A press on a comment: its arrow head is dragged, or it is selected and dragged (by its lower right
// corner: resized). True when a comment took the press.
bool TTeeGraph::CommentMouseDown(QPoint p, bool left) {
    // Arrow heads are tried before boxes, so a head lying on a comment can still be grabbed.
    if (left)
        if (TChartComment* c = FindCommentArrowAt(p.x(), p.y())) {
            StartArrowDrag(c);
            return true;
        }
    TChartComment* c = FindCommentAt(p.x(), p.y());
    if (!c) {
        // A press beside all comments clears the selection but is not taken, leaving it to the
        // caller to use.
        if (SelectedComment) SelectComment(nullptr);
        return false;
    }
    SelectComment(c);
    // Any button selects; only the left one starts a move or resize.
    if (left) {
        MovedComment = c;
        const QRect box = c->Box();
        ResizingComment = (box.bottomRight() - p).manhattanLength() <= 2 * kCommentCalloutSize;
        // Keeps the grabbed spot under the mouse. A press at (60, 45) on a box at (50, 40) stores
        // (10, 5), and moving to (100, 90) then puts the box at (90, 85).
        MoveGrip = p - box.topLeft();
    }
    return true;
}

bool TTeeGraph::CommentMouseMove(QPoint p) {
    if (DraggingArrow) {
        MoveArrow(p.x(), p.y());
        return true;
    }
    if (!MovedComment) return false;
    if (ResizingComment) {
        const QRect box = MovedComment->Box();
        // From now on Box uses Size instead of the text. The top left corner stays fixed, and at
        // least 8 pixels each way remain so the box can be grabbed again.
        MovedComment->AutoSize = false;
        MovedComment->Size = QSize(std::max(p.x() - box.left(), 8), std::max(p.y() - box.top(), 8));
    } else {
        MovedComment->TopLeft = p - MoveGrip;
    }
    ReplotChart(Chart2D);
    return true;
}

bool TTeeGraph::CommentMouseUp() {
    // Read before the state is cleared, so the caller learns whether this release ended a drag.
    const bool taken = DraggingArrow || MovedComment;
    EndArrowDrag();
    MovedComment = nullptr;
    ResizingComment = false;
    return taken;
}

} // namespace lu::graphs
