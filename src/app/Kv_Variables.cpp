#include "app/Kv_Variables.h"

Kv_Variables_Record KV;
