// The graph layout file: the tree written for a new file, saving again into an existing file, the
// layouts of other versions kept, loading back with the values, and files that are malformed,
// truncated, nested too deep or no layout at all. The property sets and their observers.
#include <QDomDocument>
#include <QDomElement>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <type_traits>
#include <variant>

#include "TempProgramFolder.h"
#include "foundation/LuException.h"
#include "graphs/model/GraphLayout.h"
#include "graphs/model/GraphProperties.h"

#include <gtest/gtest.h>

using namespace lu::graphs;

namespace {

// Counts its notifications and keeps the address of the last subject. The address is untyped, so
// tests only compare it with the set or property they expect.
class TCountingObserver : public IObserver {
public:
    void UpdateObserver(const void* subject) override {
        ++Calls;
        Last = subject;
    }
    int Calls = 0;
    const void* Last = nullptr;
};

// A parse failure is recorded with EXPECT, which does not stop the caller: the test goes on with
// whatever document came out, and lookups of missing elements then give null elements.
QDomDocument ReadLayoutDom(const std::string& text) {
    QDomDocument document;
    EXPECT_TRUE(document.setContent(QByteArray::fromStdString(text)));
    return document;
}

// The attribute names, in the file's order, of the n-th element (from 0) named `tag` in the text. The
// DOM keeps no attribute order: the text is read with a stream reader.
QStringList AttributeOrder(const std::string& text, const char* tag, int n = 0) {
    // The reader also reports its end after a parse error, so malformed text ends the loop instead
    // of spinning in it.
    QXmlStreamReader reader(QByteArray::fromStdString(text));
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String(tag) &&
            n-- == 0) {
            // `n--` stands behind the name test, so only elements named `tag` count down. With n =
            // 1 and "Configuration", the root compares 1 with 0 and leaves n at 0, and the inner
            // element then matches. The attributes belong to the current token and must be
            // collected before the next readNext.
            QStringList names;
            for (const QXmlStreamAttribute& a : reader.attributes())
                names << a.name().toString();
            return names;
        }
    // No n-th element of that name: the empty list then fails the caller's comparison of names or
    // count.
    return {};
}

// Direct children only, in document order with repeats kept, so a comparison of the result checks
// the number of elements as well as their sequence. Text and comments between them are passed
// over.
QStringList ChildNames(const QDomElement& e) {
    QStringList names;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names << c.tagName();
    return names;
}

// One window, one graph with two trace styles, two trace parameter sets and two comments.
void FillLayout(TMGR& layout) {
    auto window = std::make_unique<TMGRWindows>();
    // The literal is split because a hex escape takes every hex digit that follows: "\xB5A" would
    // be read as one escape too large for a char. The byte B5 is the micro sign in Windows-1252,
    // and the saved file is expected to hold it as UTF-8.
    window->WindowProp.Find("Name")->SetPropValue(std::string("Cell \xB5"
                                                              "A"));
    auto graph = std::make_unique<TMGRGraph>();
    for (int i = 0; i < 2; ++i) {
        graph->TracesStyle.push_back(std::make_unique<TTraceStyle_XML>());
        graph->TracesParams.push_back(std::make_unique<TTraceParams_XML>());
        graph->Comments.push_back(std::make_unique<TCommentStyle_XML>());
    }
    // The values sit on purpose in the first entry of one list and the second entry of others, so
    // a load that mixed up the entries would show. They cover an integer, a real and texts.
    graph->TracesStyle[1]->Find("LineColor")->SetPropValue(int64_t{255});
    graph->TracesParams[0]->Find("frequency")->SetPropValue(0.1);
    graph->TracesParams[0]->Find("FileName")->SetPropValue(std::string("a.kxr"));
    // Holds a control character that XML cannot carry followed by a tab that it can: the load test
    // expects the first as '?' and the second unchanged.
    graph->Comments[1]->Find("Text")->SetPropValue(std::string("peak\x01\tB"));
    graph->Y1Axis.Find("Max")->SetPropValue(2.5);
    // Ownership moves into the window here, so every value of the graph has to be set before this
    // line; `graph` is null afterwards.
    window->Graphs.push_back(std::move(graph));
    layout.Windows.push_back(std::move(window));
}

