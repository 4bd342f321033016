#pragma once
// A seam: a service that a subsystem needs from a later one (or from the window layer), declared by
// the subsystem in its Services.h and bound by the program's start-up in one place. An unbound seam
// gives the subsystem's default answer; a required one must be bound in the assembled program (the
// start-up test checks it).
//
// A subsystem's services struct is its seam list (it derives from TSeamList) and hands itself to each
// of its seams, which add themselves to it as they are constructed: a seam cannot be declared without
// being listed, so the start-up check and the unbinding at shutdown see every one.
//
// Binding and reading are thread-safe: plain values (pointers, function pointers, handles) sit in an
// atomic, anything else (std::function) behind a mutex and is read as a copy.
#include <atomic>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace lu::platform {

enum class ESeam {
    // The assembled program binds it: the start-up test fails while it is unbound.
    Required,
    // A real option: a test clock, an override. Unbound, the subsystem does its own thing.
    Optional,
    // Its provider is not built yet: unbound in the program, the subsystem gives the answer written beside
    // it. The start-up test lists it by name, and so does the log in debug mode, so that a missing feature
    // is never taken for an option. Bound, it works as any seam.
    Pending,
};

class TSeamBase;

// The seams of one subsystem, in the order they are declared. The services struct derives from it, so
// the list is whole as soon as the struct is constructed (a function-local static, made on first use
// whatever the order in which the program's files are initialised). Every list alive is known to
// SeamLists().
class TSeamList {
public:
    // `subsystem` is the prefix of its seams' names ("graphs" for "graphs.FormulaEditor").
    explicit TSeamList(const char* subsystem);
    ~TSeamList();
    TSeamList(const TSeamList&) = delete;
    TSeamList& operator=(const TSeamList&) = delete;

    const char* Subsystem() const { return SubsystemName; }
    // The seams in their order of declaration.
    std::vector<const TSeamBase*> Seams() const;
    // Unbinds every seam, the last declared first.
    void UnbindAll();

private:
    friend class TSeamBase;
    void Add(TSeamBase* seam);

    const char* SubsystemName;
    mutable std::mutex M;
    std::vector<TSeamBase*> List;
};

// Every seam list alive, in the order they were made.
std::vector<TSeamList*> SeamLists();

class TSeamBase {
public:
    TSeamBase(TSeamList& list, const char* name, ESeam kind) : SeamName(name), SeamKind(kind) {
        list.Add(this);
    }
    virtual ~TSeamBase() = default;
    TSeamBase(const TSeamBase&) = delete;
    TSeamBase& operator=(const TSeamBase&) = delete;

    const char* Name() const { return SeamName; }
    ESeam Kind() const { return SeamKind; }
    bool Required() const { return SeamKind == ESeam::Required; }
    virtual bool Bound() const = 0;
    virtual void Unbind() = 0;

private:
    const char* SeamName;
    ESeam SeamKind;
};

namespace detail {
template <class T> bool IsSet(const T& value) {
    if constexpr (std::is_constructible_v<bool, const T&>)
        return static_cast<bool>(value);
    else
        return value != T{};
}
} // namespace detail

template <class T> class TSeam final : public TSeamBase {
    static constexpr bool kAtomic = std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(void*);

public:
    // Adds itself to `list`, the services struct it is a member of.
    TSeam(TSeamList& list, const char* name, ESeam kind) : TSeamBase(list, name, kind) {}

    // Binds the service; an empty value unbinds it.
    void Bind(T value) {
        if constexpr (kAtomic) {
            Store.store(value);
        } else {
            std::lock_guard lock(M);
            Store = std::move(value);
        }
    }
    void Unbind() override { Bind(T{}); }

    // The bound service, or the empty value.
    T Get() const {
        if constexpr (kAtomic) {
            return Store.load();
        } else {
            std::lock_guard lock(M);
            return Store;
        }
    }
    bool Bound() const override { return detail::IsSet(Get()); }

private:
    std::conditional_t<kAtomic, std::atomic<T>, T> Store{};
    mutable std::mutex M; // for the non-atomic store
};

// What the start-up test reads of a subsystem's seams.
struct TSeamState {
    std::string Name;
    ESeam Kind = ESeam::Optional;
    bool Required = false;
    bool Bound = false;
};

inline std::vector<TSeamState> SeamStates(const std::vector<const TSeamBase*>& seams) {
    std::vector<TSeamState> out;
    out.reserve(seams.size());
    for (const TSeamBase* s : seams)
        out.push_back({s->Name(), s->Kind(), s->Required(), s->Bound()});
    return out;
}

} // namespace lu::platform
