/*
 * Keeps two lists inside SCR: script blocks, appended from slot 1, and a first-in, first-out queue
 * of event bytes whose element 0 holds the count.
 */
#include "link/Kv_SCR_Command.h"

Kv_SCR_Command_Record SCR;
SCR_Loader_Steps SCR_Loader;

void Kv_SCR_Command_Reset() {
    SCR = {};
    SCR_Loader = {};
}

void set_SCR_Block(int scr_number) {
    // A builder never writes past the store.
    if (SCR.SCR_Block_Cnt >= SCR_Block_Max) return;
    ++SCR.SCR_Block_Cnt;
    SCR.SCR_Block[SCR.SCR_Block_Cnt] = scr_number;
}

// Leaves the count at 1 though the step sits in slot 2, so a further set_SCR_Block would overwrite
// the step.
void set_SCR_Block_Step(Byte in_step) {
    SCR.SCR_Block_Cnt = 0;
    set_SCR_Block(SCR_Global_NEW_Script);
    set_SCR_Block(in_step);
    SCR.SCR_Block_Cnt = 1;
}

// An event already waiting keeps its place; a new one is silently dropped when the queue is full.
void Set_SCR_Event_Command(Byte in_Event) {
    auto& q = SCR.SCR_Event_Command;
    const int count = q[0];
    for (int i = 1; i <= count && i <= SCR_Event_Command_Max; ++i)
        if (q[i] == in_Event) return;
    if (count >= SCR_Event_Command_Max) return;
    q[0] = static_cast<Byte>(count + 1);
    q[count + 1] = in_Event;
}

// Returns 0 for an empty queue, so a queued 0 would look the same.
Byte Get_SCR_Event_Command() {
    auto& q = SCR.SCR_Event_Command;
    if (q[0] == 0) return 0;
    const Byte event = q[1];
    const int count = q[0] > SCR_Event_Command_Max ? SCR_Event_Command_Max : q[0];
    for (int i = 1; i < count; ++i)
        q[i] = q[i + 1];
    q[count] = 0;
    q[0] = static_cast<Byte>(count - 1);
    return event;
}

void Drop_SCR_Event_Command(Byte in_Event) {
    auto& q = SCR.SCR_Event_Command;
    const int count = q[0] > SCR_Event_Command_Max ? SCR_Event_Command_Max : q[0];
    // Compacts in place: dropping 5 from 5, 7, 5 leaves 7, clears slots 2 and 3 and sets the count
    // to 1.
    int kept = 0;
    for (int i = 1; i <= count; ++i)
        if (q[i] != in_Event) q[++kept] = q[i];
    for (int i = kept + 1; i <= count; ++i)
        q[i] = 0;
    q[0] = static_cast<Byte>(kept);
}
