// Fixtures for the value-object tests.
#pragma once
#include "KUVException_Impl.h"
#include "KUV_Scalars.h"
#include <functional>
#include <string>
#include <vector>

// Holds one count on a value and gives it back with DeleteKUV.
template <class T>
class Held {
public:
    Held(T* p = nullptr) : p_(p) {}
    ~Held() { DeleteKUV(p_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_;
};

// Counts the updates it hears and remembers the value it was called with.
class CountingObserver : public KUV_Observer {
public:
    void update(KUV* value) override {
        ++calls;
        last = value;
        if (onUpdate) onUpdate(value);
    }
    int calls = 0;
    KUV* last = nullptr;
    std::function<void(KUV*)> onUpdate;
};

// Runs f; expects a library exception of kind E by pointer; answers its message
// and gives the exception back.
template <class E, class F>
std::string kuvThrown(F f) {
    try {
        f();
    } catch (KUVException* e) {
        std::string m = e->getMessage();
        if (m != e->getMessageText()) m += " <message slots differ>";
        if (!dynamic_cast<E*>(e)) m = "<other kind> " + m;
        DeleteKUVException(e);
        return m;
    } catch (...) {
        return "<other exception>";
    }
    return "<nothing thrown>";
}

inline GUID guidOf(uint32_t d1, uint16_t d2 = 0, uint16_t d3 = 0, std::vector<uint8_t> d4 = {}) {
    GUID g{};
    g.Data1 = d1;
    g.Data2 = d2;
    g.Data3 = d3;
    for (size_t i = 0; i < d4.size() && i < 8; ++i) g.Data4[i] = d4[i];
    return g;
}

inline std::string text(const char* s) { return s ? s : "<null>"; }