// Every property set of a layout, as TMGR holds them: the window's, then each graph's in file order.
std::vector<TGraphProperties_XML*> LayoutPropertySets(TMGR& layout) {
    // The pointers are borrowed from the layout and stay good only while its windows, graphs and
    // lists are left as they are. Two layouts of the same shape give lists that match index by
    // index, which the round-trip test relies on to pair saved with loaded sets.
    std::vector<TGraphProperties_XML*> sets;
    for (auto& window : layout.Windows) {
        sets.push_back(&window->WindowProp);
        for (auto& graph : window->Graphs) {
            // The spelled-out element type turns all seven member addresses into pointers to the
            // common base, so one loop can take them.
            for (TGraphProperties_XML* set : std::initializer_list<TGraphProperties_XML*>{
                     &graph->GraphStyle, &graph->TitleStyle, &graph->LegendStyle, &graph->Units,
                     &graph->XAxis, &graph->Y1Axis, &graph->Y2Axis})
                sets.push_back(set);
            for (auto& s : graph->TracesStyle)
                sets.push_back(s.get());
            for (auto& s : graph->TracesParams)
                sets.push_back(s.get());
            for (auto& s : graph->Comments)
                sets.push_back(s.get());
        }
    }
    return sets;
}

// The attributes of the windows' elements that are no property (numbering and axis kind).
int StructuralAttributeCount(const TLayoutNode& node) {
    // Counts over the node and its whole subtree by exact attribute name. Subtracted from
    // AttributeCount of the same node, it leaves the attributes that come from properties, so a
    // new numbering attribute would have to be added here too.
    int n = 0;
    for (const auto& [name, value] : node.Attributes)
        if (name == "Num" || name == "Axis") ++n;
    for (const TLayoutNode& child : node.Children)
        n += StructuralAttributeCount(child);
    return n;
}
const TLayoutNode* LayoutElementNamed(const TLayoutNode& node, const char* name) {
    // Searches depth first and tests the node before its children, so the first match in document
    // order wins. The result points into the tree passed in and must not outlive it; null means no
    // such element.
    if (node.NameIs(name)) return &node;
    for (const TLayoutNode& child : node.Children)
        if (const TLayoutNode* found = LayoutElementNamed(child, name)) return found;
    return nullptr;
}
int AttributeCount(const TLayoutNode& node) {
    // Covers the node itself and all its descendants, the same range as StructuralAttributeCount,
    // so that the two can be subtracted.
    int n = static_cast<int>(node.Attributes.size());
    for (const TLayoutNode& child : node.Children)
        n += AttributeCount(child);
    return n;
}

// The values a property of that kind can hold: each end of its range and values between; for reals,
// the smallest and largest magnitudes and values with no short decimal form; for texts, every kind of
// character a file name, a title or a comment may hold.
std::vector<TPropValue> LayoutTrialValues(EPropKind kind) {
    switch (kind) {
    case EPropKind::Boolean:
        return {false, true};
    case EPropKind::Single:
        // 0.1 stands beside 0.1f widened to double because the two differ: the widened one is
        // about 0.10000000149. A save or load that narrowed the value to float would return the
        // wrong one of them. Negative zero is here for its sign, which the comparison checks
        // separately.
        return {0.0,
                -0.0,
                static_cast<double>(0.1f),
                0.1,
                1.0 / 3.0,
                static_cast<double>(std::numeric_limits<float>::denorm_min()),
                static_cast<double>(std::numeric_limits<float>::min()),
                static_cast<double>(std::numeric_limits<float>::max()),
                -static_cast<double>(std::numeric_limits<float>::max()),
                123456.789,
                -2.5e-10};
    case EPropKind::Double:
        // The smallest denormal and the values near 1.7e308 test both ends of the range, where a
        // text form with too few digits would round to zero or lose the value.
        return {0.0,    -0.0,     0.1,     1.0 / 3.0,           std::numeric_limits<double>::denorm_min(),
                1e-300, -1.7e308, 1.7e308, 123456789.123456789, -2.5e-10};
    case EPropKind::AnsiString:
        // XML turns a raw tab or line break inside an attribute into a blank, and reads CR LF as a
        // single LF. These texts therefore come back unchanged only if such characters are written
        // as character references. Blanks at the ends test that nothing is trimmed.
        return {std::string(),
                std::string("a"),
                std::string("  blanks before and after  "),
                std::string("tab\there"),
                std::string("two\r\nlines\nand\rmore"),
                std::string("<quote \" amp & apos ' gt >"),
                std::string("\xB5\xE9\x80\x9F\xFF\xA0"), // Windows-1252 letters and signs
                std::string("C:\\data\\cell 1\\a.kxr"),
                std::string(255, 'x')};
    default:
        break;
    }
    // Integer kinds: their own range, read from the property's reader.
    TGraphProperty probe(kind, "probe", int64_t{0});
    std::vector<TPropValue> values;
    // Candidates lie on and just beyond the usual integer limits. For a kind that accepts 0 to
    // 255, for example, 0, 1, 2, 7, 127, 128 and 255 would remain, which makes seven rounds of
    // saving.
    for (int64_t v : {int64_t{INT32_MIN}, int64_t{-129}, int64_t{-128}, int64_t{-1}, int64_t{0}, int64_t{1},
                      int64_t{2}, int64_t{7}, int64_t{127}, int64_t{128}, int64_t{255}, int64_t{256},
                      int64_t{32767}, int64_t{65535}, int64_t{16777215}, int64_t{INT32_MAX}}) {
        TPropValue parsed;
        // The candidate itself is kept, not `parsed`: the parser decides only whether the number
        // is allowed, so a wrong result from it cannot become the expected value.
        if (probe.ParseValue(std::to_string(v), parsed)) values.push_back(v);
    }
    return values;
}

