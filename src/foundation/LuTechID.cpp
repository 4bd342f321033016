/*
 * Holds the fixed list of techniques and answers lookups between technique ids, exp codes, names
 * and kernel files. InitialiseTechIDTable feeds the constant rows one by one through Add into the
 * single table owned by TechIDTable, and until it has run the lookups find nothing. The public
 * methods scan the rows from the start through FindTechID, FindExpCode or a loop of their own, and
 * run inside Guarded, which takes the operation's name, its arguments and the result to fall back
 * on. Rebuilding replaces the rows, so it must not overlap with readers.
 */
#include "foundation/LuTechID.h"
#include "foundation/LuFormat.h"

#include "foundation/LuException.h"
#include "foundation/LuMessages.h"
#include "foundation/LuFolders.h"
#include "platform/Win1252.h"

namespace lu::foundation {
namespace {

// Class name handed to Guarded with each method's name, so a logged failure can be traced to its
// operation.
constexpr const char* kLuTechIDClass = "TTechIDConverter";

// Constant form of a table row. It uses plain character pointers so that the list can be
// constexpr; Add turns them into the strings of TTechIDEntry. The rows are filled by position, so
// a field moved here must be moved in every row as well.
struct TRow {
    // Slave ids do not appear as technique ids of their own: 115 names 116 as its slave, and no
    // row has 116 in the first column.
    int32_t TechID, SlaveTechID, ExpCode;
    const char* ShortName;
    const char* FileName;
    const char* SlaveFileName;
    int32_t ImageIndex;
    const char* Category;
    // Empty in many rows, so a caller that displays it needs something to show in its place.
    const char* LongName;
    const char* Variant;
};

// {tech id, slave id, exp code, short name, kernel file, slave kernel file, image, category, long
// name, variant}, in table order.
// clang-format off
constexpr TRow kRows[] = {
{0, 0, 0, "<none>", "", "", 1, "", "", "Standard"},
    {100, 0, 55, "OCV", "ocv.vqc", "", 1, "Voltamperometric Techniques", "OCV - Open Circuit Voltage", "Standard"},
    {500, 0, 129, "OCV Fast", "ocvr.vqc", "", 1, "Voltamperometric Techniques", "OCV - Open Circuit Voltage", "Fast"},
    {103, 0, 57, "CV", "cv.vqc", "", 5, "Voltamperometric Techniques", "CV - Cyclic Voltammetry", "Standard"},
    {168, 0, 124, "CV Linear", "cva.vqc", "", 5, "Voltamperometric Techniques", "CV - Cyclic Voltammetry", "Linear"},
    {172, 0, 133, "CV Linear", "cvau.vqc", "", 5, "Voltamperometric Techniques", "CV - Cyclic Voltammetry", "Linear"},
    {101, 0, 54, "CA", "ca.vqc", "", 14, "Voltamperometric Techniques", "CA - ChronoAmperometry", "Standard"},
    {157, 0, 98, "CA Adv", "calimit.vqc", "", 14, "Voltamperometric Techniques", "CA - ChronoAmperometry", "Advanced"},
    {501, 0, 130, "CA Fast", "car.vqc", "", 14, "Voltamperometric Techniques", "CA - ChronoAmperometry", "Fast"},
    {102, 0, 56, "CP", "cp.vqc", "", 14, "Voltamperometric Techniques", "CP - ChronoPotentiometry", "Standard"},
    {155, 0, 96, "CP Adv", "cplimit.vqc", "", 14, "Voltamperometric Techniques", "CP - ChronoPotentiometry", "Advanced"},
    {502, 0, 131, "CP Fast", "cpr.vqc", "", 14, "Voltamperometric Techniques", "CP - ChronoPotentiometry", "Fast"},
    {124, 0, 58, "PDYN", "vscan.vqc", "", 1, "Voltamperometric Techniques", "PDYN - Potentiodynamic", "Standard"},
    {158, 0, 99, "PDYN Adv", "vscanlimit.vqc", "", 1, "Voltamperometric Techniques", "PDYN - Potentiodynamic", "Advanced"},
    {125, 0, 59, "GDYN", "iscan.vqc", "", 1, "Voltamperometric Techniques", "GDYN - Galvanodynamic", "Standard"},
    {156, 0, 97, "GDYN Adv", "iscanlimit.vqc", "", 1, "Voltamperometric Techniques", "GDYN - Galvanodynamic", "Advanced"},
    {159, 0, 106, "LASV", "lasv.vqc", "", 30, "Voltamperometric Techniques", "", "Standard"},
    {167, 0, 123, "MOD", "mp.vqc", "", 14, "Voltamperometric Techniques", "", "Standard"},
    {104, 0, 60, "PEIS", "peis.vqc", "", 6, "Impedance Spectroscopy", "", "Standard"},
    {107, 0, 61, "GEIS", "geis.vqc", "", 6, "Impedance Spectroscopy", "", "Standard"},
    {113, 0, 62, "SPEIS", "seisp.vqc", "", 6, "Impedance Spectroscopy", "", "Standard"},
    {114, 0, 63, "SGEIS", "seisg.vqc", "", 6, "Impedance Spectroscopy", "", "Standard"},
    {127, 0, 70, "DPV", "dpv.vqc", "", 13, "Pulsed Techniques", "", "Standard"},
    {128, 0, 71, "SWV", "swv.vqc", "", 13, "Pulsed Techniques", "", "Standard"},
    {129, 0, 72, "NPV", "npv.vqc", "", 15, "Pulsed Techniques", "", "Standard"},
    {130, 0, 73, "RNPV", "rnpv.vqc", "", 15, "Pulsed Techniques", "", "Standard"},
    {131, 0, 74, "DNPV", "dnpv.vqc", "", 15, "Pulsed Techniques", "", "Standard"},
    {132, 0, 75, "DPA", "dpa.vqc", "", 16, "Pulsed Techniques", "", "Standard"},
    {115, 116, 66, "STACK PDYN", "stackvscanmaster.vqc", "stackvscanslave.vqc", 1, "Stack Techniques", "", "Standard"},
    {117, 120, 67, "STACK GDYN", "stackiscanmaster.vqc", "stackiscanslave.vqc", 1, "Stack Techniques", "", "Standard"},
    {109, 108, 64, "STACK PEIS", "stackpeismaster.vqc", "stackpeisslave.vqc", 6, "Stack Techniques", "", "Standard"},
    {119, 118, 65, "STACK GEIS", "stackgeismaster.vqc", "stackgeisslave.vqc", 6, "Stack Techniques", "", "Standard"},
    {133, 0, 76, "EVT", "evt.vqc", "", 1, "Corrosion Techniques", "", "Standard"},
    {134, 0, 77, "LP", "lp.vqc", "", 1, "Corrosion Techniques", "", "Standard"},
    {135, 0, 78, "GC", "gc.vqc", "", 1, "Corrosion Techniques", "", "Standard"},
    {136, 0, 79, "CPP", "cpp.vqc", "", 1, "Corrosion Techniques", "", "Standard"},
    {137, 0, 80, "PDP", "pdp.vqc", "", 1, "Corrosion Techniques", "", "Standard"},
    {138, 0, 81, "PSP", "psp.vqc", "", 1, "Corrosion Techniques", "", "Standard"},
    {139, 0, 82, "ZRA", "zra.vqc", "", 1, "Corrosion Techniques", "", "Standard"},
    {169, 0, 125, "CASG", "casg.vqc", "", 1, "Corrosion Techniques", "", "Standard"},
    {170, 0, 126, "CASP", "casp.vqc", "", 1, "Corrosion Techniques", "", "Standard"},
    {171, 0, 128, "VASP", "vasp.vqc", "", 1, "Corrosion Techniques", "", "Standard"},
    {140, 0, 83, "MIR", "IRcmp.vqc", "", 1, "Ohmic Drop Determination Techniques", "", "Standard"},
    {141, 0, 84, "PZIR", "pzir.vqc", "", 6, "Ohmic Drop Determination Techniques", "", "Standard"},
    {142, 0, 85, "GZIR", "gzir.vqc", "", 6, "Ohmic Drop Determination Techniques", "", "Standard"},
    {151, 0, 89, "TO", "TO.vqc", "", 1, "Trigger", "", "Standard"},
    {152, 0, 88, "TI", "TI.vqc", "", 1, "Trigger", "", "Standard"},
    {153, 0, 90, "TOS", "TOS.vqc", "", 1, "Trigger", "", "Standard"},
    {154, 0, 94, "MUX", "mux.vqc", "", 1, "Multiplexer", "", "Standard"},
    {160, 0, 109, "MUX Loop", "muxloop.vqc", "", 9, "Multiplexer", "", "Standard"},
    {161, 162, 120, "CV_CA", "cvcamaster.vqc", "cvcaslave.vqc", 29, "Bipotentiostat", "", "Standard"},
    {163, 164, 121, "CP_CA", "cpcamaster.vqc", "cpcaslave.vqc", 29, "Bipotentiostat", "", "Standard"},
    {165, 166, 122, "CA_CA", "cacamaster.vqc", "cacaslave.vqc", 29, "Bipotentiostat", "", "Standard"},
    {173, 0, 134, "STCC", "scc.vqc", "", 14, "Special Techniques", "", "Standard"},
    {150, 0, 68, "LOOP", "loop.vqc", "", 9, "", "", "Standard"},
};
// clang-format on

} // namespace

TTechIDConverter::TTechIDConverter(const std::string& name) : TableName(CutToCapacity(name)) {}

const TTechIDEntry* TTechIDConverter::FindTechID(int32_t techID) const {
    for (const TTechIDEntry& e : Rows)
        if (e.TechID == techID) return &e;
    return nullptr;
}

// Add does not check exp codes for duplicates, so a second row with the same code would be hidden
// behind the first. The codes in kRows are all different.
const TTechIDEntry* TTechIDConverter::FindExpCode(int32_t expCode) const {
    for (const TTechIDEntry& e : Rows)
        if (e.ExpCode == expCode) return &e;
    return nullptr;
}

void TTechIDConverter::Add(int32_t techID, int32_t slaveTechID, int32_t expCode, const std::string& shortName,
                           const std::string& fileName, const std::string& slaveFileName, int32_t imageIndex,
                           const std::string& category, const std::string& longName,
                           const std::string& variant) {
    GuardedVoid(
        kLuTechIDClass, "Add",
        {techID, slaveTechID, expCode, shortName, fileName, slaveFileName, imageIndex, category, longName,
         variant},
        [&] {
            // Only the technique id is checked, as it is the key of the table; names may repeat,
            // as "CV Linear" does for 168 and 172. The return leaves just the guarded body, with
            // Rows unchanged.
            if (FindTechID(techID) != nullptr) {
                MsgBoxE("Cannot add technique ID #" + std::to_string(techID) + " : doublons not allowed !",
                        "Error");
                return;
            }
            // The values follow the field order of TTechIDEntry. Each text is cut here, so the
            // getters can hand out stored texts without cutting them again.
            Rows.push_back({techID, slaveTechID, expCode, CutToCapacity(shortName), CutToCapacity(fileName),
                            CutToCapacity(slaveFileName), imageIndex, CutToCapacity(category),
                            CutToCapacity(longName), CutToCapacity(variant)});
        });
}

bool TTechIDConverter::GetExpCode(int32_t techID, uint16_t& expCode) const {
    // Set before the guarded body so that the output is 0 on a missing row and on a failure alike.
    expCode = 0;
    return Guarded(kLuTechIDClass, "GetExpCode", {techID}, false, [&] {
        const TTechIDEntry* e = FindTechID(techID);
        if (e == nullptr) return false;
        // The exp codes in kRows run from 0 to 134, so narrowing to 16 bits loses nothing.
        expCode = static_cast<uint16_t>(e->ExpCode);
        return true;
    });
}

bool TTechIDConverter::GetTechID(int16_t expCode, int32_t& techID) const {
    techID = 0;
    return Guarded(kLuTechIDClass, "GetTechID", {static_cast<int>(expCode)}, false, [&] {
        const TTechIDEntry* e = FindExpCode(expCode);
        if (e == nullptr) return false;
        techID = e->TechID;
        return true;
    });
}

// True means that the exp code was found, not that a slave exists: 66 gives 116, while 55 gives
// true with 0. Callers must test the id as well.
bool TTechIDConverter::GetTechIDSlv(int16_t expCode, int32_t& slaveTechID) const {
    slaveTechID = 0;
    return Guarded(kLuTechIDClass, "GetTechIDSlv", {static_cast<int>(expCode)}, false, [&] {
        const TTechIDEntry* e = FindExpCode(expCode);
        if (e == nullptr) return false;
        slaveTechID = e->SlaveTechID;
        return true;
    });
}

std::string TTechIDConverter::GetName(int32_t techID) const {
    return Guarded(kLuTechIDClass, "GetName", {techID}, std::string("<none>"), [&] {
        const TTechIDEntry* e = FindTechID(techID);
        return e == nullptr ? std::string("<none>") : e->ShortName;
    });
}

int32_t TTechIDConverter::GetImageIndex(int32_t techID) const {
    return Guarded(kLuTechIDClass, "GetImageIndex", {techID}, int32_t{1}, [&] {
        const TTechIDEntry* e = FindTechID(techID);
        return e == nullptr ? int32_t{1} : e->ImageIndex;
    });
}

int32_t TTechIDConverter::GetCount() const {
    return Guarded(kLuTechIDClass, "GetCount", {}, int32_t{0},
                   [&] { return static_cast<int32_t>(Rows.size()); });
}

std::string TTechIDConverter::GetVQCFName(int32_t techID, bool withFolder, bool slave) const {
    return Guarded(kLuTechIDClass, "GetVQCFName", {techID, withFolder, slave}, std::string(), [&] {
        const TTechIDEntry* e = FindTechID(techID);
        if (e == nullptr) return std::string();
        // The cut applies to folder and name together, so the length of the folder counts towards
        // the limit. For id 115 without folder, slave true gives "stackvscanslave.vqc" and slave
        // false "stackvscanmaster.vqc".
        return CutToCapacity((withFolder ? GetOEMDir() : std::string()) +
                             (slave ? e->SlaveFileName : e->FileName));
    });
}

bool TTechIDConverter::IsDefined(int32_t techID) const {
    return Guarded(kLuTechIDClass, "IsDefined", {techID}, false,
                   [&] { return techID != 0 && FindTechID(techID) != nullptr; });
}

bool TTechIDConverter::IsDefinedSlv(int32_t slaveTechID) const {
    return Guarded(kLuTechIDClass, "IsDefinedSlv", {slaveTechID}, false, [&] {
        // Rows without a slave store 0, so without this test 0 would match the first of them.
        // IsDefinedSlv(116) is true through the row of 115, while IsDefined(116) is false.
        if (slaveTechID == 0) return false;
        for (const TTechIDEntry& e : Rows)
            if (e.SlaveTechID == slaveTechID) return true;
        return false;
    });
}

bool TTechIDConverter::Get(int32_t row, std::string& shortName, std::string& category, std::string& longName,
                           uint16_t& expCode, int32_t& techID, int32_t& imageIndex,
                           std::string& variant) const {
    shortName.clear();
    category.clear();
    longName.clear();
    expCode = 0;
    imageIndex = -1;
    return Guarded(kLuTechIDClass, "Get", {row}, false, [&] {
        // Tested while row is still signed: a negative value cast to size_t would become a huge
        // index.
        if (row < 0 || row >= static_cast<int32_t>(Rows.size())) return false;
        const TTechIDEntry& e = Rows[static_cast<size_t>(row)];
        shortName = e.ShortName;
        category = e.Category;
        longName = e.LongName;
        expCode = static_cast<uint16_t>(e.ExpCode);
        techID = e.TechID;
        imageIndex = e.ImageIndex;
        variant = e.Variant;
        return true;
    });
}

// Works on the text alone and does not look at the disk. If the body fails, the name comes back
// unchanged.
std::string CvtToXLQ4vqcFile(const std::string& fileName) {
    return Guarded({}, "CvtToXLQ4vqcFile", {platform::ReadableName(fileName)}, fileName, [&] {
        // Only a "." of the file name itself starts an extension, not one of a folder.
        const size_t folderEnd = fileName.find_last_of("/\\");
        const size_t dot = fileName.rfind('.');
        std::string result = fileName;
        // In "C:\ker.nel\loop" the last dot is at 6 and the last separator at 10, so the dot
        // belongs to the folder and "4" goes at the end. In "ocv.vqc" the dot at 3 has no
        // separator after it, so "4" is inserted there. With several dots only the last counts:
        // "a.b.vqc" becomes "a.b4.vqc".
        if (dot == std::string::npos || (folderEnd != std::string::npos && dot < folderEnd))
            result += "4";
        else
            result.insert(dot, "4");
        return CutToCapacity(result);
    });
}

TTechIDConverter& TechIDTable() {
    // Created empty on the first call, and every call returns the same object, so a reference to
    // the table stays valid across a rebuild.
    static TTechIDConverter table("Technique ID");
    return table;
}

void InitialiseTechIDTable() {
    TTechIDConverter& table = TechIDTable();
    // Starts from an empty table, so that a second call does not run into the duplicate check and
    // show an error box for each row. Pointers and references to the former rows end here.
    table = TTechIDConverter("Technique ID");
    for (const TRow& r : kRows)
        table.Add(r.TechID, r.SlaveTechID, r.ExpCode, r.ShortName, r.FileName, r.SlaveFileName, r.ImageIndex,
                  r.Category, r.LongName, r.Variant);
}

} // namespace lu::foundation
