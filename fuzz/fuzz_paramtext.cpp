// The technique parameter table of a settings description read back from text. The first bytes choose
// the technique (among those with a table), the mode (a full description builds the block, a change
// entry overwrites a block of one to three sequences), strictness and the instrument of the run; the
// rest is the text, read from its first line that is not empty.
#include <array>
#include <vector>

#include "FuzzSupport.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "textio/ParamTextReader.h"

using namespace lu;

namespace {

constexpr size_t kChoiceBytes = 4;

const std::vector<int>& TableCodes() {
    static const std::vector<int> codes = [] {
        std::vector<int> found;
        for (int code = 1; code <= catalogue::kMaxExpCode; ++code)
            if (catalogue::TechniqueTables().NB_PARAM_GRID[code] > 0) found.push_back(code);
        return found;
    }();
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    const auto& codes = TableCodes();
    if (codes.empty()) return 0;
    std::array<uint8_t, kChoiceBytes> choice{};
    const size_t head = std::min(size, kChoiceBytes);
    std::copy(data, data + head, choice.begin());

    const int code = codes[choice[0] % codes.size()];
    const bool allocate = (choice[1] & 1) != 0;
    const bool strict = (choice[1] & 2) != 0;
    textio::TRunInstrument instrument;
    instrument.ModelKnown = (choice[1] & 4) != 0;
    instrument.AmpKnown = (choice[1] & 8) != 0;
    instrument.ModelCode = choice[2] % 32;
    instrument.AmpCode = choice[3] % 16;
    instrument.CableCode = (choice[3] >> 4) % 4;

    datafiles::TParamBlock block;
    if (!allocate) {
        // A change entry overwrites the block of the full description read before it.
        const int sweeps = 1 + (choice[1] >> 4) % 3;
        const int nbParam =
            std::min<int>(catalogue::TechniqueTables().NB_PARAM_GRID[code], catalogue::NB_PARAM_MAX);
        block.BufSize = catalogue::AllocParamBuffer(block.pBuf, code, sweeps,
                                                    catalogue::TechniqueTables().PARAM_TYPE_FILE, nbParam);
        if (block.BufSize <= 0) return 0;
        std::fill(block.pBuf.begin(), block.pBuf.end(), uint8_t{0});
        block.NbSweep = static_cast<uint16_t>(sweeps);
        block.NbParam = static_cast<uint16_t>(nbParam);
    }

    const std::string path = fuzz::WriteInput(data + head, size - head, "params.txt");
    textio::TTextLineSource source;
    if (textio::OpenTextLineSource(source, path) &&
        (!source.Line.empty() || textio::ReadNextTextLine(source))) {
        static const float extras[2] = {-2.5f, 7.5f};
        textio::ReadTechniqueParamsText(catalogue::TechniqueTables(), source, code, block, allocate, strict,
                                        instrument, extras);
    }
    textio::CloseTextLineSource(source);
    return 0;
}