std::string LayoutValueText(const TPropValue& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            // Texts are quoted so that blanks at either end and empty values can be seen in the
            // failure message.
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>)
                return '"' + x + '"';
            else {
                std::ostringstream out;
                // Seventeen significant digits tell any two different doubles apart; with the
                // default of six, a difference in the last bits would print as two equal numbers.
                out.precision(17);
                out << x;
                return out.str();
            }
        },
        v);
}

// Each test gets its own folder through Tmp. Path joins without adding a separator, so the root
// has to end with one; the same files are then reached by bare name through Tmp.ReadFile and
// Tmp.WriteFile.
class GraphLayoutTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return Tmp.Root() + name; }
    lu::test::TTempProgramFolder Tmp;
};

TEST_F(GraphLayoutTest, ANewFileHoldsTheWholeTreeWithDefaultsInOrder) {
    TMGR layout;
    FillLayout(layout);
    ASSERT_TRUE(layout.SaveToXML(Path("layout.xml")));
    const std::string text = Tmp.ReadFile("layout.xml");
    // rfind with position 0 can match only at the very start, so this is a prefix test:
    // declaration, line breaks and two-blank indent have to be exactly these.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n  <Configuration", 0),
              0u)
        << text.substr(0, 120);
    // The one Windows-1252 byte B5 becomes the two bytes C2 B5 in UTF-8.
    EXPECT_NE(text.find("Name=\"Cell \xC2\xB5"
                        "A\""),
              std::string::npos)
        << "UTF-8";
    const QDomDocument dom = ReadLayoutDom(text);
    const QDomElement root = dom.documentElement();
    EXPECT_EQ(root.tagName(), "Configuration");
    EXPECT_TRUE(root.attributes().isEmpty());
    const QDomElement config = root.firstChildElement();
    // Index 1, because the root has the same name and is match 0; it carries no attributes.
    EXPECT_EQ(AttributeOrder(text, "Configuration", 1), QStringList({"Num", "Version"}));
    EXPECT_EQ(config.attribute("Num"), "1");
    EXPECT_EQ(config.attribute("Version"), "1");
    EXPECT_EQ(ChildNames(config), QStringList({"Info", "Windows"}));
    const QDomElement info = config.firstChildElement("Info");
    EXPECT_EQ(AttributeOrder(text, "Info"),
              QStringList({"Soft", "Version", "YYYY", "MM", "DD", "Demo", "Beta"}));
    EXPECT_EQ(info.attribute("Soft"), "Ondrix Luvenor");
    EXPECT_EQ(info.attribute("Demo"), "false");
    const QDomElement windows = config.firstChildElement("Windows");
    EXPECT_EQ(windows.attribute("Num"), "1");
    EXPECT_EQ(ChildNames(windows), QStringList({"WindowsProp", "Graph"}));
    EXPECT_EQ(AttributeOrder(text, "WindowsProp"),
              QStringList({"Name", "Left", "Top", "Height", "Width", "WState"}));
    const QDomElement graph = windows.firstChildElement("Graph");
    EXPECT_EQ(graph.attribute("Num"), "1");
    EXPECT_EQ(ChildNames(graph), QStringList({"GraphStyle", "TitleStyle", "LegendStyle", "GraphUnits",
                                              "AxesStyle", "TracesStyle", "TracesParams", "Comments"}));
    const QDomElement style = graph.firstChildElement("GraphStyle");
    EXPECT_EQ(AttributeOrder(text, "GraphStyle"),
              QStringList({"HideOCVpts", "XY1prop", "GraphReprName", "GraphReprPredefined", "BackColor",
                           "AxesFontName", "AxesFontSize", "ShowOrigin", "OriginColor", "OriginStyle",
                           "OriginSize"}));
    EXPECT_EQ(style.attribute("BackColor"), "16777215");
    EXPECT_EQ(style.attribute("ShowOrigin"), "true");
    EXPECT_EQ(style.attribute("AxesFontName"), "Arial");
    EXPECT_EQ(AttributeOrder(text, "GraphUnits").size(), 26);
    EXPECT_EQ(AttributeOrder(text, "GraphUnits").last(), "Unit_capacity_div");
    QStringList axisKinds;
    // Walks the axis elements by position, since all three have the same tag and only the Axis
    // attribute tells them apart.
    for (QDomElement a = graph.firstChildElement("AxesStyle").firstChildElement(); !a.isNull();
         a = a.nextSiblingElement()) {
        EXPECT_EQ(a.tagName(), "AxisStyle");
        axisKinds << a.attribute("Axis");
    }
    EXPECT_EQ(axisKinds, QStringList({"x-axis", "y1-axis", "y2-axis"}));
    for (int i = 0; i < 3; ++i) {
        const QStringList names = AttributeOrder(text, "AxisStyle", i);
        // The Axis attribute and 19 properties. ASSERT stops the test here, because the lines
        // below index into the list and would read past a shorter one.
        ASSERT_EQ(names.size(), 20);
        EXPECT_EQ(names.first(), "Axis");
        EXPECT_EQ(names[1], "Name");
        EXPECT_EQ(names.last(), "AutoScroll");
    }
    for (const char* list : {"TracesStyle", "TracesParams", "Comments"}) {
        const QDomElement l = graph.firstChildElement(list);
        ASSERT_EQ(ChildNames(l).size(), 2) << list;
        EXPECT_EQ(l.firstChildElement().attribute("Num"), "1");
        EXPECT_EQ(l.lastChildElement().attribute("Num"), "2");
    }
    // Elements in both TracesStyle and TracesParams are named Trace. The two styles are matches 0
    // and 1, so match 2 is the first parameter set.
    EXPECT_EQ(AttributeOrder(text, "Trace", 2),
              QStringList({"Num", "FileName", "Title", "X-unit", "Y-unit", "Y2Axis", "frequency", "HLightSel",
                           "HLightNum"}));

    // Empty lists are written too.
    TMGR empty;
    empty.Windows.push_back(std::make_unique<TMGRWindows>());
    empty.Windows[0]->Graphs.push_back(std::make_unique<TMGRGraph>());
    ASSERT_TRUE(empty.SaveToXML(Path("empty.xml")));
    const QDomElement g = ReadLayoutDom(Tmp.ReadFile("empty.xml"))
                              .documentElement()
                              .firstChildElement()
                              .firstChildElement("Windows")
                              .firstChildElement("Graph");
    // A missing child comes back as a null element, so this tells an empty list element from one
    // that was left out.
    for (const char* list : {"TracesStyle", "TracesParams", "Comments"})
        EXPECT_FALSE(g.firstChildElement(list).isNull()) << list;
}

