#include "link/Kv_View.h"

TKv_View* KV_View = nullptr;

void Kv_View_Reset() {
    KV_View = nullptr;
}

TKv_View& View() {
    // Stateless: every method of the base class does nothing.
    static TKv_View none;
    return KV_View ? *KV_View : none;
}
