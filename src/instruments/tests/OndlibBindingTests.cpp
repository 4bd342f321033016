// Binding the control and discovery libraries from the OEM folder.
#include "SimulatedInstruments.h"
#include "BuildPaths.h"

#include "foundation/LuException.h"
#include "instruments/VrfindLibrary.h"
#include "platform/DynamicLibrary.h"

#include <filesystem>
#include <set>

namespace lu::instruments::test {
namespace {

// Turns the outcome of a load into a text that can be compared: the message of an EResult, or
// "bound". An exception of another type passes through and fails the test.
std::string BindingFailure(const std::string& folder) {
    try {
        LoadOndlibLibrary(folder);
    } catch (const foundation::EResult& e) {
        return e.ResultText;
    }
    return "bound";
}

} // namespace

TEST(OndlibBinding, BindsEveryEntryPointOfTheBuiltLibrary) {
    ASSERT_EQ(BindingFailure(BuildOemFolder()), "bound");
    const TOndlibApi* api = Ondlib();
    ASSERT_NE(api, nullptr);
    // A set drops repeated names, so 41 entries mean 41 different names. A name listed twice would
    // lower the count.
    std::set<std::string> names;
    for (int i = 0; i < kOndlibEntryCount; ++i)
        names.insert(OndlibEntryNames()[i]);
    EXPECT_EQ(names.size(), 41u);
// The list macro applies this check to each entry point in turn, and #name puts the entry's name
// into the failure message.
#define LU_CHECK_BOUND(name) EXPECT_NE(api->name, nullptr) << #name;
    LU_ONDLIB_ENTRIES(LU_CHECK_BOUND)
#undef LU_CHECK_BOUND
    EXPECT_EQ(api->Vr_TestConnection(0), ONDLIB_ERR_NOT_IMPLEMENTED);
    // The number is the bit pattern of 1.0 as an IEEE 754 single: sign 0, exponent 127, fraction
    // 0. The call therefore has to carry the bits over, not convert the integer's value.
    float f = 0;
    EXPECT_EQ(api->Vr_ConvertNumericIntoSingle(0x3F800000u, &f), 0);
    EXPECT_EQ(f, 1.0f);
    // The entry table is gone after this, so the pointer taken above must not be used any more.
    FreeOndlibLibrary();
    EXPECT_EQ(Ondlib(), nullptr);
    EXPECT_FALSE(IsOndlibLoaded());
}

TEST(OndlibBinding, MissingFileOrRoutineIsRefusedWhole) {
    lu::test::TTempProgramFolder folder;
    const std::string oem = folder.ProgramFolder() + "oem/";
    std::filesystem::create_directories(oem);
    // The folder exists but is still empty, so this is the message for a missing file; the two
    // refusals that follow name a missing routine.
    EXPECT_EQ(BindingFailure(oem), "Error: can not find library libOndlib.so !");
    EXPECT_FALSE(IsOndlibLoaded());

    // A library that lacks the last entry point of the list.
    std::filesystem::copy_file(std::string(LU_INCOMPLETE_OEM_DIR) + kOndlibFileName, oem + kOndlibFileName);
    EXPECT_EQ(BindingFailure(oem),
              "Error: can not find routine Vr_SendEcalMsgGroup into library libOndlib.so !");
    EXPECT_FALSE(IsOndlibLoaded());

    // Another library in its place lacks the first one.
    std::filesystem::remove(oem + kOndlibFileName);
    // The old file had to be removed first, because copy_file without options reports an error
    // when the target exists.
    std::filesystem::copy_file(BuildOemFolder() + kVrfindFileName, oem + kOndlibFileName);
    // The message names the first entry of the list, where the incomplete library failed only at
    // the last. A single missing routine is enough to refuse the whole library.
    EXPECT_EQ(BindingFailure(oem), "Error: can not find routine Vr_Connect into library libOndlib.so !");
    EXPECT_FALSE(IsOndlibLoaded());

    // A good library bound before is released by a failed attempt: nothing half-bound stays.
    ASSERT_EQ(BindingFailure(BuildOemFolder()), "bound");
    // The folder still holds the wrong library from the step before. The attempt fails, and the
    // good binding made just above does not come back.
    EXPECT_NE(BindingFailure(oem), "bound");
    EXPECT_FALSE(IsOndlibLoaded());
}

TEST(OndlibBinding, TheProgramsOwnOemFolderByDefault) {
    lu::test::TTempProgramFolder folder;
    const std::string oem = folder.ProgramFolder() + "oem/";
    std::filesystem::create_directories(oem);
    std::filesystem::copy_file(BuildOemFolder() + kOndlibFileName, oem + kOndlibFileName);
    // Called without a folder, the loader has to find the copy under the temporary program folder
    // by itself.
    ASSERT_NO_THROW(LoadOndlibLibrary());
    ASSERT_TRUE(IsOndlibLoaded());
    int32_t id = -1;
    TDeviceInfos infos{};
    // The simulated library accepts this name as an address and reports device code 13, which
    // proves that calls go through the bound table and fill the caller's record.
    EXPECT_EQ(Ondlib()->Vr_Connect("VIRTUAL13", 5, &id, &infos), 0);
    EXPECT_EQ(infos.DeviceCode, 13);
    FreeOndlibLibrary();
}

TEST(VrfindBinding, DiscoveryListsTheSimulatedNetworkInstruments) {
    TVrfindLibrary lib;
    ASSERT_TRUE(lib.Load(BuildOemFolder()));
    std::string text;
    EXPECT_GE(lib.Discover(true, text), 0);
    EXPECT_NE(text.find("Ethernet$127.0.0.1$"), std::string::npos) << text;
    EXPECT_NE(text.find("$XLQ3$"), std::string::npos) << text;
    EXPECT_GE(lib.Discover(false, text), 0);
    EXPECT_NE(text.find("127.0.0.1"), std::string::npos);
    std::string error;
    // A failed write is told by a negative result, with its reason in the error text.
    EXPECT_LT(lib.WriteConfig("10.1.2.3", "IP%10.1.2.4$NM%255.0.0.0$GW%10.1.2.1$", error), 0);
    EXPECT_FALSE(error.empty());
    lib.Release();
    EXPECT_FALSE(lib.IsLoaded());
    // After the release a search fails with a negative result, and the message replaces the old
    // listing in the same string. A caller must look at the result before reading the text as a
    // list.
    EXPECT_LT(lib.Discover(true, text), 0);
    EXPECT_EQ(text, "libvrfind.so: file not found.");
}

// A library that fills the buffers to their last unit without a terminator, with texts longer than
// them: the listing is read to its 5120 units and the error text to its 256, cut to 255 characters,
// and nothing past them.
TEST(VrfindBinding, OverLongAndUnterminatedTextsAreReadWithinTheirBuffers) {
    TVrfindLibrary lib;
    ASSERT_TRUE(lib.Load(BuildOemFolder()));
    // A second handle on the same file. The system loader shares one loaded image between them, so
    // what is set through this handle acts on the library that lib calls.
    platform::TDynamicLibrary control;
    ASSERT_TRUE(control.Open(BuildOemFolder() + kVrfindFileName));
    const auto setText = control.Entry<TSimCtl_SetDiscoveryText>("SimCtl_SetDiscoveryText");
    const auto setError = control.Entry<TSimCtl_SetDiscoveryError>("SimCtl_SetDiscoveryError");
    const auto unterminated =
        control.Entry<TSimCtl_SetDiscoveryUnterminated>("SimCtl_SetDiscoveryUnterminated");
    ASSERT_TRUE(setText && setError && unterminated);
    // The text is 3000 units longer than the listing buffer, so the buffer is filled to its end
    // with no zero in it.
    const std::u16string listing(kVrfindListSize + 3000, u'A');
    setText(listing.c_str());
    unterminated(1);
    std::string text;
    EXPECT_GE(lib.Discover(true, text), 0);
    EXPECT_EQ(text, std::string(kVrfindListSize, 'A'));
    setError(VRFIND_ERR_NO_DEVICE);
    EXPECT_LT(lib.Discover(true, text), 0);
    // The error buffer is filled without a terminator as well. The fixed length shows where
    // reading stops, and the check after it that the start of the message is intact.
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.rfind("no instrument at this address", 0), 0u) << text;
    unterminated(0);
    setText(nullptr);
    EXPECT_GE(lib.Discover(true, text), 0);
    EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
}