TEST_F(GraphLayoutTest, ALoadGivesTheStructureAndTheValuesBack) {
    TMGR saved;
    FillLayout(saved);
    ASSERT_TRUE(saved.SaveToXML(Path("layout.xml")));
    TMGR loaded;
    ASSERT_TRUE(loaded.LoadFromXML(Path("layout.xml")));
    // A successful load also records the path in FileName; the failing loads further down check
    // that it stays empty.
    EXPECT_EQ(std::get<std::string>(loaded.FileName.PropValue()), Path("layout.xml"));
    ASSERT_EQ(loaded.Windows.size(), 1u);
    ASSERT_EQ(loaded.Windows[0]->Graphs.size(), 1u);
    const TMGRGraph& g = *loaded.Windows[0]->Graphs[0];
    EXPECT_EQ(g.TracesStyle.size(), 2u);
    EXPECT_EQ(g.TracesParams.size(), 2u);
    EXPECT_EQ(g.Comments.size(), 2u);
    EXPECT_EQ(std::get<std::string>(loaded.Windows[0]->WindowProp.Find("Name")->PropValue()), "Cell \xB5"
                                                                                              "A");
    EXPECT_EQ(std::get<int64_t>(g.TracesStyle[1]->Find("LineColor")->PropValue()), 255);
    // Exact equality is meant: the text in the file has to hold enough digits to give back the
    // same double.
    EXPECT_EQ(std::get<double>(g.TracesParams[0]->Find("frequency")->PropValue()), 0.1);
    EXPECT_EQ(std::get<std::string>(g.TracesParams[0]->Find("FileName")->PropValue()), "a.kxr");
    EXPECT_EQ(std::get<std::string>(g.Comments[1]->Find("Text")->PropValue()), "peak?\tB")
        << "no control characters";
    EXPECT_EQ(std::get<double>(g.Y1Axis.Find("Max")->PropValue()), 2.5);
    // FillLayout never sets this property, so the value checks that an untouched default survives
    // saving and loading.
    EXPECT_EQ(std::get<bool>(g.LegendStyle.Find("Visible")->PropValue()), true);
}

