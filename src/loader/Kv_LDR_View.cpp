#include "loader/Kv_LDR_View.h"

TLDR_View* KV_LDR_View = nullptr;

void Kv_LDR_View_Reset() {
    KV_LDR_View = nullptr;
}

TLDR_View& LDR_View() {
    // Stateless: every method of the base class does nothing.
    static TLDR_View none;
    return KV_LDR_View ? *KV_LDR_View : none;
}
