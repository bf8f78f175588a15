#pragma once
// The window a part of the core speaks to. Each window's view interface declares one of
// these; the window sets itself while it exists. Without a window every call goes to the
// interface's own do-nothing methods, so the core runs without windows (tests, benchmarks).

template <class T> class TView_Of {
public:
    T& operator()() const { return FView ? *FView : None(); }
    void Set(T* in_View) { FView = in_View; }
    // Forgets in_View when it is the one set: a window going away.
    void Clear(const T* in_View) {
        if (FView == in_View) FView = nullptr;
    }
    bool Is_Set() const { return FView != nullptr; }

private:
    // Stateless: every method of an interface's base class does nothing.
    static T& None() {
        static T none;
        return none;
    }
    T* FView = nullptr;
};