TEST_F(GraphLayoutTest, HandWrittenFilesLoadWhatTheyHoldAndNoMore) {
    // The file has no Info, no numbers on Windows and Graph, and an inner element in lower case,
    // and is still expected to load. The axis kind is stricter: "X-axis" does not match "x-axis",
    // so its Max of 9 must not reach the X axis.
    Tmp.WriteFile("three.xml", "<Configuration><configuration Num=\"1\" Version=\"1\"><Windows><Graph>"
                               "<AxesStyle><AxisStyle Axis=\"X-axis\" Max=\"9\"/><AxisStyle Axis=\"y2-axis\" "
                               "Max=\"7\" DrawGrid=\"maybe\" ProcessID=\"300\"/></AxesStyle>"
                               "<TracesStyle><Trace/><Trace LineSize=\"3\"/><Trace/></TracesStyle>"
                               "</Graph></Windows></configuration></Configuration>");
    TMGR layout;
    ASSERT_TRUE(layout.LoadFromXML(Path("three.xml")));
    // at() throws if the load gave no window or graph, which ends the test instead of indexing
    // into an empty vector.
    const TMGRGraph& g = *layout.Windows.at(0)->Graphs.at(0);
    EXPECT_EQ(g.TracesStyle.size(), 3u);
    EXPECT_EQ(std::get<int64_t>(g.TracesStyle[1]->Find("LineSize")->PropValue()), 3);
    EXPECT_EQ(std::get<double>(g.XAxis.Find("Max")->PropValue()), 0.0) << "X-axis is no axis name";
    EXPECT_EQ(std::get<double>(g.Y2Axis.Find("Max")->PropValue()), 7.0);
    EXPECT_EQ(std::get<bool>(g.Y2Axis.Find("DrawGrid")->PropValue()), true) << "unreadable: the default";
    EXPECT_EQ(std::get<int64_t>(g.Y2Axis.Find("ProcessID")->PropValue()), 0) << "out of range: the default";
}

TEST_F(GraphLayoutTest, FilesThatCannotBeLoadedLeaveTheWindowsAsTheyWere) {
    TMGR good;
    FillLayout(good);
    ASSERT_TRUE(good.SaveToXML(Path("good.xml")));
    const std::string whole = Tmp.ReadFile("good.xml");
    // 100,000 elements opened and none closed: code that recursed once per level could run out of
    // stack before it ever noticed the missing end tags.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // Both texts stay well formed, so a refusal has to come from the number of nodes. The
    // processing instruction after each "x" keeps neighbouring texts from joining into one node,
    // which gives 60,000 nodes for 30,000 turns.
    std::string comments, texts; // more nodes than a layout holds elements, none of them an element
    for (int i = 0; i < 30000; ++i) {
        comments += "<!---->";
        texts += "x<?p?>";
    }
    // The cases fail for different reasons: some are not well-formed XML, the repeated Num among
    // them, while others parse but hold no inner Configuration of version 1.
    const std::pair<const char*, std::string> files[] = {
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"not xml", "Configuration Num=1"},
        {"empty", ""},
        {"version 2 only",
         "<Configuration><Configuration Num=\"1\" Version=\"2\"><Windows/></Configuration></Configuration>"},
        {"no inner configuration", "<Configuration><Windows/></Configuration>"},
        {"nested deep", "<Configuration><Configuration Version=\"1\">" + deep},
        {"many comments", "<Configuration><Configuration Num=\"1\" Version=\"1\"><Windows Num=\"1\"/>" +
                              comments + "</Configuration></Configuration>"},
        {"many texts", "<Configuration><Configuration Num=\"1\" Version=\"1\"><Windows Num=\"1\"/>" + texts +
                           "</Configuration></Configuration>"},
        {"bad attribute",
         "<Configuration><Configuration Version=\"1\"><Windows Num=\"1\" Num=\"2\"/></Configuration>"
         "</Configuration>"},
    };
    for (const auto& [what, content] : files) {
        Tmp.WriteFile("bad.xml", content);
        // A fresh, filled layout for each case, so that the checks below can see whether a failed
        // load cleared or replaced anything. It was neither loaded nor saved before, hence the
        // empty file name.
        TMGR layout;
        FillLayout(layout);
        EXPECT_FALSE(layout.LoadFromXML(Path("bad.xml"))) << what;
        ASSERT_EQ(layout.Windows.size(), 1u) << what;
        EXPECT_EQ(layout.Windows[0]->Graphs[0]->TracesStyle.size(), 2u) << what;
        EXPECT_EQ(std::get<std::string>(layout.FileName.PropValue()), "") << what;
    }
    TMGR layout;
    EXPECT_FALSE(layout.LoadFromXML(Path("missing.xml")));
}

