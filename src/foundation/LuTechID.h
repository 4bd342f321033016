#pragma once
// The technique-id table: joins the technique id (the number of a technique's program in the
// instrument, which keys the factory, the forms and the kernel parameter files) to the exp code (the
// technique's row in the technique tables, which files store), and carries per technique id its
// short name, kernel parameter file names, picture, category, long name and variant.
//
// One global table (TechIDTable), built at start-up with its 55 rows and read-only afterwards (any
// thread may read it). Every operation guards its body: a failure is logged through LogException
// under the operation's name and the neutral result is returned; nothing is raised. Lookups take the
// first row that matches, in table order. Texts are Windows-1252, at most 255 bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace lu::foundation {

struct TTechIDEntry {
    int32_t TechID = 0;
    int32_t SlaveTechID = 0; // program of the second channel of the two-channel techniques; 0 none
    int32_t ExpCode = 0;
    std::string ShortName;
    std::string FileName;      // kernel parameter file (".vqc")
    std::string SlaveFileName; // kernel parameter file of SlaveTechID; empty when none
    int32_t ImageIndex = 0;
    std::string Category;
    std::string LongName;
    std::string Variant; // "Standard", "Fast", "Linear", "Advanced"
};

class TTechIDConverter {
public:
    explicit TTechIDConverter(const std::string& name);

    const std::string& Name() const { return TableName; }

    // Appends a row. A technique id already in the table adds nothing and shows the error box
    // "Cannot add technique ID #<id> : doublons not allowed !" (caption "Error").
    void Add(int32_t techID, int32_t slaveTechID, int32_t expCode, const std::string& shortName,
             const std::string& fileName, const std::string& slaveFileName, int32_t imageIndex,
             const std::string& category, const std::string& longName, const std::string& variant);

    bool GetExpCode(int32_t techID, uint16_t& expCode) const; // 0 and false when none
    bool GetTechID(int16_t expCode, int32_t& techID) const;   // 0 and false when none
    bool GetTechIDSlv(int16_t expCode, int32_t& slaveTechID) const;
    std::string GetName(int32_t techID) const;   // "<none>" when none
    int32_t GetImageIndex(int32_t techID) const; // 1 when none
    int32_t GetCount() const;
    // GetOEMDir() (when withFolder) followed by the slave or the own kernel file name; empty when the
    // row is missing or the chosen name is empty (with withFolder the folder alone).
    std::string GetVQCFName(int32_t techID, bool withFolder, bool slave) const;
    bool IsDefined(int32_t techID) const;         // false for 0
    bool IsDefinedSlv(int32_t slaveTechID) const; // false for 0
    // Row `row` (0..GetCount()-1); false outside (outputs then cleared, ExpCode 0, ImageIndex -1).
    bool Get(int32_t row, std::string& shortName, std::string& category, std::string& longName,
             uint16_t& expCode, int32_t& techID, int32_t& imageIndex, std::string& variant) const;

    const std::vector<TTechIDEntry>& Entries() const { return Rows; }

private:
    std::string TableName;
    std::vector<TTechIDEntry> Rows;

    const TTechIDEntry* FindTechID(int32_t techID) const;
    const TTechIDEntry* FindExpCode(int32_t expCode) const;
};

// FileName with "4" inserted before the extension of its file name ("ocv.vqc" -> "ocv4.vqc"), or
// appended when the name has none ("loop" -> "loop4"). The kernel files of the newer models.
std::string CvtToXLQ4vqcFile(const std::string& fileName);

// The global table "Technique ID". InitialiseTechIDTable (re)builds it with its 55 rows.
TTechIDConverter& TechIDTable();
void InitialiseTechIDTable();

} // namespace lu::foundation
