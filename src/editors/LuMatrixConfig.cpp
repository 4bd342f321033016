/*
 * Loads an electrode matrix from an XML file and carries its selection between the matrix cells, a
 * display grid and 32 integers of a parameter list. LoadConfig checks the file, replaces Matrix
 * and fills it from the entries. On the way to the parameters, electrodes are rearranged by pad
 * number in a 32 x 32 scratch matrix, and each scratch row becomes the bits of one integer; the
 * way back reverses this and changes only the selection. The display grid is matched by column and
 * row instead, not by pad number.
 */
#include "editors/LuMatrixConfig.h"

#include <QDomDocument>
#include <QXmlStreamReader>
#include <algorithm>

#include "editors/DataGrid.h"
#include "fileio/XmlText.h"
#include "foundation/LuException.h"
#include "platform/Win1252.h"
#include "catalogue/FileParameters.h"

namespace lu::editors {

using foundation::EResult;
using foundation::Guarded;
using foundation::GuardedVoid;

namespace {

constexpr const char* kMatrixClass = "TElectrodesMatrix";
constexpr const char* kConfigClass = "TMatrixConfig";
constexpr const char* kBadMatrice = "Not Enable to read matrix configuration file : Bad format !";
constexpr const char* kBadEntry = "Enable to read matrix configuration file : Bad format !";

// Surrounding blanks are accepted, so " 12 " gives 12, but an empty value or "0x10" throws with
// the attribute and element named.
int32_t IntAttribute(const QDomElement& e, const char* name) {
    bool ok = false;
    const int value = e.attribute(QString::fromLatin1(name)).trimmed().toInt(&ok, 10);
    if (!ok)
        throw EResult::CreateText(std::string("attribute ") + name + " of " + e.tagName().toStdString() +
                                  " is not an integer");
    return value;
}

// Tests presence alone: an attribute with an empty value passes here and fails later in
// IntAttribute if a number is needed.
bool HasAll(const QDomElement& e, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (!e.hasAttribute(QString::fromLatin1(n))) return false;
    return true;
}

// The root element's name and two of its attributes decide, compared exactly, including case.
// LoadConfig takes false as a file of another kind, not as an error.
bool IsMatrixConfigFile(const QDomDocument& doc) {
    return Guarded(kConfigClass, "isMatrixConfigFile", {}, false, [&] {
        const QDomElement root = doc.documentElement();
        if (root.isNull() || root.tagName() != QLatin1String("fileinfo")) return false;
        if (!root.hasAttribute("company") || !root.hasAttribute("type")) return false;
        return root.attribute("company") == QLatin1String("varnolith") &&
               root.attribute("type") == QLatin1String("matrixconfigfile");
    });
}

// The files we write nest three levels (fileinfo, matrice, the electrodes); a generous margin above
// that is refused before any tree is built, since building and freeing a tree recurses per level.
constexpr int kMaxMatrixNesting = 16;
// An electrode's element holds five attributes and the others fewer: sixteen is a generous margin. The
// largest matrix (kMaxMatrixCells electrodes of some 100 bytes each) is far below a mebibyte.
constexpr int kMaxMatrixAttributes = 16;
constexpr int64_t kMaxMatrixFileBytes = 1024 * 1024;

// The deepest element nesting of an XML text, read as a stream (no tree); stops counting once past the
// limit. Malformed text is left to the tree builder to report.
int NestingDepth(const QByteArray& bytes) {
    QXmlStreamReader reader(bytes);
    int depth = 0, deepest = 0;
    // A syntax error also makes atEnd true, so malformed text ends the loop. The result is at most
    // one above the limit, which is enough for the caller's comparison.
    while (!reader.atEnd() && deepest <= kMaxMatrixNesting) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            deepest = std::max(deepest, ++depth);
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return deepest;
}

// Parameter "Electrode" of the multiplexer list: its registered slot, the first one otherwise.
int32_t ElectrodeIndex(const catalogue::TFileParameters& params) {
    for (int32_t i = 0; i < params.count(); ++i)
        if (params.GetTitle(i) == "Electrode") return i;
    return 0;
}

} // namespace

// TElectrodesMatrix --------------------------------------------------------------------------------------

TElectrodesMatrix::TElectrodesMatrix(int32_t columns, int32_t rows) {
    // A matrix with a count of 0 or less stays 0 x 0, and At answers nullptr for any position in
    // it.
    if (columns <= 0 || rows <= 0) return;
    FCols = columns;
    FRows = rows;
    Cells.assign(static_cast<size_t>(columns), std::vector<TElectrode>(static_cast<size_t>(rows)));
    for (int32_t c = 0; c < columns; ++c)
        for (int32_t r = 0; r < rows; ++r) {
            // The position is set for all cells, including those that no entry of the file will
            // define.
            TElectrode& e = Cells[static_cast<size_t>(c)][static_cast<size_t>(r)];
            e.ColIndex = c;
            e.RowIndex = r;
        }
}

TElectrode* TElectrodesMatrix::At(int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= FCols || row >= FRows) return nullptr;
    return &Cells[static_cast<size_t>(column)][static_cast<size_t>(row)];
}

