#pragma once
// A configuration and a vehicle record with every field away from its start value, for
// tests that save, load, send or compare whole records (CFG_Record and CAR_Record have ==).

#include "config/Kv_CFG.h"

// Both switch states, slot 1 with the top bit of its code set, slot 3 with a non-ASCII
// name, slots 2 and 4..8 empty, a vehicle number with a blank.
CFG_Record Test_Full_Config();
// Every text filled, non-ASCII included.
CAR_Record Test_Full_Car();
