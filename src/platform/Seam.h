#pragma once
// A seam: a service that a subsystem needs from a later one (or from the window layer), declared by
// the subsystem in its Services.h and bound by the program's start-up in one place. An unbound seam
// gives the subsystem's default answer; a required one must be bound in the assembled program (the
// start-up test checks it).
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

enum class ESeam { Required, Optional };

class TSeamBase {
public:
    TSeamBase(const char* name, ESeam kind) : SeamName(name), SeamKind(kind) {}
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
    TSeam(const char* name, ESeam kind) : TSeamBase(name, kind) {}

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
    bool Required = false;
    bool Bound = false;
};

inline std::vector<TSeamState> SeamStates(const std::vector<const TSeamBase*>& seams) {
    std::vector<TSeamState> out;
    out.reserve(seams.size());
    for (const TSeamBase* s : seams) out.push_back({s->Name(), s->Required(), s->Bound()});
    return out;
}

} // namespace lu::platform
