/*
 * Keeps combo boxes of instrument settings in step with the device, technique and experiment they
 * depend on. PlanCmbo decides from a fresh TCmboContext whether a list is shown, which entries it
 * has, the state of each and the default; UpdateCmbo applies that plan to the widget. Entries are
 * identified by their text, which the code table of the list's kind converts to and from numeric
 * codes. An Init function has to supply the combo box before the other calls have any effect, and
 * Update is then meant to be repeated. Potential ranges and bandwidths have their own reading and
 * selecting, because their texts need looser matching.
 */
#include "instruments/ui/LuCmbo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "datafiles/ExperimentSettingsRecords.h"
#include "instruments/FormDevice.h"
#include "instruments/ui/LuERangeFrm.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuException.h"
#include "platform/ui/QtText.h"
#include "techniques/model/Technique.h"

namespace lu::instruments {

using foundation::Guarded;
using foundation::GuardedVoid;

namespace {

// The state is stored beside the icon under the role that QComboBox uses by default for an entry's
// user data, so these entries cannot carry other user data as well.
constexpr int kStateRole = Qt::UserRole;

QIcon Led(const QColor& color) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color.darker(160));
    painter.setBrush(color);
    // A 10 pixel circle at offset 1 in a 12 pixel image leaves a one-pixel margin for the outline
    // and its smoothed edge. Init sets the same 12 by 12 icon size, so the image is not scaled
    // down.
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(pixmap);
}

struct TLedImages {
    QIcon Green, Gray, Orange;
    bool Set = false;
};

// The icons are drawn on first use, not at program start, because a QPixmap needs the GUI
// application object to exist. Later calls return the same set.
TLedImages& LedImages() {
    static TLedImages images;
    if (!images.Set) {
        images.Green = Led(QColor(0, 192, 0));
        images.Gray = Led(QColor(160, 160, 160));
        images.Orange = Led(QColor(255, 160, 0));
        images.Set = true;
    }
    return images;
}

std::string Win(const QString& text) {
    return platform::ToWin1252(text);
}

} // namespace

// ---- TCmboManager -----------------------------------------------------------------------------------

TCmboManager::TCmboManager(ECmboKind kind) : FKind(kind) {
    const TLedImages& images = LedImages();
    ImgGreen = images.Green;
    ImgGray = images.Gray;
    ImgOrange = images.Orange;
}

TCmboManager::~TCmboManager() {
    // The pointers are only dropped, not deleted: the widgets, technique, device and experiment
    // belong to others and must outlive their use here.
    Combo = nullptr;
    FLabel = nullptr;
    FTechnique = nullptr;
    FDevice = nullptr;
    FExperiment = nullptr;
}

void TCmboManager::Init(QComboBox* comboBox, QLabel* label, techniques::TTechnique* technique,
                        IFormDevice* deviceComm) {
    GuardedVoid(ClassName(), "Init", {}, [&] {
        // With a null combo box the function stops here, and the other pointers keep their earlier
        // values. Otherwise the old entries are removed before the forced update, so the list is
        // built from the plan alone and its default gets selected.
        Combo = comboBox;
        if (!Combo) return;
        Combo->setEditable(false);
        Combo->setIconSize(QSize(12, 12));
        Combo->clear();
        FLabel = label;
        FTechnique = technique;
        FDevice = deviceComm;
        UpdateCmbo(true);
    });
}

void TCmboManager::InitForTechnique(QComboBox* comboBox, techniques::TTechnique* technique,
                                    IFormDevice* deviceComm) {
    Init(comboBox, nullptr, technique, deviceComm);
}

void TCmboManager::InitForDevice(QComboBox* comboBox, QLabel* label, IFormDevice* deviceComm) {
    Init(comboBox, label, nullptr, deviceComm);
}

void TCmboManager::InitForExperiment(QComboBox* comboBox, const datafiles::TExperimentSettings* experiment,
                                     IFormDevice* deviceComm) {
    Init(comboBox, nullptr, nullptr, deviceComm);
    FExperiment = experiment;
}

// Built anew for each plan, so changes in the technique or the experiment count at the next
// update. Settings and RecordOptions are pointers into those objects, not copies, and the context
// should not be kept beyond the call.
TCmboContext TCmboManager::Context() const {
    TCmboContext c;
    c.Device = FDevice;
    c.Technique = FTechnique;
    c.HasTechnique = FTechnique != nullptr;
    if (FTechnique) {
        c.ExpCode = FTechnique->GetExpCode();
        c.AutoRange = FTechnique->AutoIRangeAllowed != 0;
        c.Settings = FTechnique->Settings.get();
    }
    if (FExperiment) c.RecordOptions = &FExperiment->RecordOptions;
    return c;
}

