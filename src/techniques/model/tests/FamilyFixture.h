#pragma once
// What the family tests share: a technique from the factory, converted; its PC values set by entry; the
// messages its own validation gives; and the kernel values it would send.
#include <cstring>

#include "TechModelFixture.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques::test {

// One expected kernel value: name, step, value.
struct TKernelCase {
    const char* Name;
    int32_t Step;
    double Value;
};

class FamilyTest : public TechModelTest {
protected:
    TFakeCapabilities Comm;

    std::unique_ptr<TTechnique> Converted(int32_t techID, ICapabilities* comm = nullptr) {
        auto t = Make(techID, comm ? comm : &Comm);
        EXPECT_NE(t, nullptr) << techID;
        if (t) {
            EXPECT_TRUE(t->PCToKernel()) << techID << ": " << t->ConversionError();
        }
        return t;
    }
    static void Convert(TTechnique& t) { EXPECT_TRUE(t.PCToKernel()) << t.ConversionError(); }
    static void SetAll(TTechnique& t, const char* entry, const catalogue::TVariant& v) {
        ASSERT_GE(Slot(t, entry), 0) << entry;
        ASSERT_TRUE(t.FileParams->SetValue(Slot(t, entry), v)) << entry;
    }
    // Each kernel value of the master set, compared as the single the instrument receives.
    static void ExpectKernel(const TTechnique& t, std::initializer_list<TKernelCase> cases,
                             const TKernelParameters* set = nullptr) {
        const TKernelParameters& k = set ? *set : *t.KernelParams;
        for (const TKernelCase& c : cases)
            EXPECT_FLOAT_EQ(static_cast<float>(KValue(k, c.Name, c.Step)), static_cast<float>(c.Value))
                << t.ShortName() << " " << c.Name << "[" << c.Step << "]";
    }
    // The messages of the technique's own validation (empty when it passes).
    static std::vector<std::string> Failures(TTechnique& t) {
        std::string report;
        std::vector<std::string> out;
        if (t.IsValuesValid(0, report)) return out;
        size_t p = 0;
        while ((p = report.find("  - ", p)) != std::string::npos) {
            const size_t e = report.find("\r\n", p);
            out.push_back(report.substr(p + 4, e - p - 4));
            p = e;
        }
        return out;
    }
    // The entries of the parameter array sent for that name.
    static std::vector<TVqcParam> Sent(TTechnique& t, const char* name, bool second = false) {
        TDynArrayofVqcParam params;
        EXPECT_TRUE(t.GetVqcParams(params, second, false));
        std::vector<TVqcParam> out;
        for (const TVqcParam& p : params)
            if (std::strncmp(p.Label, name, sizeof(p.Label)) == 0) out.push_back(p);
        return out;
    }
    static bool HasTest(int32_t techID, TTestMethod method) {
        for (const TTestDecl& d : FindTechniqueRecord(techID)->Tests)
            if (d.Method == method) return true;
        return false;
    }
};

} // namespace lu::techniques::test