TEST(VrfindBinding, MissingFileAndMissingEntriesAreTold) {
    lu::test::TTempProgramFolder folder;
    const std::string oem = folder.ProgramFolder() + "oem/";
    std::filesystem::create_directories(oem);
    TVrfindLibrary lib;
    EXPECT_FALSE(lib.Load(oem));
    EXPECT_FALSE(lib.IsLoaded());
    std::string text;
    EXPECT_LT(lib.Discover(true, text), 0);
    EXPECT_EQ(text, kVrfindNotFoundText);

    // This file can be opened but has no discovery functions. Unlike the control library, it stays
    // loaded after the failed Load, so IsLoaded does not tell whether a search is possible;
    // CanDiscover does.
    std::filesystem::copy_file(std::string(LU_INCOMPLETE_OEM_DIR) + kOndlibFileName, oem + kVrfindFileName);
    EXPECT_FALSE(lib.Load(oem));
    EXPECT_TRUE(lib.IsLoaded());
    EXPECT_FALSE(lib.CanDiscover());
    EXPECT_LT(lib.Discover(true, text), 0);
    EXPECT_EQ(text, "libvrfind.so: incompatible file, functions missing.");
}

TEST(VrfindBinding, TextsCrossTheBoundaryInWindows1252) {
    // B5 keeps its value, the euro sign 20AC becomes 80, and 4E2D has no place in Windows-1252 and
    // becomes a question mark. The zero ends the text, so Q is left out although the capacity of 7
    // covers it.
    const char16_t wide[] = {u'X', 0x00B5, 0x20AC, 0x4E2D, u'Z', 0, u'Q'};
    EXPECT_EQ(Utf16ToWin1252(wide, 7), "X\xB5\x80?Z");
    EXPECT_EQ(Utf16ToWin1252(wide, 2), "X\xB5"); // never past the capacity, zero or not
    EXPECT_EQ(Win1252ToUtf16("\xB5\x80"), (std::u16string{0x00B5, 0x20AC}));
}

} // namespace lu::instruments::test