TEST_F(GraphLayoutTest, SavingAgainKeepsTheLayoutAndOtherVersionsAndRefusesForeignFiles) {
    TMGR layout;
    FillLayout(layout);
    ASSERT_TRUE(layout.SaveToXML(Path("layout.xml")));
    // Saved again with two windows: the same inner element, its windows replaced.
    layout.Windows.push_back(std::make_unique<TMGRWindows>());
    ASSERT_TRUE(layout.SaveToXML(Path("layout.xml")));
    QDomElement root = ReadLayoutDom(Tmp.ReadFile("layout.xml")).documentElement();
    ASSERT_EQ(ChildNames(root), QStringList({"Configuration"}));
    EXPECT_EQ(root.firstChildElement().attribute("Num"), "1");
    // Info appears once and Windows twice: the second save replaces the content of its own element
    // rather than adding to it.
    EXPECT_EQ(ChildNames(root.firstChildElement()), QStringList({"Info", "Windows", "Windows"}));
    EXPECT_EQ(root.firstChildElement().firstChildElement("Info").attribute("Soft"), "Ondrix Luvenor");

    // A file of another version only: its layout stays, ours comes beside it with the next number.
    const std::string other =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration><Configuration Num=\"1\" Version=\"2\">"
        "<Windows Num=\"1\"/></Configuration></Configuration>\n";
    Tmp.WriteFile("other.xml", other);
    ASSERT_TRUE(layout.SaveToXML(Path("other.xml")));
    const std::string text = Tmp.ReadFile("other.xml");
    // The search starts at 1 to step over the declaration at position 0, so any hit would be a
    // second one.
    EXPECT_EQ(text.find("<?xml", 1), std::string::npos) << "one declaration";
    root = ReadLayoutDom(text).documentElement();
    ASSERT_EQ(ChildNames(root), QStringList({"Configuration", "Configuration"}));
    EXPECT_EQ(root.firstChildElement().attribute("Version"), "2");
    // Num 1 is taken by the other version's element, so the new one gets 2; Version still tells
    // whose it is.
    EXPECT_EQ(root.lastChildElement().attribute("Num"), "2");
    EXPECT_EQ(root.lastChildElement().attribute("Version"), "1");
    TMGR back;
    ASSERT_TRUE(back.LoadFromXML(Path("other.xml")));
    // The other version's element comes first and holds one window, so two windows prove that the
    // load chose by version and not by position.
    EXPECT_EQ(back.Windows.size(), 2u);

    // Files that are not layouts this program reads are left alone.
    for (const std::string& foreign :
         {std::string("not xml at all"), std::string("<Settings><a/></Settings>"),
          std::string("<Configuration><Configuration Version=\"1\">")}) {
        Tmp.WriteFile("foreign.xml", foreign);
        // Saving into an existing file has to read it first, so what cannot be read as a layout, a
        // cut-off file included, makes the save fail before anything is written.
        EXPECT_FALSE(layout.SaveToXML(Path("foreign.xml"))) << foreign;
        EXPECT_EQ(Tmp.ReadFile("foreign.xml"), foreign);
    }
}

// An element of 200,000 attributes kept a parser busy for minutes: refused before parsing, the windows
// and the file as they were, with the reason. Every element a layout of ours writes holds at most half
// the limit.
TEST_F(GraphLayoutTest, AnElementOfManyAttributesIsRefusedUnparsed) {
    TMGR layout;
    FillLayout(layout);
    ASSERT_TRUE(layout.SaveToXML(Path("layout.xml")));
    const std::string ours = Tmp.ReadFile("layout.xml");
    QXmlStreamReader reader(QByteArray::fromStdString(ours));
    qsizetype most = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            most = std::max(most, reader.attributes().size());
    // The margin of two is deliberate: GraphUnits with its 26 attributes gives 52 against the
    // limit of 64. An element that grows beyond 32 attributes fails here well before the program
    // would refuse its own files.
    EXPECT_LE(most * 2, kMaxLayoutAttributes);

    std::string wide = "<Windows Num=\"1\"";
    // The names a0, a1 and so on all differ, so a repeated attribute cannot be the reason for the
    // refusal.
    for (int k = 0; k < 200000; ++k)
        wide += " a" + std::to_string(k) + "=\"\"";
    const std::string hostile = "<Configuration>\n<Configuration Num=\"1\" Version=\"1\">\n" + wide +
                                "/>\n</Configuration>\n</Configuration>\n";
    Tmp.WriteFile("wide.xml", hostile);
    // ReadLayoutTree reports by exception, while LoadFromXML and SaveToXML below turn the same
    // refusal into false. ADD_FAILURE is reached only if nothing was thrown.
    try {
        ReadLayoutTree(Path("wide.xml"));
        ADD_FAILURE() << "read";
    } catch (const lu::foundation::EResult& e) {
        EXPECT_EQ(e.ResultText, "layout file refused: an element with more than 64 attributes (line 3)");
    }
    EXPECT_FALSE(layout.LoadFromXML(Path("wide.xml")));
    ASSERT_EQ(layout.Windows.size(), 1u);
    EXPECT_EQ(layout.Windows[0]->Graphs[0]->TracesStyle.size(), 2u);
    EXPECT_EQ(std::get<std::string>(layout.FileName.PropValue()), "");
    EXPECT_FALSE(layout.SaveToXML(Path("wide.xml")));
    EXPECT_EQ(Tmp.ReadFile("wide.xml"), hostile);
}

