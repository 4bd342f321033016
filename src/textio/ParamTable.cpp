/*
 * Turns a stored parameter block into a table of titles and value texts, written as padded lines
 * or, for the printer, drawn cell by cell at computed x positions. DisplayParameter first decides
 * whether a change form is possible, then has RowChanged compare the stored values of both blocks,
 * and last takes its texts from GetParamCellText. Rows are therefore judged by stored value but
 * cells by text. Output goes through the caller's TSettingsOutput, whose X and Y the printer path
 * adjusts around each write.
 */
#include "textio/ParamTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datafiles/DataFilesReport.h"
#include "datafiles/StoredParamBlocks.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/TechniqueTables.h"
#include "foundation/LuFormat.h"
#include "textio/SettingsDescription.h"

namespace lu::textio {
namespace {

using namespace lu::catalogue;
using datafiles::TParamBlock;
using datafiles::TSettingsOutput;

// Pads with blanks on the right; a text already at or past the width comes back uncut, so callers
// that need a gap must add it themselves.
std::string PadTo(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Joins the first `width` bytes (at most 8), lowest first, whatever the byte order of the machine:
// 0x34, 0x12 with width 2 gives 0x1234.
uint64_t Bits(const uint8_t* b, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(b[i]) << (8 * i);
    return v;
}

// Invalid means the stored type has no known width here; RowChanged turns it into a warning and a
// shown row.
enum class ECompare { Equal, Differ, Invalid };

// Two stored values of one parameter by its stored type; undefined floats (every bit set) are equal to
// each other and differ from any defined value.
ECompare CompareValues(const TTechniqueTables& tables, int code, int p, int s, const TParamBlock& a,
                       const TParamBlock& b) {
    // The type sets both how many bytes count and whether they are compared as bits or as
    // floating-point numbers.
    const int type = tables.PARAM_TYPE_FILE[code][p];
    int width = 0;
    bool isFloat = false;
    switch (type) {
    case ptype::Byte:
    case ptype::Selection:
    case ptype::ModeByte:
    case ptype::CheckBox:
        width = 1;
        break;
    case ptype::Word:
    case ptype::SmallInt:
        width = 2;
        break;
    case ptype::Integer:
    case ptype::Cardinal:
        width = 4;
        break;
    case ptype::Double:
    case ptype::DoubleHMS:
    case ptype::DoubleHM:
    case ptype::DoubleMS:
        width = 8;
        isFloat = true;
        break;
    case ptype::Single:
    case ptype::ControlSingle:
    case ptype::FixedSingle:
    case ptype::SingleHM:
    case ptype::SingleMS:
    case ptype::SingleHMS:
    case ptype::SingleDate:
    case ptype::SingleTime:
        width = 4;
        isFloat = true;
        break;
    default:
        return ECompare::Invalid;
    }
    // Eight bytes hold the widest type handled above.
    uint8_t va[8] = {}, vb[8] = {};
    // A value that cannot be read counts as a difference, so its row is shown rather than silently
    // dropped.
    if (!datafiles::GetParam(tables, code, p, s, va, a) || !datafiles::GetParam(tables, code, p, s, vb, b))
        return ECompare::Differ;
    const uint64_t x = Bits(va, width), y = Bits(vb, width);
    if (!isFloat) return x == y ? ECompare::Equal : ECompare::Differ;
    // All bits set is a NaN, which is unequal even to itself; without this test on the bits, two
    // undefined values would count as a change.
    const uint64_t undefined = width == 8 ? ~uint64_t{0} : 0xFFFFFFFFull;
    const bool ux = x == undefined, uy = y == undefined;
    if (ux || uy) return ux && uy ? ECompare::Equal : ECompare::Differ;
    double dx = 0, dy = 0;
    if (width == 8) {
        std::memcpy(&dx, va, 8);
        std::memcpy(&dy, vb, 8);
    } else {
        float fx = 0, fy = 0;
        std::memcpy(&fx, va, 4);
        std::memcpy(&fy, vb, 4);
        dx = fx;
        dy = fy;
    }
    // Comparing as numbers makes 0 and -0 equal although their bits differ. A NaN with any other
    // bit pattern differs even from an identical one, so its row counts as changed.
    return dx == dy ? ECompare::Equal : ECompare::Differ;
}

// One differing sequence is enough to mark the whole row. The sweep count of `block` is used for
// both blocks, so the caller must have checked that their shapes agree.
bool RowChanged(const TTechniqueTables& tables, int code, int p, const TParamBlock& block,
                const TParamBlock& previous) {
    for (int s = 0; s < block.NbSweep; ++s) {
        const ECompare c = CompareValues(tables, code, p, s, block, previous);
        if (c == ECompare::Invalid) {
            datafiles::DataWarning(
                foundation::FormatPrintf("DisplayParameter() : PARAM_TYPE_FILE[%d,%d] = %d invalid type !",
                                         code, p, tables.PARAM_TYPE_FILE[code][p]));
            return true;
        }
        if (c == ECompare::Differ) return true;
    }
    return false;
}

// Null when the output has no form or one of another kind; the printer path then measures texts by
// character count.
ISettingsDocument* Document(TSettingsOutput& out) {
    return dynamic_cast<ISettingsDocument*>(out.Form);
}

// Draws a text at x on the current line; the line advances only when asked.
bool DrawAt(TSettingsOutput& out, int x, const std::string& text, bool advance) {
    // X is only borrowed for this write and is put back even when it fails.
    const int keepX = out.X;
    out.X = x;
    const bool ok = datafiles::WriteSettingsLine(out, text);
    out.X = keepX;
    // Takes back the line step of the write, so that the next cell lands beside this one.
    if (ok && !advance) out.Y -= out.LineHeight;
    return ok;
}

} // namespace

bool GetParamCellText(const TTechniqueTables& tables, int expCode, int p, int sequence, int modelCode,
                      bool changesOnly, const TParamBlock& block, const TParamBlock* previous,
                      std::string& text) {
    const auto mode = static_cast<uint8_t>(modelCode);
    if (!datafiles::GetParamStr(tables, expCode, p, sequence, text, block, mode)) return false;
    if (changesOnly && previous) {
        // The texts are compared, not the stored values: a change too small to alter the text
        // leaves a blank cell in a row that is still shown. If the earlier text cannot be had, the
        // new one stays.
        std::string before;
        if (datafiles::GetParamStr(tables, expCode, p, sequence, before, *previous, mode) && before == text)
            text.clear();
    }
    return true;
}

bool DisplayParameter(const TTechniqueTables& tables, TSettingsOutput& out, int modelCode, int expCode,
                      const TParamBlock& block, const TParamBlock* previous, bool changesOnly) {
    if (block.BufSize <= 0 || block.NbSweep == 0 || block.pBuf.empty()) return false;
    if (expCode < 1 || expCode > kMaxExpCode) return false;
    // The cap keeps p inside the per-technique tables even if the block claims more parameters.
    const int rows = std::min<int>(block.NbParam, NB_PARAM_MAX);
    const int sweeps = block.NbSweep;
    // Blocks of different shape cannot be compared position by position; the full table is written
    // instead.
    const bool changeForm = changesOnly && previous && previous->NbSweep == block.NbSweep &&
                            previous->NbParam == block.NbParam && previous->BufSize == block.BufSize;
    std::vector<bool> shown(static_cast<size_t>(rows), true);
    if (changeForm) {
        bool any = false;
        for (int p = 0; p < rows; ++p) {
            shown[static_cast<size_t>(p)] = RowChanged(tables, expCode, p, block, *previous);
            any = any || shown[static_cast<size_t>(p)];
        }
        // Returns before the header, so an unchanged block leaves no output at all.
        if (!any) return true;
    }
    // From here on the earlier block is passed along only when its shape matches.
    const TParamBlock* old = changeForm ? previous : nullptr;

    if (out.Target != datafiles::stPrinter) {
        // A single sequence needs no header. With three, "Ns" is followed by 0, 1 and 2 at
        // characters 20, 40 and 60.
        if (sweeps > 1) {
            std::string line = PadTo("Ns", kParamColumnWidth);
            for (int k = 0; k < sweeps; ++k)
                line += PadTo(std::to_string(k), kParamColumnWidth);
            if (!datafiles::WriteSettingsLine(out, line)) return false;
        }
        for (int p = 0; p < rows; ++p) {
            if (!shown[static_cast<size_t>(p)]) continue;
            std::string line = PadTo(tables.PARAM_TITLE[expCode][p], kParamColumnWidth);
            for (int k = 0; k < sweeps; ++k) {
                std::string cell;
                if (!GetParamCellText(tables, expCode, p, k, modelCode, changeForm, block, old, cell)) {
                    // The row is still shown with the cells that could be had.
                    datafiles::WriteSettingsLine(out, line);
                    return false;
                }
                // A value as wide as its column or wider keeps one blank before the next: glued to it,
                // the two would read back as one.
                line += cell.size() >= kParamColumnWidth ? cell + ' ' : PadTo(cell, kParamColumnWidth);
            }
            if (!datafiles::WriteSettingsLine(out, line)) return false;
        }
        return true;
    }

    // Printer: columns as wide as the widest text plus five blanks.
    ISettingsDocument* doc = Document(out);
    auto width = [&](const std::string& text) {
        return doc ? doc->TextWidth(text + "     ") : static_cast<int>(text.size() + 5);
    };
    // The texts are gathered before anything is drawn, because the common column width depends on
    // them; a cell that fails here leaves the page untouched.
    std::vector<std::vector<std::string>> cells(static_cast<size_t>(rows));
    int column = width("Ns");
    for (int p = 0; p < rows; ++p) {
        if (!shown[static_cast<size_t>(p)]) continue;
        column = std::max(column, width(tables.PARAM_TITLE[expCode][p]));
        for (int k = 0; k < sweeps; ++k) {
            std::string cell;
            if (!GetParamCellText(tables, expCode, p, k, modelCode, changeForm, block, old, cell))
                return false;
            column = std::max(column, width(cell));
            cells[static_cast<size_t>(p)].push_back(cell);
        }
    }
    const int x = out.X;
    if (sweeps > 1) {
        if (!DrawAt(out, x, "Ns", false)) return false;
        // Number k stands k + 1 columns right of x, since the titles take the first column; with x
        // = 100 and a column of 60, sequence 1 is at 220. Only the last number ends the line.
        for (int k = 0; k < sweeps; ++k)
            if (!DrawAt(out, x + (k + 1) * column, std::to_string(k), k == sweeps - 1)) return false;
    }
    for (int p = 0; p < rows; ++p) {
        const auto& row = cells[static_cast<size_t>(p)];
        if (!DrawAt(out, x, tables.PARAM_TITLE[expCode][p], row.empty())) return false;
        // Uses the same offsets as the header numbers, so each value stands under its sequence.
        for (size_t k = 0; k < row.size(); ++k)
            if (!DrawAt(out, x + static_cast<int>(k + 1) * column, row[k], k + 1 == row.size())) return false;
    }
    return true;
}

} // namespace lu::textio
