#include "app/Kv_Variables.h"

Kv_Variables_Record KV;

void Kv_Variables_Reset() {
    KV = {};
}