// Gives the index of the first match, or -1. In contains mode an empty text would match the first
// entry, so callers must not pass one.
int TCmboManager::FindText(const std::string& text, bool ignoreCase, bool contains) const {
    if (!Combo) return -1;
    const QString wanted = platform::FromWin1252(text);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 0; i < Combo->count(); ++i) {
        const QString item = Combo->itemText(i);
        if (contains ? item.contains(wanted, cs) : item.compare(wanted, cs) == 0) return i;
    }
    return -1;
}

int32_t TCmboManager::ReadCode() {
    const auto& table = CmboCodeTable(FKind);
    return Guarded<int32_t>(ClassName(), "ReadCode", {}, table.DefaultCode(), [&] {
        // A list that is hidden, empty or without a selection reads as the default code, so
        // callers get a usable value for a setting the instrument lacks. isHidden tells whether
        // the list itself was hidden; a list on a page that is merely not showing is still read.
        if (!Combo || Combo->isHidden() || Combo->currentIndex() < 0 || Combo->currentText().isEmpty())
            return table.DefaultCode();
        return table.CvtToCode(Win(Combo->currentText()));
    });
}

void TCmboManager::SelectCode(int32_t code) {
    GuardedVoid(ClassName(), "SelectCode", {code}, [&] {
        if (!Combo) return;
        const std::string text = CmboCodeTable(FKind).CvtToText(code);
        // A code without text, or one whose text is not in the list, clears the selection instead
        // of leaving the previous entry in place.
        Combo->setCurrentIndex(text.empty() ? -1 : FindText(text, false, false));
    });
}

void TCmboManager::SelectDefault() {
    SelectCode(CmboCodeTable(FKind).DefaultCode());
}

int32_t TCmboManager::ReadFCode() {
    return Guarded<int32_t>(ClassName(), "ReadFCode", {}, -1, [&] {
        const int32_t code = ReadCode();
        // -1 means that no code was read; it is passed on as it is and not run through the
        // conversion.
        if (code == -1) return -1;
        return CmboCodeTable(FKind).KCodeToFCode(code);
    });
}

void TCmboManager::SelectFCode(int32_t fileCode) {
    GuardedVoid(ClassName(), "SelectFCode", {fileCode}, [&] {
        if (!Combo) return;
        const auto& table = CmboCodeTable(FKind);
        // The reverse of ReadFCode: the file code becomes a list code, then a text, then an index.
        // A code that finds no entry leaves nothing selected.
        const std::string text = table.CvtToText(table.FCodeToKCode(fileCode));
        Combo->setCurrentIndex(text.empty() ? -1 : FindText(text, false, false));
    });
}

bool TCmboManager::HasSelection() const {
    return Combo && Combo->currentIndex() >= 0;
}

void TCmboManager::Update() {
    GuardedVoid(ClassName(), "Update", {}, [&] {
        if (!Combo) return;
        // During a run the list is locked and its entries are left alone, so the selection stays
        // as it was at the start. Refilling resumes with the first Update after the run.
        if (FDevice && FDevice->IsRunning()) {
            Combo->setEnabled(false);
        } else {
            Combo->setEnabled(true);
            UpdateCmbo(false);
        }
        // The caption follows the list after each update, since the plan may just have hidden or
        // shown it.
        if (FLabel) FLabel->setHidden(Combo->isHidden());
    });
}

// Entries are added or get a new light, but are not removed while the list stays visible. A forced
// update also selects the default and ignores an open popup; an ordinary one keeps the user's
// selection where it can.
void TCmboManager::UpdateCmbo(bool forced) {
    GuardedVoid(ClassName(), "UpdateCmbo", {forced}, [&] {
        if (!Combo) return;
        const TCmboPlan plan = PlanCmbo(FKind, Context());
        if (!plan.Run) return;
        // An open list is never disturbed.
        if (!forced && Combo->view() && Combo->view()->isVisible()) return;
        if (!plan.Visible) {
            // Clearing on hiding, and again on return, means a list that reappears has no
            // selection to keep and so starts at the plan's default.
            Combo->clear();
            Combo->setHidden(true);
            WasHidden = true;
            return;
        }
        if (WasHidden) {
            Combo->clear();
            Combo->setHidden(false);
            WasHidden = false;
        }
        // A list gets its first entry selected when it is added; that is no choice of the user.
        const bool hadSelection = Combo->count() > 0 && Combo->currentIndex() >= 0;
        for (const TCmboEntry& entry : plan.Entries)
            AddItemToCmbo(entry.Code, entry.State, entry.Suffix);
        // A bandwidth kept from another instrument that this one does not offer gives way to this one's
        // default; one it offers stays (the user's choice).
        bool offered = true;
        if (hadSelection && !forced && FKind == ECmboKind::Bandwidth) {
            const int32_t kept = ReadCode();
            // State 0 marks an entry as not offered. If the kept code is 3 and the plan lists 3
            // with state 0, offered becomes false and the default replaces it; with state 1 the
            // choice stays.
            for (const TCmboEntry& entry : plan.Entries)
                if (entry.Code == kept && entry.State == 0) offered = false;
        }
        if (forced || !hadSelection || !offered)
            SelectCode(plan.DefaultCode);
        else
            Combo->update();
        AfterUpdate();
    });
}