TEST_F(GraphLayoutTest, AFailedWindowSaveLeavesTheFileAsItWas) {
    // A window whose graph is missing cannot be written.
    TMGR layout;
    FillLayout(layout);
    ASSERT_TRUE(layout.SaveToXML(Path("layout.xml")));
    const std::string before = Tmp.ReadFile("layout.xml");
    // The null graph comes after a complete one, so a save that wrote straight into the file could
    // already have overwritten part of it when it fails.
    layout.Windows[0]->Graphs.push_back(nullptr);
    EXPECT_FALSE(layout.SaveToXML(Path("layout.xml")));
    EXPECT_EQ(Tmp.ReadFile("layout.xml"), before);
}

// Every property of every element a layout file holds, set to each value its kind can hold, saved to
// the file and loaded back: each comes back as the value put in. The properties are those of the layout's own
// sets (a window, a graph with two of each list); that they are all the file holds is checked against
// the written tree. Control characters other than tab, CR and LF are written '?' on purpose (an XML
// file cannot hold them) and are not tried.
TEST_F(GraphLayoutTest, EveryValueOfEveryPropertyReadsBackAsItWasSaved) {
    TMGR saved;
    FillLayout(saved);
    // Collected once and used in every round; the test changes values only, never the number of
    // windows, graphs or list entries, so the pointers stay good.
    const std::vector<TGraphProperties_XML*> sets = LayoutPropertySets(saved);
    int properties = 0;
    for (TGraphProperties_XML* set : sets)
        properties += set->Count();
    ASSERT_TRUE(saved.SaveToXML(Path("every.xml")));
    const TLayoutNode tree = ReadLayoutTree(Path("every.xml"));
    const TLayoutNode* windows = LayoutElementNamed(tree, "Windows");
    ASSERT_NE(windows, nullptr);
    // Guards the coverage of the test: if the file gained a property set that LayoutPropertySets
    // does not walk, the written tree would hold more attributes than `properties` and this would
    // fail.
    ASSERT_EQ(AttributeCount(*windows) - StructuralAttributeCount(*windows), properties)
        << "every attribute of the windows is a property of a set walked";

    // One value of each property a save: the longest list of values of a kind sets the number of saves.
    // Each property read back is compared with the value the test put into it (a property left at its
    // default with its default).
    std::vector<std::string> differences;
    int tried = 0;
    // There is no fixed end: the loop stops in the first round in which no kind has a value left.
    // A Boolean, for instance, is false in round 0, true in round 1 and at its default from round
    // 2 on, while the reals go on to round 9 or 10.
    for (size_t round = 0;; ++round) {
        bool any = false;
        // Indexed by set and then by property. Both branches below add exactly one entry, so
        // put[s][i] always belongs to property i of set s.
        std::vector<std::vector<TPropValue>> put(sets.size());
        for (size_t s = 0; s < sets.size(); ++s)
            for (int i = 0; i < sets[s]->Count(); ++i) {
                const std::vector<TPropValue> values = LayoutTrialValues(sets[s]->At(i)->Kind());
                if (round < values.size()) {
                    sets[s]->At(i)->SetPropValue(values[round]);
                    put[s].push_back(values[round]);
                    any = true;
                } else {
                    // The default is read back after the reset and becomes the expected value,
                    // because it differs from property to property.
                    sets[s]->At(i)->Reset();
                    put[s].push_back(sets[s]->At(i)->PropValue());
                }
            }
        if (!any) break;
        // Without this the save would merge into the file of the previous round; each round is to
        // test a newly written file.
        std::filesystem::remove(Path("every.xml"));
        ASSERT_TRUE(saved.SaveToXML(Path("every.xml")));
        TMGR loaded;
        ASSERT_TRUE(loaded.LoadFromXML(Path("every.xml")));
        const std::vector<TGraphProperties_XML*> back = LayoutPropertySets(loaded);
        // The two lists are walked with the same indexes below, so a different number of sets has
        // to stop the test.
        ASSERT_EQ(back.size(), sets.size());
        for (size_t s = 0; s < sets.size(); ++s)
            for (int i = 0; i < sets[s]->Count(); ++i) {
                const TPropValue& was = put[s][static_cast<size_t>(i)];
                const TPropValue& is = back[s]->At(i)->PropValue();
                ++tried;
                // 0.0 == -0.0 is true, so a lost sign is looked for separately. The second
                // std::get is reached only when the two compare equal, which means that `is` holds
                // a double as well.
                if (!(was == is) ||
                    (std::holds_alternative<double>(was) &&
                     std::signbit(std::get<double>(was)) != std::signbit(std::get<double>(is))))
                    differences.push_back("set " + std::to_string(s) + " " + sets[s]->At(i)->Name() + ": " +
                                          LayoutValueText(was) + " read back " + LayoutValueText(is));
            }
    }
    // A lower bound on the comparisons made, so that the test cannot pass by having walked empty
    // sets or empty value lists.
    EXPECT_GT(tried, 2000);
    std::string list;
    for (const std::string& d : differences)
        list += d + "\n";
    EXPECT_TRUE(differences.empty()) << differences.size() << " of " << tried << " values differ:\n" << list;
}