const TElectrode* TElectrodesMatrix::At(int32_t column, int32_t row) const {
    return const_cast<TElectrodesMatrix*>(this)->At(column, row);
}

void TElectrodesMatrix::InitElectrodesMatrix(const std::vector<TElectrodeEntry>& entries,
                                             const std::string& stopReason) {
    GuardedVoid(kMatrixClass, "InitElectrodesMatrix", {static_cast<int>(entries.size())}, [&] {
        // Entries are stored one at a time, so a position outside the matrix throws with the
        // earlier ones already in place. When two entries name the same cell, the later one wins.
        for (const auto& entry : entries) {
            TElectrode* e = At(entry.Col, entry.Row);
            if (!e) throw EResult::CreateText(kBadEntry);
            e->RowIndex = entry.Row;
            e->ColIndex = entry.Col;
            e->WellId = entry.IdWell;
            e->NumPad = entry.NumPad;
            e->NumElec = entry.NumElec;
            e->Defined = 1;
        }
        // Thrown after the loop on purpose: the entries read before the faulty one are kept and
        // the caller still learns why reading stopped.
        if (!stopReason.empty()) throw EResult::CreateText(stopReason);
    });
}

// The scan does not stop at the first match, so of two electrodes with the same pad the last by
// column, then row, is returned: (2, 0) wins over (0, 3). The pointer leads into Cells and is lost
// when the matrix is replaced.
TElectrode* TElectrodesMatrix::FindByNumPad(int32_t pad) {
    TElectrode* found = nullptr;
    for (auto& column : Cells)
        for (auto& e : column)
            if (e.NumPad == pad) found = &e;
    return found;
}

// Counts cells whose Selected is exactly 1, whether or not they are defined.
int32_t TElectrodesMatrix::GetNbElecSelected() const {
    return Guarded(kMatrixClass, "GetNbElecSelected", {}, 0, [&] {
        int32_t n = 0;
        for (const auto& column : Cells)
            for (const auto& e : column)
                if (e.Selected == 1) ++n;
        return n;
    });
}

// Column c becomes bit c, so columns 0 and 3 selected give 1 + 8 = 9. Column 31 lands in the sign
// bit and makes the result negative. A row outside the matrix gives 0.
int32_t TElectrodesMatrix::ConvertRowMatInt32(int32_t row) const {
    return Guarded(kMatrixClass, "ConvertRowMatInt32", {row}, 0, [&] {
        uint32_t bits = 0;
        // Columns from 32 on have no bit, and shifting a 32-bit value that far is undefined.
        for (int32_t c = 0; c < FCols && c < 32; ++c) {
            const TElectrode* e = At(c, row);
            if (e && e->Selected == 1) bits |= (1u << c);
        }
        return static_cast<int32_t>(bits);
    });
}

// Reverses ConvertRowMatInt32. Zero bits are written too, so 9 selects columns 0 and 3 and clears
// the others among the first 32; a row outside the matrix is ignored.
void TElectrodesMatrix::ConvertInt32RowMat(int32_t value, int32_t row) {
    GuardedVoid(kMatrixClass, "ConvertInt32RowMat", {value, row}, [&] {
        const auto bits = static_cast<uint32_t>(value);
        for (int32_t c = 0; c < FCols && c < 32; ++c)
            if (TElectrode* e = At(c, row)) e->Selected = (bits >> c) & 1u;
    });
}

