#pragma once
// Fixtures of the chart tests: data files of time (id 4) and Ewe (id 6) written into a temporary
// folder, and a chart form of a fixed size.
#include <string>
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/model/Services.h"
#include <vector>

#include "datafiles/DataModule.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/tests/DataFileBuilder.h"
#include "graphs/model/GraphRepresentation.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

namespace lu::graphs::test {

inline constexpr int kTimeVar = 4;
inline constexpr int kEweVar = 6;

// A modular file with `points` points (time i, Ewe = f(i)) of experiment code `expCode`.
inline std::string WriteTimeEweFile(const lu::test::TTempProgramFolder& folder, const std::string& name,
                                    int points, int16_t expCode = 6, double (*ewe)(int) = nullptr) {
    using namespace lu::datafiles;
    auto data = lu::datafiles::test::DataHeader(points, {kTimeVar, kEweVar});
    data.reserve(data.size() + static_cast<size_t>(points) * 12);
    for (int i = 0; i < points; ++i) {
        uint8_t p[12];
        PutF64(p, i);
        PutF32(p + 8, static_cast<float>(ewe ? ewe(i) : i * 0.5));
        data.insert(data.end(), p, p + 12);
    }
    std::vector<uint8_t> set(2);
    PutI16(set.data(), expCode);
    lu::datafiles::test::TDataFileBuilder b;
    b.Module(kSetShort, set).Module(kDataShort, data, 2);
    folder.WriteFile(name, b.Text());
    return folder.Root() + name;
}

inline bool OpenForTrace(const std::string& path, foundation::TFileVarRec& vars,
                         foundation::TDataFileRec& file) {
    return datafiles::OpenFileData(path, vars, file);
}

class ChartFixture : public ::testing::Test {
protected:
    void SetUp() override {
        InitialiseGraphRepresentations();
        GraphModelServices().InstalledFont.Bind(&IsInstalledFontName);
    }
    void TearDown() override { GraphModelServices().InstalledFont.Unbind(); }
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
};

} // namespace lu::graphs::test