TEST(GraphProperties, ObserversPropertiesAndSets) {
    TAxisStyle_XML axis(kLayoutAxisY2);
    // Creation does not reset: the plain defaults.
    EXPECT_EQ(std::get<std::string>(axis.Find("Name")->PropValue()), "");
    EXPECT_EQ(std::get<bool>(axis.Find("DrawGrid")->PropValue()), true);
    // Resetting the set applies the defaults of its axis kind, here the Y2 names and no grid.
    // Resetting the property alone, further down, brings back the property's own default, which is
    // true for DrawGrid.
    axis.Reset();
    EXPECT_EQ(std::get<std::string>(axis.Find("Name")->PropValue()), "Y2-Axis");
    EXPECT_EQ(std::get<std::string>(axis.Find("ShortName")->PropValue()), "Y2");
    EXPECT_EQ(std::get<bool>(axis.Find("DrawGrid")->PropValue()), false);
    EXPECT_EQ(std::get<double>(axis.Find("Min")->PropValue()), 0.0);
    EXPECT_EQ(std::get<double>(axis.Find("Max")->PropValue()), 1.0);

    // Declared after `axis` and so destroyed before it; both registered observers are taken off
    // again before the test ends. `stranger` is never added: removing it must do nothing.
    TCountingObserver onSet, onProperty, stranger;
    axis.AddObserver(&onSet);
    axis.AddObserver(&onSet);
    axis.RemoveObserver(&stranger);
    TGraphProperty* grid = axis.Find("DrawGrid");
    grid->AddObserver(&onProperty);
    // A text put into a Boolean property is stored as it is: SetPropValue does not hold the value
    // to the property's kind.
    grid->SetPropValue(std::string("yes"));
    EXPECT_EQ(std::get<std::string>(grid->PropValue()), "yes");
    EXPECT_EQ(onProperty.Calls, 1);
    // Each observer gets the object it registered with: the property's observer sees the property,
    // the set's observer sees the set, although one change triggers both.
    EXPECT_EQ(onProperty.Last, grid);
    EXPECT_EQ(onSet.Calls, 1) << "added twice, called once";
    EXPECT_EQ(onSet.Last, &axis);
    axis.Find("Title")->SetPropValue(std::string("E"));
    EXPECT_EQ(onSet.Calls, 2) << "the set hears each of its properties";
    grid->Reset();
    EXPECT_EQ(std::get<bool>(grid->PropValue()), true);
    EXPECT_EQ(onProperty.Calls, 1) << "Reset is quiet";
    axis.RemoveObserver(&onSet);
    grid->SetPropValue(false);
    // Still 2 after another change, since the observer was removed from the set just before.
    EXPECT_EQ(onSet.Calls, 2);
    EXPECT_EQ(stranger.Calls, 0);
    grid->RemoveObserver(&onProperty);

    // A set written into an element: one attribute per property, in order, named after it.
    TLayoutNode e;
    TCommentStyle_XML comment;
    comment.Find("PositionY")->SetPropValue(int64_t{-4});
    ASSERT_TRUE(comment.SaveToXML(e));
    // Only PositionY was set, yet all four attributes are written, the others with their defaults.
    ASSERT_EQ(e.Attributes.size(), 4u);
    EXPECT_EQ(e.Attributes[0].first, "Text");
    EXPECT_EQ(e.Attributes[1], std::make_pair(QString("Visible"), QString("false")));
    EXPECT_EQ(e.Attributes[3], std::make_pair(QString("PositionY"), QString("-4")));
}

} // namespace