// Can be repeated for the same entry: a text already in the list is found and only its light
// changes, so regular updates do not create duplicates. Returns the entry's index, or -1 without a
// combo box.
int TCmboManager::AddItemToCmbo(int32_t code, int32_t state, const std::string& suffix) {
    return Guarded<int>(ClassName(), "AddItemToCmbo", {code, state, suffix}, -1, [&] {
        if (!Combo) return -1;
        const std::string text = CmboCodeTable(FKind).CvtToText(code) + suffix;
        // The custom potential range keeps its labelled text: it is found by what it contains.
        const bool custom = FKind == ECmboKind::ERange && code == 4;
        int index = custom ? FindText(text, false, true) : FindText(text, false, false);
        if (index < 0) {
            Combo->addItem(platform::FromWin1252(text));
            index = Combo->count() - 1;
        }
        DefineCmboImg(index, state);
        return index;
    });
}

// State 0 gives grey, 1 green and 2 orange. Another value, such as 5, removes the icon and is
// stored as -1. An index outside the list is ignored.
void TCmboManager::DefineCmboImg(int index, int32_t state) {
    if (!Combo || index < 0 || index >= Combo->count()) return;
    const QIcon* icon = state == 0 ? &ImgGray : state == 1 ? &ImgGreen : state == 2 ? &ImgOrange : nullptr;
    Combo->setItemIcon(index, icon ? *icon : QIcon());
    Combo->setItemData(index, icon ? state : -1, kStateRole);
}

// Limits are not stored here: they are turned into a range code and selected, and
// ConvertFromPCErange goes the other way from the selected code to its limits.
void TCmboManager::ConvertToPCErange(float emin, float emax) {
    GuardedVoid(ClassName(), "ConvertToPCErange", {emin, emax},
                [&] { SelectCode(ERangeCodeOfLimits(emin, emax)); });
}

void TCmboManager::ConvertFromPCErange(float& emin, float& emax) {
    GuardedVoid(ClassName(), "ConvertFromPCErange", {}, [&] {
        const auto limits = ERangeLimitsOfCode(ReadCode());
        emin = limits.first;
        emax = limits.second;
    });
}

// ---- TCmboERange ------------------------------------------------------------------------------------

TCmboERange::~TCmboERange() {
    // The hooked lambda holds this object but lives as long as the combo box. Without the
    // disconnect, a choice made after this manager is gone would call into a destroyed object.
    // Disconnecting a hook that was never made does nothing.
    QObject::disconnect(ChangeHook);
}

int32_t TCmboERange::ReadCode() {
    return Guarded<int32_t>(ClassName(), "ReadCodeFromCmbo", {}, -1, [&] {
        if (!Combo || Combo->currentIndex() < 0) return -1;
        const auto& table = CmboCodeTable(FKind);
        const QString text = Combo->currentText();
        // The custom entry is tested first and by containment, because its text also carries the
        // current limits and would not equal the table's text for code 4. Without a selection the
        // result is -1, not the default code.
        if (text.contains(platform::FromWin1252(table.CvtToText(4)))) return 4;
        return table.CvtToCode(Win(text));
    });
}

void TCmboERange::SelectCode(int32_t code) {
    GuardedVoid(ClassName(), "SelectCode", {code}, [&] {
        if (!Combo) return;
        if (code == 4) {
            Combo->setCurrentIndex(FindText("Custom", false, true));
        } else {
            const std::string text = CmboCodeTable(FKind).CvtToText(code);
            Combo->setCurrentIndex(text.empty() ? -1 : FindText(text, true, false));
        }
        // Selecting also writes the code into the technique, even when the list has no such entry
        // and ends up without a selection. Callers that only want to change the display must allow
        // for this.
        if (FTechnique && FTechnique->Settings && FTechnique->Settings->ERange)
            FTechnique->Settings->ERange->RangeIndex = code;
    });
}

