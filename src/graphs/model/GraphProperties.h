#pragma once
// Named, typed values grouped in sets, one set per element of the graph layout file, and the
// observers that hear their changes. A property keeps the value it was made with as its default;
// setting a value notifies the property's observers, among them the set that owns it, which passes the
// news on to its own observers. Observers are not owned. Main thread only.
#include <QString>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace lu::graphs {

// One node of a layout file: an element with its attributes in their order and its children, or a
// text or a comment (Name holds its content). Children keep their place when others are added.
struct TLayoutNode {
    enum EKind { Element, Text, Comment };
    EKind Kind = Element;
    QString Name;
    std::vector<std::pair<QString, QString>> Attributes;
    std::list<TLayoutNode> Children;

    // Replaces the value of an attribute in its place, or appends it.
    void SetAttribute(const QString& name, const QString& value);
    bool HasAttribute(const QString& name) const;
    QString Attribute(const QString& name) const; // empty when absent
    TLayoutNode& AddChild(const QString& name);
    // The first child element of that name (exactly, or without regard to case); nullptr when none.
    const TLayoutNode* FirstChild(const QString& name, bool anyCase = false) const;
    TLayoutNode* FirstChild(const QString& name, bool anyCase = false);
    bool NameIs(const char* name) const; // without regard to case
};

class IObserver {
public:
    virtual ~IObserver() = default;
    virtual void UpdateObserver(const void* subject) = 0;
};

class IObservable {
public:
    virtual ~IObservable() = default;
    virtual void AddObserver(IObserver* observer) = 0;
    virtual void RemoveObserver(IObserver* observer) = 0;
    virtual void NotifyObservers() = 0;
};

// The observers of one subject, in the order of registration, each once.
class TObservable final : public IObservable {
public:
    explicit TObservable(const void* subject) : Subject(subject) {}
    void AddObserver(IObserver* observer) override;
    void RemoveObserver(IObserver* observer) override;
    void NotifyObservers() override;
    int Count() const { return static_cast<int>(Observers.size()); }

private:
    std::vector<IObserver*> Observers;
    const void* Subject;
};

// What a property holds: a Boolean, an integer, a real or a Windows-1252 text. The kind of a value
// comes from the value itself, not from the property's kind.
using TPropValue = std::variant<bool, int64_t, double, std::string>;

// The kind a property names; it fixes the text form read back from a layout file.
enum class EPropKind {
    Boolean,
    Int8,
    Int32,
    UInt8,
    UInt16,
    Single,
    Double,
    PointerStyle,
    TColor,
    AnsiString,
    TPenStyle,
    TLegendAlign,
    TLineStyle,
    WinState,
};

class TGraphProperty final : public IObservable {
public:
    TGraphProperty(EPropKind kind, std::string name, TPropValue defaultValue);

    // Back to the default, without notification.
    void Reset() { Value = Default; }
    // Takes the value whatever its kind, then notifies.
    void SetPropValue(TPropValue value);
    const TPropValue& PropValue() const { return Value; }
    const TPropValue& DefaultValue() const { return Default; }
    const std::string& Name() const { return PropName; }
    EPropKind Kind() const { return PropKind; }

    void AddObserver(IObserver* observer) override { Observable.AddObserver(observer); }
    void RemoveObserver(IObserver* observer) override { Observable.RemoveObserver(observer); }
    void NotifyObservers() override;

    // The attribute text of the value; the value read back from such a text for this kind (false
    // for a text the kind cannot take).
    std::string ValueText() const;
    bool ParseValue(const std::string& text, TPropValue& value) const;

private:
    TObservable Observable;
    EPropKind PropKind;
    std::string PropName;
    TPropValue Value;
    TPropValue Default;
};

// An ordered set of properties, owned; the order is the attribute order of its element.
class TGraphProperties_XML : public IObserver, public IObservable {
public:
    TGraphProperties_XML() : Observable(this) {}
    ~TGraphProperties_XML() override;
    TGraphProperties_XML(const TGraphProperties_XML&) = delete;
    TGraphProperties_XML& operator=(const TGraphProperties_XML&) = delete;

    // Appends the property (the set owns it); with observe the set hears its changes.
    TGraphProperty* AddGraphProperty(std::unique_ptr<TGraphProperty> property, bool observe);
    TGraphProperty* Add(EPropKind kind, const std::string& name, TPropValue defaultValue) {
        return AddGraphProperty(std::make_unique<TGraphProperty>(kind, name, std::move(defaultValue)), true);
    }
    // nullptr when the set has no property of that name.
    TGraphProperty* Find(const std::string& name) const;
    int Count() const { return static_cast<int>(Properties.size()); }
    TGraphProperty* At(int index) const { return Properties[static_cast<size_t>(index)].get(); }

    void UpdateObserver(const void* subject) override;
    void AddObserver(IObserver* observer) override { Observable.AddObserver(observer); }
    void RemoveObserver(IObserver* observer) override { Observable.RemoveObserver(observer); }
    void NotifyObservers() override;

    virtual void Reset();
    // One attribute per property, in order, named after it. False on a failure.
    virtual bool SaveToXML(TLayoutNode& node) const;
    // Each property from its attribute in the writer's text form; a missing or unreadable attribute
    // gives the default. False on a failure.
    virtual bool LoadFromXML(const TLayoutNode& node);

private:
    TObservable Observable;
    std::vector<std::unique_ptr<TGraphProperty>> Properties;
};

} // namespace lu::graphs