void TElectrodesMatrix::ConvertElecMatrixToGrid(TDataGrid& grid) const {
    GuardedVoid(kMatrixClass, "ConvertElecMatrixToGrid", {}, [&] {
        // The sizes need not match here: positions the grid lacks are skipped, and extra grid
        // cells keep their content.
        for (int32_t c = 0; c < FCols; ++c)
            for (int32_t r = 0; r < FRows; ++r)
                if (TDataRect* cell = grid.Cell(c, r)) {
                    const TElectrode& e = *At(c, r);
                    cell->Selected = e.Selected;
                    cell->Defined = e.Defined;
                    cell->Number = e.NumPad;
                }
    });
}

void TElectrodesMatrix::UpdateElecMatrixFromGrid(const TDataGrid& grid) {
    GuardedVoid(kMatrixClass, "UpdateElecMatrixFromGrid", {}, [&] {
        // The loop below dereferences both lookups without a test, so the sizes must be equal; a
        // grid of another size changes nothing.
        if (grid.NbCols() != FCols || grid.NbRows() != FRows) return;
        for (int32_t c = 0; c < FCols; ++c)
            for (int32_t r = 0; r < FRows; ++r)
                At(c, r)->Selected = grid.Cell(c, r)->Selected;
    });
}

// Pad p goes to column (p - 1) % 32 and row (p - 1) / 32: pad 35 is found at r = 1, c = 2. Pads
// outside 1..1024 are not visited, and scratch cells without a matching pad stay as they were, so
// the caller passes a fresh scratch.
void SortToNumPad(TElectrodesMatrix& config, TElectrodesMatrix& scratch) {
    GuardedVoid(std::string(), "SortToNumPad", {}, [&] {
        for (int32_t r = 0; r < 32; ++r)
            for (int32_t c = 0; c < 32; ++c)
                if (const TElectrode* e = config.FindByNumPad(32 * r + c + 1))
                    if (TElectrode* s = scratch.At(c, r)) s->Assign(*e);
    });
}

// Uses the same pad arithmetic as SortToNumPad but copies the selection alone, leaving positions,
// wells and numbers as loaded. Electrodes with a pad outside 1..1024 keep their selection.
void SortFromNumPad(TElectrodesMatrix& config, const TElectrodesMatrix& scratch) {
    GuardedVoid(std::string(), "SortFromNumPad", {}, [&] {
        for (int32_t r = 0; r < 32; ++r)
            for (int32_t c = 0; c < 32; ++c)
                if (TElectrode* e = config.FindByNumPad(32 * r + c + 1))
                    if (const TElectrode* s = scratch.At(c, r)) e->Selected = s->Selected;
    });
}

// TMatrixConfig ------------------------------------------------------------------------------------------

TMatrixConfig::TMatrixConfig(const std::string& fileName)
    : Matrix(std::make_unique<TElectrodesMatrix>(0, 0)) {
    // Matrix already exists as 0 x 0 at this point, because LoadConfig can return without creating
    // one.
    GuardedVoid(kConfigClass, "Create", {platform::ReadableName(fileName)}, [&] { LoadConfig(fileName); });
}

