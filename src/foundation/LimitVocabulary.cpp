/*
 * Links combo box items to one-byte codes by their text, through a code converter, and never by
 * their position in the list. The fill functions load fixed item texts. The getters hand the
 * selected text to a converter, and the setters ask the converter for a code's text and look for
 * an identical item. A text filled here therefore has to be spelled exactly as its converter
 * spells it. A box must be filled before a code is set, because setting a code on an empty box
 * does nothing.
 */
#include "foundation/LimitVocabulary.h"

#include "foundation/CodeConverters.h"
#include "foundation/LuUnits.h"

#include <initializer_list>

namespace lu::foundation {

namespace {

// Clearing first makes a second fill replace the items instead of doubling them.
void Fill(IComboItems* box, std::initializer_list<const char*> items) {
    if (!box) return;
    box->Clear();
    for (const char* item : items)
        box->Add(item);
}

uint8_t ReadCode(const IComboItems* box, const TCodeConverter& converter) {
    if (!box) return 0;
    const int index = box->ItemIndex();
    // The index is checked at both ends, so Item is not called for a missing selection or a stale
    // index.
    if (index < 0 || index >= box->Count()) return 0;
    return static_cast<uint8_t>(converter.CvtToCode(box->Item(index)));
}

// Selects the code's item; false when the box does not offer it (the box then has no selection).
bool SelectCode(IComboItems* box, const TCodeConverter& converter, uint8_t code) {
    const std::string text = converter.CvtToText(code);
    for (int i = 0; i < box->Count(); ++i) {
        if (box->Item(i) == text) {
            box->SetItemIndex(i);
            return true;
        }
    }
    box->SetItemIndex(-1);
    return false;
}

// Drops SelectCode's result: a code without an item shows as an empty selection, which reads back
// as 0.
void SetCode(IComboItems* box, const TCodeConverter& converter, uint8_t code) {
    if (!box || box->Count() == 0) return;
    SelectCode(box, converter, code);
}

} // namespace

void FillVersusECombo(IComboItems* box) {
    Fill(box, {"Eref", "Eoc", "Einit"});
}
void FillVersusICombo(IComboItems* box) {
    Fill(box, {"None", "Iinit"});
}
void FillTestVarComboE(IComboItems* box) {
    Fill(box, {"E", "IN 1", "IN 2", "Q"});
}
void FillTestVarComboI(IComboItems* box) {
    Fill(box, {"I", "IN 1", "IN 2", "Q"});
}
void FillTestSignCombo(IComboItems* box) {
    Fill(box, {"<", ">"});
}
void FillTestLogicCombo(IComboItems* box) {
    Fill(box, {"OR", "AND"});
}
void FillTestExitCombo(IComboItems* box) {
    Fill(box, {"Next Sequence", "Next Technique", "Stop Experiment"});
}

uint8_t GetVersusECode(const IComboItems* box) {
    return ReadCode(box, VersusECodes());
}
uint8_t GetVersusICode(const IComboItems* box) {
    return ReadCode(box, VersusICodes());
}
uint8_t GetTestVarCode(const IComboItems* box) {
    return ReadCode(box, TestVarCodes());
}
uint8_t GetTestSignCode(const IComboItems* box) {
    return ReadCode(box, TestSignCodes());
}
uint8_t GetTestLogicCode(const IComboItems* box) {
    return ReadCode(box, TestLogicCodes());
}
uint8_t GetTestExitCode(const IComboItems* box) {
    return ReadCode(box, TestExitCodes());
}

void SetVersusECode(IComboItems* box, uint8_t code) {
    SetCode(box, VersusECodes(), code);
}
void SetVersusICode(IComboItems* box, uint8_t code) {
    SetCode(box, VersusICodes(), code);
}
void SetTestSignCode(IComboItems* box, uint8_t code) {
    SetCode(box, TestSignCodes(), code);
}
void SetTestLogicCode(IComboItems* box, uint8_t code) {
    SetCode(box, TestLogicCodes(), code);
}
void SetTestExitCode(IComboItems* box, uint8_t code) {
    SetCode(box, TestExitCodes(), code);
}

void SetTestVarCode(IComboItems* box, uint8_t code) {
    // The count check also ensures that item 0 exists for the fallback below.
    if (!box || box->Count() == 0) return;
    // A limit-quantity box offers either E or I: the other one falls back to the box's own first item.
    if (!SelectCode(box, TestVarCodes(), code)) box->SetItemIndex(0);
}

std::string TestVarUnitText(const IComboItems* box) {
    switch (GetTestVarCode(box)) {
    case testvar::E:
    case testvar::AnalogIn1:
    case testvar::AnalogIn2:
        return "V";
    case testvar::I:
        return "A";
    case testvar::Q:
        return "C";
    default:
        return "?";
    }
}

} // namespace lu::foundation
