// The shared description of the kernel parameter files: which technique each file holds, the kernel
// parameters it declares (name, type, per step), the processes with their data columns and state bytes,
// and its time base. One table (tools/kernel-techniques.txt) feeds the generator of the files; the control
// library reads the same description back from each file's extra lines.
//
// Table format, one block per file ("#" starts a comment):
//   file ca.vqc            name of the file (its series-4 twin "ca4.vqc" is made from the same block)
//   like cp.vqc            optional: start from an earlier block's content (file name excluded)
//   techid 101             technique id the file belongs to
//   dataid 101             id reported with the data (the second technique id on slave files); default techid
//   role master|slave
//   model ca               how the simulated cell runs it (ca, cp, cv, pdyn, gdyn, ocv, peis, geis, speis,
//                          sgeis, dpv, swv, npv, rnpv, dnpv, dpa, evt, lp, gc, cpp, pdp, psp,
//                          stackelement, zra, lasv, casp, casg, vasp, mp, scc, cvlinear,
//                          bipotslave, ti, to, tos, mux, muxloop, loop, mir, none, hold)
//   tb 2e-5                time base in seconds
//   param Voltage_step f step   name, type (i integer, b boolean, f single), "step" when per step
//   header 1,2,3,4,5 [suffix]   the standard header parameters chosen by these bits (suffix n: "_<n+1>")
//   process 0 2 159,158,6,8,24  process index, state byte, data columns
//   open                   parameters not declared one by one: any name and type is accepted
//   fixedcolumns           the columns never follow the recording options (stack techniques): the series-4
//                          twin keeps them and the instrument appends nothing for "xctr"
//   end
//
// Lines written into a file (each "<key>\t...;", the first field never "tb" except the time base):
//   tb\t<raw bits>;  technique\t<id>;  dataid\t<id>;  role\tmaster|slave;  model\t<model>;
//   param\t<name>\t<i|b|f>\t<one|step>;  process\t<index>\t<state>\t<c1,c2,...>;  open\t1;
//   fixedcolumns\t1;
//
// Series-4 instruments record the optional quantities (counter electrode, analog inputs, control, charge,
// current range) only when the header's "xctr" mask asks for them: their files leave those columns out of
// every process, and the instrument appends the asked ones to every row.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace lu::vqc {

enum EParamType : int32_t { KParamInteger = 0, KParamBoolean = 1, KParamSingle = 2 };

// The technique ids (program numbers) this library tests by number: the program's own names of them
// live in its technique catalogue, which a library of this folder does not include.
inline constexpr int32_t KTechIdModularPulse = 167; // MP

struct TKernelParamDecl {
    std::string Name;
    int32_t Type = KParamSingle;
    bool PerStep = false;
};

struct TProcessDecl {
    int32_t Index = 0;
    int32_t StateByte = 0;
    std::vector<int32_t> Columns;
};

struct TTechniqueFileSpec {
    std::string FileName;
    int32_t TechID = 0;
    int32_t DataTechID = 0;
    bool Slave = false;
    std::string Model = "hold";
    float TimeBase_s = 2e-5f;
    bool OpenParams = false;
    bool FixedColumns = false;
    std::vector<TKernelParamDecl> Params;
    std::vector<TProcessDecl> Processes;

    const TKernelParamDecl* FindParam(const std::string& name) const;
    const TProcessDecl* FindProcess(int32_t index) const;
};

// The column ids that a series-4 file leaves out (they come only through the "xctr" mask).
inline constexpr int32_t KSeries4OptionalColumns[] = {9, 16, 17, 19, 20, 5, 13, 39};

// The block of a series-4 twin: the optional columns left out of every process (unless FixedColumns).
TTechniqueFileSpec Series4Spec(const TTechniqueFileSpec& spec);

// The columns a series-4 instrument appends to every row for an "xctr" mask, in order: bit 0 Ece (9),
// bit 1 Analog IN 1 (16), bit 2 Analog IN 2 (17), bit 5 control (20 when process 0 controls the current,
// else 19; then 5 for the modular pulse, technique 167), bit 6 charge (13), bit 7 current range (39).
// Bits 3 (external control) and 4 (CV linear) add no column.
std::vector<int32_t> RecordingOptionColumns(int32_t xctr, const TTechniqueFileSpec& spec);

// The standard header parameters chosen by `bits` (elements 1..5), in their fixed order.
std::vector<TKernelParamDecl> HeaderParams(const std::vector<int>& bits, int suffix);

// Parses the table. False with a message naming the line on the first error.
bool ParseTechniqueTable(std::istream& in, std::vector<TTechniqueFileSpec>& specs, std::string& error);

// The plain lines of a file for a block (checksum line not included).
std::vector<std::string> MakeVqcLines(const TTechniqueFileSpec& spec);

// Reads the description back from a file's plain lines. False with a message when "technique" is missing
// or a line of ours is malformed.
bool ParseVqcLines(const std::vector<std::string>& lines, TTechniqueFileSpec& spec, std::string& error);

} // namespace lu::vqc