void TMatrixConfig::LoadConfig(const std::string& fileName) {
    GuardedVoid(kConfigClass, "LoadConfig", {platform::ReadableName(fileName)}, [&] {
        // An empty name is a request to reset to an empty configuration, not a failure.
        if (fileName.empty()) {
            ConfigName.clear();
            NbCols = NbRows = NbElec = NbWell = 0;
            Matrix = std::make_unique<TElectrodesMatrix>(0, 0);
            return;
        }
        FileName = fileName;
        std::string reason;
        const std::optional<std::string> text =
            fileio::ReadXmlFileForParser(fileName, kMaxMatrixFileBytes, kMaxMatrixAttributes, reason);
        if (!text) throw EResult::CreateText("matrix configuration file refused: " + reason);
        const QByteArray bytes = QByteArray::fromStdString(*text);
        if (NestingDepth(bytes) > kMaxMatrixNesting)
            throw EResult::CreateText("matrix configuration file nested deeper than " +
                                      std::to_string(kMaxMatrixNesting) + " levels: not read");
        QDomDocument doc;
        QString error;
        int line = 0;
        if (!doc.setContent(bytes, &error, &line))
            throw EResult::CreateText("malformed XML (line " + std::to_string(line) + ")");
        // A well-formed file of another kind ends the load quietly, with the previous matrix, name
        // and counts still in place.
        if (!IsMatrixConfigFile(doc)) return;
        const QDomElement matrice = doc.documentElement().firstChildElement("matrice");
        if (matrice.isNull() || !HasAll(matrice, {"configname", "colonne", "ligne", "nbelec", "nbwell"}))
            throw EResult::CreateText(kBadMatrice);
        // All four numbers are read and the sizes checked before any count or the matrix changes,
        // so a bad value leaves those as they were. The cell product is taken in 64 bits since
        // 70000 x 70000 does not fit in 32.
        const int32_t cols = IntAttribute(matrice, "colonne");
        const int32_t rows = IntAttribute(matrice, "ligne");
        const int32_t nbElec = IntAttribute(matrice, "nbelec");
        const int32_t nbWell = IntAttribute(matrice, "nbwell");
        // The sizes drive the allocation: refuse what no pad numbering could address.
        if (cols < 0 || rows < 0 || static_cast<int64_t>(cols) * rows > kMaxMatrixCells)
            throw EResult::CreateText(kBadMatrice);
        ConfigName = platform::Utf8ToWin1252(matrice.attribute("configname").toStdString());
        NbCols = cols;
        NbRows = rows;
        NbElec = nbElec;
        NbWell = nbWell;
        Matrix = std::make_unique<TElectrodesMatrix>(cols, rows);

        // An entry that lacks an attribute or holds one that is not a number stops the reading there;
        // the entries before it are kept.
        std::vector<TElectrodeEntry> entries;
        std::string stopReason;
        // Child elements are taken whatever their tag name; text and comments between them are
        // passed over.
        for (QDomElement e = matrice.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (!HasAll(e, {"Row", "Col", "numelec", "numpad", "idwell"})) {
                stopReason = kBadEntry;
                break;
            }
            // Catching here, instead of letting the error leave LoadConfig, is what allows the
            // earlier entries to reach the matrix. The entry is appended after its last attribute
            // is read, so a half-read one is not kept.
            try {
                TElectrodeEntry entry;
                entry.Row = IntAttribute(e, "Row");
                entry.Col = IntAttribute(e, "Col");
                entry.NumElec = IntAttribute(e, "numelec");
                entry.NumPad = IntAttribute(e, "numpad");
                entry.IdWell = IntAttribute(e, "idwell");
                entries.push_back(entry);
            } catch (const EResult& error) {
                stopReason = error.ResultText;
                break;
            }
        }
        // This can throw after the new matrix and counts are in place; the object then holds the
        // new configuration with the entries stored so far.
        Matrix->InitElectrodesMatrix(entries, stopReason);
    });
}

void TMatrixConfig::UpdateToParams(catalogue::TFileParameters& params) {
    GuardedVoid(kConfigClass, "UpdateToParams", {}, [&] {
        // The scratch has 32 x 32 = 1024 cells, one for each bit of the 32 integers.
        TElectrodesMatrix scratch(32, 32);
        SortToNumPad(*Matrix, scratch);
        const int32_t index = ElectrodeIndex(params);
        // Step k receives scratch row k, so pad 35 alone gives the value 4 at step 1. Steps
        // without a selection are written as 0, which clears what they held before.
        for (int32_t k = 0; k < 32; ++k)
            params.SetValue(index, k, catalogue::TVariant(scratch.ConvertRowMatInt32(k)));
    });
}

void TMatrixConfig::UpdateFromParams(const catalogue::TFileParameters& params) {
    GuardedVoid(kConfigClass, "UpdateFromParams", {}, [&] {
        TElectrodesMatrix scratch(32, 32);
        const int32_t index = ElectrodeIndex(params);
        for (int32_t k = 0; k < 32; ++k) {
            // Keeping the low 32 bits makes signed and unsigned storage equivalent: -2147483648
            // and 2147483648 both select column 31.
            const auto raw = static_cast<uint32_t>(catalogue::VarToInt64(params.GetValue(index, k)));
            scratch.ConvertInt32RowMat(static_cast<int32_t>(raw), k);
        }
        // The selection reaches the matrix after all 32 steps are decoded, so a value that fails
        // to convert leaves it untouched.
        SortFromNumPad(*Matrix, scratch);
    });
}

} // namespace lu::editors
