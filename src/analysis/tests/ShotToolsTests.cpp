/*
 * Builds small files of numbered shots and checks how shots are listed, how chosen ones are copied
 * to a new file, and how shots or whole files are averaged. Most results are read back from disk
 * through TShotPoints, so the stored header and points are checked along with the return value.
 * Questions to the user go to scripted message boxes, whose answers are queued before the call
 * that asks. The last test drives the same copying through the dialog, where a checked shot is one
 * to delete.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "analysis/ResultFiles.h"
#include "analysis/ShotTools.h"
#include "analysis/ui/DeleteShotsDialog.h"
#include "datafiles/DataModule.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"

using namespace lu::analysis;
namespace df = lu::datafiles;

namespace {

// Time, y and the shot number of each point (stored a little off the integer, as recorded).
std::string MakeShotFile(const std::string& path, const std::vector<double>& shots,
                         int shotVar = df::kVarShotNumber, double y = 0) {
    // Time restarts every four points, so shots of four points share the times 0 to 3, which
    // averaging relies on. The potential is y plus the shot number, which shows which shot a
    // copied point came from. The shot number is stored alternately 0.1 above and below, so shot 1
    // reads 1.1, 0.9 and so on.
    std::vector<std::vector<double>> c(3);
    for (size_t i = 0; i < shots.size(); ++i) {
        c[0].push_back(static_cast<double>(i % 4));
        c[1].push_back(y + shots[i]);
        c[2].push_back(shots[i] + (i % 2 == 0 ? 0.1 : -0.1));
    }
    EXPECT_TRUE(WriteResultFile(path, {df::kVarTime_s, df::kVarEwe_V, shotVar}, c, false));
    return path;
}

// H and R must be filled by one OpenFileDataCache call before Column is used, and filled again
// after the file is rewritten.
struct TShotPoints {
    df::TFileVarRec H;
    df::TDataFileRec R;
    std::vector<double> Column(int id) {
        std::vector<double> v;
        int k = 0;
        // A variable the file lacks gives an empty column, which then fails the comparison in the
        // test.
        if (!df::FindVarPosition(H, id, k)) return v;
        for (int32_t i = 0; i < H.NbPoints; ++i) {
            double x = 0;
            df::GetPointValue(i, k, H, R, x);
            v.push_back(x);
        }
        return v;
    }
};

} // namespace

TEST(ShotTools, ShotsAreListedAndKeptShotsCopiedWithTheirExactNumber) {
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    TShotList list;
    // A file with a single shot is still read successfully, but its range text is the same as for
    // no shots.
    ASSERT_TRUE(ReadShotList(MakeShotFile(folder.Root() + "one.kxr", {4, 4, 4, 4}), list));
    EXPECT_EQ(ShotRangeText(list), "<not found>");
    const std::string in = MakeShotFile(folder.Root() + "k.kxr", {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3});
    ASSERT_TRUE(ReadShotList(in, list));
    EXPECT_EQ(ShotRangeText(list), "1 to 3");
    EXPECT_EQ(list.Shots, (std::vector<int32_t>{1, 2, 3}));

    const std::string out = ProcessedShotFileName(in);
    EXPECT_EQ(out, folder.Root() + "k.kxp");
    std::string message;
    // An empty list is refused before any output file appears.
    EXPECT_FALSE(ProcessShots(in, out, {}, nullptr, message));
    EXPECT_EQ(message, "Invalid shot list !");
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_TRUE(ProcessShots(in, out, {1, 3}, nullptr, message)) << message;
    TShotPoints p;
    ASSERT_TRUE(df::OpenFileDataCache(out, p.H, p.R));
    EXPECT_EQ(p.H.NbPoints, 8);
    // The copies hold exactly 1 and 3, not the 1.1 and 0.9 of the input, while the potentials
    // confirm that shot 2 was left out.
    EXPECT_EQ(p.Column(df::kVarShotNumber), (std::vector<double>{1, 1, 1, 1, 3, 3, 3, 3}));
    EXPECT_EQ(p.Column(df::kVarEwe_V), (std::vector<double>{1, 1, 1, 1, 3, 3, 3, 3}));

    // An existing output is rewritten only after Yes; a processed input is its own default output.
    boxes.Answer({lu::platform::IDNO});
    // A refusal by the user returns false with an empty message, which tells it apart from an
    // error. The first copy asked nothing because its output did not exist yet, so one question is
    // recorded.
    EXPECT_FALSE(ProcessShots(in, out, {2}, nullptr, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The file " + out +
                                                      " already exists !\r\nDo you want to rewrite it ?"});
    EXPECT_FALSE(ProcessShots(out, ProcessedShotFileName(out), {1}, nullptr, message));
    EXPECT_EQ(message, "Processed and Input files must be different !");
}

TEST(ShotTools, AShotNumberComingBackIsAProcessingErrorAndTheCountStaysTrue) {
    lu::test::TTempProgramFolder folder;
    const std::string in = MakeShotFile(folder.Root() + "back.kxr", {1, 1, 2, 2, 1, 1, 3});
    TShotList list;
    ASSERT_TRUE(ReadShotList(in, list));
    // An entry is added at each change of number, so shot 1 is listed twice.
    EXPECT_EQ(list.Shots, (std::vector<int32_t>{1, 2, 1, 3}));
    std::string message;
    const std::string out = folder.Root() + "back_kept.kxp";
    // Shots are written in the order asked for. Shot 3 has one point, so one point is in the file
    // when shot 2 fails.
    EXPECT_FALSE(ProcessShots(in, out, {3, 2}, nullptr, message));
    EXPECT_EQ(message, "Processing error !");
    TShotPoints p;
    ASSERT_TRUE(df::OpenFileDataCache(out, p.H, p.R));
    EXPECT_EQ(p.H.NbPoints, 1) << "shot 3 was written, shot 2 refused";
    // The size must be the data offset plus one record, so the point count in the header agrees
    // with the bytes really stored.
    EXPECT_EQ(std::filesystem::file_size(out), static_cast<uintmax_t>(p.R.DataOffset + p.R.PointSize));

    // Stop after the first shot: the file holds what was written.
    lu::test::TScriptedMessageBoxes boxes;
    // The output is left from the failed run above, so the rewrite question comes up and needs its
    // Yes.
    boxes.Answer({lu::platform::IDYES});
    // Returning false from the progress function asks for a stop. Like a refusal, it gives false
    // and no message.
    const TShotProgress stop = [](double) { return false; };
    EXPECT_FALSE(ProcessShots(in, out, {3, 1}, stop, message));
    EXPECT_EQ(message, "");
    ASSERT_TRUE(df::OpenFileDataCache(out, p.H, p.R));
    EXPECT_EQ(p.H.NbPoints, 1);

    // A file the user agreed to replace stays as it was when the processing fails, and nothing else is
    // left beside it.
    const std::string earlier = folder.Root() + "earlier/back.kxp";
    // A folder of its own lets the count of entries below show up any temporary file left behind.
    std::filesystem::create_directories(folder.Root() + "earlier");
    ASSERT_TRUE(lu::platform::ReplaceFileAtomically(earlier, "the points of an earlier processing"));
    boxes.Answer({lu::platform::IDYES});
    EXPECT_FALSE(ProcessShots(in, earlier, {3, 2}, nullptr, message));
    EXPECT_EQ(message, "Processing error !");
    EXPECT_EQ(lu::platform::ReadWholeFile(earlier), "the points of an earlier processing");
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Root() + "earlier"))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(ShotTools, AverageOfShotsAndFilesOnTheCommonRange) {
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    // Two shots at the same times with y 1 and 3 (y = shot number).
    const std::string two = MakeShotFile(folder.Root() + "two.kxr", {1, 1, 1, 1, 3, 3, 3, 3});
    TAverageValues r;
    // Both shots have points at times 0, 1, 2 and 3, so eight points become four, each the mean of
    // 1 and 3.
    AverageFiles({{two, two, df::kVarTime_s, df::kVarEwe_V}}, r);
    ASSERT_EQ(r.size(), 4u);
    for (const TAverageValue& v : r)
        EXPECT_DOUBLE_EQ(v.Y, 2);

    // A file without shots averages into itself.
    const std::string plain = folder.Root() + "plain.kxr";
    ASSERT_TRUE(WriteResultFile(plain, {df::kVarTime_s, df::kVarEwe_V}, {{0, 1, 2, 3}, {5, 6, 8, 9}}, false));
    const std::vector<TAverageSource> one = {{plain, plain, df::kVarTime_s, df::kVarEwe_V}};
    AverageFiles(one, r);
    ASSERT_TRUE(WriteAverageFile(one, r));
    EXPECT_EQ(AverageFileName(one), folder.Root() + "plain_Average.kxp");
    EXPECT_EQ(AverageComment(one), "Average : plain.kxr");
    TShotPoints p;
    ASSERT_TRUE(df::OpenFileDataCache(AverageFileName(one), p.H, p.R));
    EXPECT_EQ(p.Column(df::kVarEwe_V), (std::vector<double>{5, 6, 8, 9}));
    // One source gives its name on the same line, while several give a count and then one line per
    // file, with repeated files listed again.
    EXPECT_EQ(AverageComment({one[0], one[0]}), "Average of 2 files : \r\n  plain.kxr  \r\n  plain.kxr  ");
    // The comment is stored in Windows-1252, a file name with an accent too.
    const std::string accented = folder.Root() + "donn\xC3\xA9"
                                                 "es.kxr";
    ASSERT_TRUE(
        WriteResultFile(accented, {df::kVarTime_s, df::kVarEwe_V}, {{0, 1, 2, 3}, {5, 6, 8, 9}}, false));
    const std::vector<TAverageSource> named = {{accented, accented, df::kVarTime_s, df::kVarEwe_V}};
    AverageFiles(named, r);
    ASSERT_TRUE(WriteAverageFile(named, r));
    std::string comment;
    ASSERT_TRUE(df::ReadCommentsModule(AverageFileName(named), comment));
    // The two UTF-8 bytes of the accent in the path become the single byte E9. The literal is
    // split because the following "e" is a hex digit and would be read as part of the escape.
    EXPECT_EQ(comment, "Average : donn\xE9"
                       "es.kxr");

    // The common range only; points closer than 0.1 % of the smaller mean step merge.
    TAverageValues sum;
    SumOnCommonX({{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {{0.0005, 2}, {2, 2}, {4, 2}}, sum);
    // The common range runs from 0.0005 to 3, so 0 and 4 drop out and 0.0005, 1, 2 and 3 remain.
    // File 2 has no point at 1, so its value there comes from its neighbours, and the sum is 1 + 2
    // = 3.
    ASSERT_EQ(sum.size(), 4u);
    EXPECT_EQ(sum[0].X, 0.0005) << "0 lies before file 2's first x";
    EXPECT_DOUBLE_EQ(sum[1].Y, 3);
    EXPECT_EQ(sum[3].X, 3);
    // Both mean steps are 1, so points closer than 0.001 merge. The x of file 1 is kept, and the
    // earlier contents of sum are replaced.
    SumOnCommonX({{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {{0, 2}, {1.0005, 2}, {2, 2}, {3, 2}}, sum);
    ASSERT_EQ(sum.size(), 4u) << "1 and 1.0005 are one point";
    EXPECT_EQ(sum[1].X, 1);
    EXPECT_EQ(sum[1].Y, 3);
    // The exception is caught by hand so that its text can be compared. The failure after the call
    // catches the case where nothing is thrown for the separate ranges 0 to 1 and 5 to 6.
    try {
        SumOnCommonX({{0, 1}, {1, 1}}, {{5, 1}, {6, 1}}, sum);
        ADD_FAILURE();
    } catch (const TAverageError& e) {
        EXPECT_STREQ(e.what(), "file 1 and 2 have no common x values");
    }
}

TEST(ShotTools, TheDeleteShotsDialogKeepsTheUncheckedShots) {
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    const std::string single = MakeShotFile(folder.Root() + "single.kxr", {2, 2, 2});
    // This file numbers its points by cycle instead of shot, and the dialog must list and extract
    // them in the same way.
    const std::string in = MakeShotFile(folder.Root() + "k.kxr", {1, 1, 2, 2, 3, 3}, df::kVarCycleNumber);
    auto* dialog = new TfSvdeleteshot(nullptr, nullptr);
    dialog->ShowInputFile(single);
    EXPECT_EQ(dialog->lCycles->text(), "<not found>");
    EXPECT_FALSE(dialog->bExtract->isEnabled());
    dialog->ShowInputFile(in);
    EXPECT_EQ(dialog->lCycles->text(), "1 to 3");
    ASSERT_EQ(dialog->cbShots->count(), 3);
    // Checking every shot marks them all for deletion, which leaves an empty list to keep. The
    // error is shown both in a message box and in the output label.
    dialog->cbAllShots->click();
    dialog->bExtract->click();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Invalid shot list !"});
    EXPECT_EQ(dialog->lbOutFile->text(), "Invalid shot list !");
    // Row 1 is shot 2, since rows count from 0. It is now the one unchecked shot, so its two
    // points make up the output.
    dialog->cbShots->item(1)->setCheckState(Qt::Unchecked);
    dialog->bExtract->click();
    EXPECT_TRUE(dialog->bDisplayProcFile->isEnabled());
    TShotPoints p;
    ASSERT_TRUE(df::OpenFileDataCache(folder.Root() + "k.kxp", p.H, p.R));
    EXPECT_EQ(p.Column(df::kVarCycleNumber), (std::vector<double>{2, 2}));
    dialog->close();
}