void TCmboERange::AfterUpdate() {
    UpdateCustomERangeLabel();
    // AfterUpdate runs with each refill, so the test on ChangeHook keeps it to one connection; a
    // second would open the dialog twice. The activated signal comes only from the user, so
    // selections made by SelectCode do not reach OnERangeChange.
    if (!ChangeHook && Combo)
        ChangeHook = QObject::connect(Combo, &QComboBox::activated, Combo, [this](int) { OnERangeChange(); });
}

// Writes the technique's present limits into the custom entry. The entry is found by the word
// "Custom", so the text from CustomERangeText has to keep that word or the next lookup fails.
void TCmboERange::UpdateCustomERangeLabel() {
    GuardedVoid(ClassName(), "UpdateCustomERangeLabel", {}, [&] {
        if (!Combo || !FDevice || !FTechnique || !FTechnique->Settings || !FTechnique->Settings->ERange)
            return;
        if (FDevice->IsERangeAllowed(4, FTechnique) != 1) return;
        const int index = FindText("Custom", false, true);
        if (index < 0) return;
        const datafiles::TERangeDef& range = *FTechnique->Settings->ERange;
        const QString text = platform::FromWin1252(CustomERangeText(range.Emin, range.Emax));
        // This runs at each update, so an unchanged label is left alone to avoid needless change
        // signals and repaints.
        if (Combo->itemText(index) == text) return;
        const int selected = Combo->currentIndex();
        Combo->setItemText(index, text);
        Combo->setCurrentIndex(selected);
    });
}

void TCmboERange::OnERangeChange() {
    GuardedVoid(ClassName(), "OnERangeChange", {}, [&] {
        if (!Combo) return;
        // Keeps the combo box silent while its selection and label are corrected below, so other
        // listeners do not take those corrections for new choices.
        const QSignalBlocker block(Combo);
        const int32_t code = ReadCode();
        const bool hasRange = FTechnique && FTechnique->Settings && FTechnique->Settings->ERange;
        if (code == 4 && FDevice && hasRange && FDevice->IsERangeAllowed(4, FTechnique) == 1) {
            // A cancelled dialog leaves the technique's range as it was, and the list shows it again:
            // the form stores the list's code when it reads its values back.
            if (!EditErange(*FTechnique->Settings->ERange, FTechnique->GetExpCode(), FDevice->DeviceCode(),
                            FDevice->IsHighVoltage() > 0))
                SelectCode(FTechnique->Settings->ERange->RangeIndex);
        } else if (hasRange)
            FTechnique->Settings->ERange->RangeIndex = code;
        // Needed after an accepted dialog, which may have changed the limits shown in the custom
        // entry.
        UpdateCustomERangeLabel();
    });
}

// ---- TCmboBandwidth ---------------------------------------------------------------------------------

int32_t TCmboBandwidth::ReadCode() {
    return Guarded<int32_t>(ClassName(), "ReadCodeFromCmbo", {}, -1, [&] {
        if (!Combo || Combo->currentIndex() < 0) return -1;
        // The entry's text goes through BandwidthCodeText before the table lookup, and SelectCode
        // treats entries the same way, so reading and selecting agree on what an entry means. No
        // selection gives -1.
        return CmboCodeTable(FKind).CvtToCode(BandwidthCodeText(Win(Combo->currentText())));
    });
}

void TCmboBandwidth::SelectCode(int32_t code) {
    GuardedVoid(ClassName(), "SelectCode", {code}, [&] {
        if (!Combo) return;
        // A bandwidth the connected instrument does not offer (kept from another one) gives way to its
        // default.
        if (FDevice && FDevice->IsConnected() && FDevice->IsBandwidthAllowed(code) == 0)
            code = PlanCmbo(FKind, Context()).DefaultCode;
        const QString wanted = platform::FromWin1252(CmboCodeTable(FKind).CvtToText(code));
        // Takes the first entry whose reduced text equals the wanted one, ignoring case. If the
        // code has no text or no entry matches, found stays -1 and the selection is cleared.
        int found = -1;
        for (int i = 0; i < Combo->count() && found < 0 && !wanted.isEmpty(); ++i)
            if (platform::FromWin1252(BandwidthCodeText(Win(Combo->itemText(i))))
                    .compare(wanted, Qt::CaseInsensitive) == 0)
                found = i;
        Combo->setCurrentIndex(found);
    });
}

} // namespace lu::instruments
