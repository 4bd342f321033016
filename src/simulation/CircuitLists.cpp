/*
 * Supplies the list of circuits to choose from: a built-in set followed by the user's own, both
 * narrowed by an optional filter. The filter text is parsed once into a wanted number per element
 * type, then each circuit string is reduced to its own numbers per type and compared with it. Both
 * sides go through the same letter test and the same mapping from letters to a type, so a type
 * index means the same in both arrays. The circuits are scanned as plain text here and their
 * structure is not checked.
 */
#include "simulation/CircuitLists.h"

namespace lu::simulation {

namespace {

// The test is case-sensitive: a lowercase d belongs to an element name so that "Wd" stays one run,
// while other lowercase letters act as separators in both the circuits and the filter text.
bool IsFilterLetter(char c) {
    return c == 'C' || c == 'G' || c == 'L' || c == 'M' || c == 'Q' || c == 'R' || c == 'W' || c == 'd';
}

bool IsFilterDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number text as an integer, -1 when it cannot be read.
int FilterNumber(const std::string& digits) {
    // Nine digits at most keep the sum within a 32-bit int (999999999 fits, ten digits may not).
    // The -1 returned for a longer number is the same value the filter uses for an element without
    // a number, so such an item asks for at least one.
    if (digits.empty() || digits.size() > 9) return -1;
    int n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

} // namespace

const std::vector<std::string>& PredefinedCircuits() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order here is the order in which BuildCircuitList offers the circuits.
    static const std::vector<std::string> circuits = {"C1",
                                                      "C1/(C2+Q2)",
                                                      "C1/(C2+R2)",
                                                      "C1/(C2+W2)",
                                                      "C1/(R1+C2/R2)",
                                                      "C1/R1",
                                                      "C1/R1/(C2+R2)",
                                                      "C1/R1/(L2+R2)",
                                                      "C1/R1/(L2+R2)/(L3+R3)",
                                                      "C1/R1/(L2+R2)/(L3+R3)/(L4+R4)",
                                                      "C1/R1/(L2+R2)/(L3+R3)/(L4+R4)/(L5+R5)",
                                                      "C1/R1+C2/R2",
                                                      "C1+C2/R2",
                                                      "G1",
                                                      "G1/R1",
                                                      "L1",
                                                      "L1/R1",
                                                      "L1+R1+C1/(Q2+R2)",
                                                      "L1+R1+C1/(R2+C3/R3)",
                                                      "L1+R1+C1/(R2+Q2/(R3+C4/(R4+W4)))",
                                                      "L1+R1+C1/(R2+Q2/(R3+L4/R4+C5/R5))",
                                                      "L1+R1+C1/(R2+Q3/R3)+C4/R4",
                                                      "L1+R1+C1/R2/(Q3+R3)",
                                                      "L1+R1+C1/R2/(Q3+R3)/(L4+R4)/(C5+R5)",
                                                      "L1+R1+C1/R2/(Q3+R3)/(R4+W4)",
                                                      "L1+R1+C2/R2",
                                                      "L1+R1+C2/R2+Q3/R3",
                                                      "L1+R1+Q1/(R2+C2/(R3+L4/R4+C5/R5))",
                                                      "L1+R1+Q1/(R2+C3/R3)",
                                                      "L1+R1+Q1/(R2+L3/R3+C4/R4)",
                                                      "L1+R1+Q1/(R2+Q3/R3)",
                                                      "L1+R1+Q1/R2/(C3+R3)",
                                                      "L1+R1+Q1/R2/(C3+R3)/(L4+R4)/(C5+L5)",
                                                      "L1+R1+Q1/R2/(L3+R3)/(C4+R4)",
                                                      "L1+R1+Q1+C2/R2",
                                                      "L1+R1+Q2/R2",
                                                      "L1+R1+Q2/R2+Q3/R3",
                                                      "M1",
                                                      "M1/R1",
                                                      "Q1",
                                                      "Q1/(R1+Q2/R2)",
                                                      "Q1/(R2+Q2)",
                                                      "Q1/R1",
                                                      "Q1/R1/(Q2+R2)",
                                                      "Q1/R1/(R2+M2)/(R3+C3)/(R4+L4)/(R5+Q5)",
                                                      "Q1/R1+Q2/R2",
                                                      "Q1+Q2/R2",
                                                      "R1",
                                                      "R1/(C1+C2/R2)",
                                                      "R1/(Q1+Q2/R2)",
                                                      "R1/(R2+C2)",
                                                      "R1/(R2+L2)",
                                                      "R1/(R2+M2)",
                                                      "R1/L1/C1",
                                                      "R1+C1",
                                                      "R1+C1/(R2+C2/(R3+C4/R4))",
                                                      "R1+C1/(R2+C2/(R3+M3))",
                                                      "R1+C1/(R2+C2/(R3+Wd3))",
                                                      "R1+C1/(R2+C2/(R3+W3))",
                                                      "R1+C1/(R2+C3/R3)",
                                                      "R1+C1/(R2+Q2/(R3+C3/(R4+W4)))",
                                                      "R1+C1/(R2+Q2/(R3+C4/R4))",
                                                      "R1+C1/(R2+Q2/(R3+L4/R4+C5/R5))",
                                                      "R1+C1/(R2+Q2/(R3+Q4/R4))",
                                                      "R1+C1/(R2+Q2/(R3+W3))",
                                                      "R1+C1/(R2+Q2/(R3+W3))+C4/R4",
                                                      "R1+C1/(R2+Q3/R3)+C4/R4",
                                                      "R1+C1/R2/(C3+R3)",
                                                      "R1+C1/R2/(C3+R3)/(C4+R4)",
                                                      "R1+C1/R2/(M3+R3)/(L4+R4)/(L5+R5)",
                                                      "R1+C1/R2/(Q3+R3)",
                                                      "R1+C1/R2/(Q3+R3)/(L4+R4)/(C5+R5)",
                                                      "R1+C1/R2/(Q3+R3)/(Q4+R4)",
                                                      "R1+C1/R2/(Q3+R3)+C4/R4",
                                                      "R1+C1/R2/Q2/(R3+W3)",
                                                      "R1+C2/(R2+M2)",
                                                      "R1+C2/(R2+W2)",
                                                      "R1+C2/(R2+Wd2)",
                                                      "R1+C2/R2",
                                                      "R1+C2/R2+C3/R3",
                                                      "R1+C2/R2+C3/R3+C4/R4",
                                                      "R1+C2/R2+C3/R3+M4",
                                                      "R1+C2/R2+C3/R3+W4",
                                                      "R1+C2/R2+C3/R3+Wd4",
                                                      "R1+C2/R2+M3",
                                                      "R1+C2/R2+Q3/R3+C4/R4",
                                                      "R1+C2/R2+W3",
                                                      "R1+C2/R2+Wd3",
                                                      "R1+G1",
                                                      "R1+G2/R2",
                                                      "R1+L1",
                                                      "R1+L1+C1",
                                                      "R1+L2/R2",
                                                      "R1+M1",
                                                      "R1+M2/R2",
                                                      "R1+Q1",
                                                      "R1+Q1/(R2+C2/(R3+C3/(R4+W4)))+C5/R5",
                                                      "R1+Q1/(R2+C2/(R3+L4/R4+C5/R5))",
                                                      "R1+Q1/(R2+C3/R3)",
                                                      "R1+Q1/(R2+Q2/(R3+C4/R4))",
                                                      "R1+Q1/(R2+Q2/(R3+Q3/(R4+C5/R5)))",
                                                      "R1+Q1/(R2+Q2/(R3+W3))",
                                                      "R1+Q1/(R2+Q3/R3)",
                                                      "R1+Q1/(R2+Q3/R3+Q4/(R4+W4))",
                                                      "R1+Q1/(R2+W2)+C3/R3",
                                                      "R1+Q1/(R2+W2)+Q3/R3",
                                                      "R1+Q1/R2/(C3+R3)/(C4+R4)",
                                                      "R1+Q1/R2/(C3+R3)/(L4+R4)/(M5+R5)",
                                                      "R1+Q1/R2/(C3+R3)/(M4+R4)",
                                                      "R1+Q1/R2/(C3+R3)/(R4+W4)+C5/R5",
                                                      "R1+Q1/R2/(L3+R3)",
                                                      "R1+Q1/R2/(L3+R3)/(L4+R4)",
                                                      "R1+Q1/R2/(M3+R3)",
                                                      "R1+Q1/R2/(M3+R3)/(L4+R4)/(L5+R5)",
                                                      "R1+Q1/R2/(M3+R3)/(L4+R4)/(L5+R5)/(Q6+R6)",
                                                      "R1+Q1/R2/(Q3+R3)",
                                                      "R1+Q1/R2/(Q3+R3)/(C4+R4)",
                                                      "R1+Q1/R2/(Q3+R3)/(Q4+R4)",
                                                      "R1+Q1/R2/(Q3+R3)/(Q4+R4)/(C5+R5)",
                                                      "R1+Q2/(R2+M2)",
                                                      "R1+Q2/(R2+W2)",
                                                      "R1+Q2/(R2+Wd2)",
                                                      "R1+Q2/R2",
                                                      "R1+Q2/R2+Q3/R3",
                                                      "R1+Q2/R2+Q3/R3+C4/R4",
                                                      "R1+Q2/R2+R3/(M4+R4)",
                                                      "R1+R2/(C2+C3/R3)",
                                                      "R1+W1",
                                                      "R1+W2/R2",
                                                      "R1+Wd1",
                                                      "R1+Wd2/R2",
                                                      "W1",
                                                      "W1/R1",
                                                      "Wd1",
                                                      "Wd1/R1"};
    return circuits;
}

// Takes a whole run of letters, not a prefix: "Wd" is the only two-letter name, and a run such as
// "RC" gives -1. Either case is accepted. Results from 0 up serve as indexes into TElementCounts,
// so callers must test for a negative one first.
int ElementTypeFromLetters(const std::string& letters) {
    if (letters.size() == 2 && (letters[0] == 'W' || letters[0] == 'w') &&
        (letters[1] == 'd' || letters[1] == 'D'))
        return kElemWd;
    if (letters.size() != 1) return -1;
    switch (letters[0]) {
    case 'R':
    case 'r':
        return kElemR;
    case 'L':
    case 'l':
        return kElemL;
    case 'C':
    case 'c':
        return kElemC;
    case 'Q':
    case 'q':
        return kElemQ;
    case 'W':
    case 'w':
        return kElemW;
    case 'M':
    case 'm':
        return kElemM;
    case 'G':
    case 'g':
        return kElemG;
    default:
        return -1;
    }
}

// An element is a run of letters ended by any other character, so the digits, operators and
// brackets only separate. "R1+C2/(R2+Wd2)" gives two R, one C and one Wd; the numbers after the
// letters play no part.
TElementCounts CountCircuitElements(const std::string& circuit) {
    TElementCounts counts{};
    std::string run;
    auto endRun = [&] {
        // A run that names no element type adds nothing to the counts, but it is still cleared so
        // that it cannot merge with the next one.
        if (const int type = ElementTypeFromLetters(run); type >= 0) ++counts[static_cast<size_t>(type)];
        run.clear();
    };
    for (char c : circuit) {
        if (IsFilterLetter(c))
            run += c;
        else if (!run.empty())
            endRun();
    }
    // The loop closes a run only when another character follows, so a text that ends in a letter,
    // such as the C in "R1+C", is counted here.
    if (!run.empty()) endRun();
    return counts;
}

// Each entry of the result is 0 for a type that sets no condition, -1 for at least one, or the
// exact number wanted. "2R, C" gives 2 for R, -1 for C and 0 elsewhere. An explicit 0, as in "0R",
// is stored as 0 and therefore sets no condition either. When a type is named twice, the later
// item replaces the earlier one.
TElementCounts ParseElementFilter(const std::string& filterText) {
    TElementCounts wanted{};
    std::string digits, letters;
    // Digits and letters are cleared even when the letters name no type, so that an unknown item
    // does not pass its number on to the next.
    auto endItem = [&] {
        if (const int type = ElementTypeFromLetters(letters); type >= 0)
            wanted[static_cast<size_t>(type)] = digits.empty() ? -1 : FilterNumber(digits);
        digits.clear();
        letters.clear();
    };
    // Only a character that is neither digit nor filter letter can end an item, so items need a
    // separator between them: "2R3C" collects the digits "23" and the letters "RC" and is dropped
    // as unknown. Within an item the order is free, and "R2" reads like "2R".
    for (char c : filterText) {
        if (IsFilterDigit(c))
            digits += c;
        else if (IsFilterLetter(c))
            letters += c;
        else if (!letters.empty())
            endItem();
    }
    if (!letters.empty()) endItem();
    return wanted;
}

// The two conditions apply together: with both bits set, a circuit must pass the count and the
// letters. The wanted array has to come from parsing the same filterText, as the text itself is
// only tested for being empty.
bool CircuitPassesFilter(const std::string& circuit, uint8_t filterBits, int elementCount,
                         const TElementCounts& wanted, const std::string& filterText) {
    // With no filter bit set every circuit passes, without the cost of counting its elements.
    if (filterBits == 0) return true;
    const TElementCounts counts = CountCircuitElements(circuit);
    // A count of zero or less switches this condition off even when its bit is set.
    if ((filterBits & kFilterByCount) && elementCount > 0) {
        int total = 0;
        for (int c : counts)
            total += c;
        // The total must match exactly. "R1+C2/(R2+W2)" has four elements, so it passes for 4 and
        // fails for 3 or 5.
        if (total != elementCount) return false;
    }
    if ((filterBits & kFilterByLetters) && !filterText.empty())
        for (size_t t = 0; t < counts.size(); ++t) {
            // Types with a wanted value of 0 pass both tests, so a circuit may hold elements the
            // filter does not mention. With "2R, C", "R1+C2/(R2+W2)" passes despite its W, while
            // "C1/R1" fails for having a single R.
            if (wanted[t] == -1 && counts[t] < 1) return false;
            if (wanted[t] > 0 && counts[t] != wanted[t]) return false;
        }
    return true;
}

// The built-in circuits come first and the user's after them, so PredefinedCount is also the index
// in Items of the first user circuit that passed. A user circuit equal to a built-in one is listed
// again, since nothing here removes duplicates.
TCircuitListItems BuildCircuitList(uint8_t filterBits, int elementCount, const std::vector<std::string>& user,
                                   const std::string& filterText) {
    TCircuitListItems list;
    TElementCounts wanted{};
    // Parsed once for all circuits, under the same condition that CircuitPassesFilter uses before
    // it reads the array; otherwise the entries stay 0 and are not looked at.
    if ((filterBits & kFilterByLetters) && !filterText.empty()) wanted = ParseElementFilter(filterText);
    for (const std::string& c : PredefinedCircuits())
        if (CircuitPassesFilter(c, filterBits, elementCount, wanted, filterText)) {
            list.Items.push_back(c);
            ++list.PredefinedCount;
        }
    // This loop has to follow the built-in one and leaves PredefinedCount alone, otherwise the
    // count would no longer mark where the user's circuits begin.
    for (const std::string& c : user)
        if (CircuitPassesFilter(c, filterBits, elementCount, wanted, filterText)) list.Items.push_back(c);
    return list;
}

// Brings a selected index back into a list whose length may have changed: 5 in a list of 3 becomes
// 2, and -1 becomes 0.
int ClampCurrentCircuit(int current, int itemCount) {
    if (current < 0) current = 0;
    // The upper limit is applied last, so an empty list gives -1 for any index, which callers must
    // take as no selection. With the two steps swapped it would give 0, an index that does not
    // exist.
    if (current >= itemCount) current = itemCount - 1;
    return current;
}

} // namespace lu::simulation
