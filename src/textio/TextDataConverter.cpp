/*
 * Routes text files either to the reader of the program's own format or to the import of other
 * formats, which first settles the format code and loads its layout; the single converter object
 * is created on first use.
 */
#include "textio/TextDataConverter.h"

#include "datafiles/OpenDataFileDialog.h"
#include "foundation/UserSettings.h"
#include "textio/ForeignFormats.h"
#include "textio/ForeignImport.h"
#include "textio/TextDataReader.h"

namespace lu::textio {

bool TTextDataConverter::ConvertTextToModular(const std::string& target, const std::string& userFileName) {
    return ConvertTextDataFile(target, userFileName);
}

bool TTextDataConverter::ImportForeignText(const std::string& source, const std::string& target,
                                           int formatCode) {
    // The graph windows open files without the dialog's filter: the one last chosen names the format.
    const int code = formatCode != 0 ? formatCode : datafiles::RememberedDataFileFilter();
    // The layout must be in the import settings before the import runs; a code without one stops
    // here.
    if (!ApplyImportLayout(code)) return false;
    return textio::ImportForeignText(source, target, code, foundation::UserSettings().CurrentConv == 1);
}

TTextDataConverter& TextDataConverter() {
    static TTextDataConverter converter;
    return converter;
}

} // namespace lu::textio
