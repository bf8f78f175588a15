#include "sim/Sim_Car.h"

#include <algorithm>
#include <cstdlib>

namespace {

// One leg of the cycle: its length in steps and the speed at its end, reached evenly from
// the speed at its start. A leg that stands still with Rev set revs the engine once.
struct Leg {
    int Steps;
    int Speed;
    bool Rev = false;
};

constexpr std::array<Leg, 11> Legs = {{
    {120, 0, true}, // idling after the start
    {100, 50},      // into town
    {150, 50},
    {80, 0}, // a red light
    {80, 0},
    {150, 90}, // out of town, onto the motorway
    {120, 120},
    {150, 120},
    {100, 60}, // off again
    {100, 60},
    {90, 0}, // parked, and round again
}};

constexpr int Lap_Steps() {
    int n = 0;
    for (const Leg& leg : Legs)
        n += leg.Steps;
    return n;
}

// Gears: km/h per 1000 rpm (tenths) and the speeds at which the next gear goes in.
constexpr std::array<int, 6> Gear_Ratio = {75, 130, 200, 280, 360, 450};
constexpr std::array<int, 5> Gear_Up = {18, 32, 50, 68, 88};

constexpr int Throttle_Closed = 14; // %
constexpr int Cold = 20;
constexpr int Warm = 90;
constexpr int Warm_Up_Steps = 40; // per °C

// Up and down between 0 and in_Top, one step per tick.
int Wave(std::uint32_t in_Tick, int in_Top) {
    const std::uint32_t period = 2u * static_cast<std::uint32_t>(in_Top);
    const int phase = static_cast<int>(in_Tick % period);
    return phase <= in_Top ? phase : static_cast<int>(period) - phase;
}

// The extra engine speed of a rev at standstill, steps 40..70 of its leg.
int Rev(int in_At) {
    return std::max(0, 2400 - 160 * std::abs(in_At - 55));
}

std::uint8_t Percent(int in_Value) {
    return static_cast<std::uint8_t>(std::clamp(in_Value, 0, 100) * 255 / 100);
}

std::uint8_t Low(int in_Value) {
    return static_cast<std::uint8_t>(in_Value & 0xFF);
}

std::uint8_t High(int in_Value) {
    return static_cast<std::uint8_t>((in_Value >> 8) & 0xFF);
}

} // namespace

Sim_Car_Values Sim_Car_At(std::uint32_t in_Step) {
    int at = static_cast<int>(in_Step % Lap_Steps());
    int from = 0; // every lap ends standing
    const Leg* leg = &Legs.front();
    for (const Leg& l : Legs) {
        leg = &l;
        if (at < l.Steps) break;
        at -= l.Steps;
        from = l.Speed;
    }
    const int change = leg->Speed - from;

    Sim_Car_Values v;
    v.Speed = from + change * at / leg->Steps;
    const int idle = 790 + 10 * Wave(in_Step, 4);
    if (v.Speed == 0 && change == 0) {
        const int rev = leg->Rev ? Rev(at) : 0;
        v.RPM = idle + rev;
        v.Throttle = Throttle_Closed + rev / 60;
        v.Load = 20 + Wave(in_Step, 2) + rev / 80;
        v.MAP = 32 + Wave(in_Step, 2) + rev / 100;
    } else {
        const auto gear = static_cast<std::size_t>(
            std::count_if(Gear_Up.begin(), Gear_Up.end(), [&](int s) { return v.Speed >= s; }));
        // Below the speed of the first gear the clutch slips.
        v.RPM = std::max(idle + 300, v.Speed * 10000 / Gear_Ratio[gear]) + 5 * Wave(in_Step, 3);
        if (change > 0) { // accelerating
            v.Throttle = 35 + v.Speed / 4;
            v.Load = 70 + Wave(in_Step, 5);
            v.MAP = 80 + Wave(in_Step, 6);
        } else if (change < 0) { // braking with the engine
            v.Throttle = Throttle_Closed;
            v.Load = 8 + Wave(in_Step, 2);
            v.MAP = 24 + Wave(in_Step, 2);
        } else { // cruising
            v.Throttle = 18 + v.Speed / 8 + Wave(in_Step, 2);
            v.Load = 28 + v.Speed / 5 + Wave(in_Step, 3);
            v.MAP = 38 + v.Speed / 5 + Wave(in_Step, 2);
        }
    }
    // The engine warms up evenly; then the thermostat keeps it close to Warm.
    const std::uint32_t warmed = in_Step / Warm_Up_Steps;
    v.Coolant =
        warmed < Warm - Cold ? Cold + static_cast<int>(warmed) : Warm - 1 + Wave(in_Step / 25, 2);
    v.Intake = Cold + (v.Coolant - Cold) / 7 + Wave(in_Step / 30, 1);
    v.MAF = v.RPM * v.Load * 15 / 1000;
    return v;
}

bool Sim_Car_Data(std::uint32_t in_Code, bool in_J1939, const Sim_Car_Values& in_Values,
                  Sim_CAN_Data& out_Data) {
    const Sim_Car_Values& v = in_Values;
    if (!in_J1939) {
        if ((in_Code & 0xFFFF00FFu) != 0x02010000u) return false;
        const auto pid = static_cast<std::uint8_t>(in_Code >> 8);
        int a = 0;
        int b = -1; // one data byte only
        switch (pid) {
        case 0x04:
            a = Percent(v.Load);
            break;
        case 0x05:
            a = v.Coolant + 40;
            break;
        case 0x0B:
            a = v.MAP;
            break;
        case 0x0C:
            a = High(v.RPM * 4);
            b = Low(v.RPM * 4);
            break;
        case 0x0D:
            a = v.Speed;
            break;
        case 0x0F:
            a = v.Intake + 40;
            break;
        case 0x10:
            a = High(v.MAF);
            b = Low(v.MAF);
            break;
        case 0x11:
            a = Percent(v.Throttle);
            break;
        default:
            return false;
        }
        out_Data = {static_cast<std::uint8_t>(b < 0 ? 3 : 4),    0x41, pid,  Low(a),
                    static_cast<std::uint8_t>(b < 0 ? 0xAA : b), 0xAA, 0xAA, 0xAA};
        return true;
    }
    // Parameter groups, multi-byte values low byte first.
    switch ((in_Code >> 8) & 0xFFFF) {
    case 0xFEF1: { // vehicle speed, 1/256 km/h; parking brake set while standing
        const int speed = v.Speed * 256;
        out_Data = {static_cast<std::uint8_t>(v.Speed == 0 ? 0xF7 : 0xF3),
                    Low(speed),
                    High(speed),
                    0xFC,
                    0xFF,
                    0x00,
                    0xFF,
                    0xFF};
        return true;
    }
    case 0xF003: // accelerator pedal 0.4 %, load %
        out_Data = {
            0xFF, Low(std::clamp(v.Throttle, 0, 100) * 5 / 2), Low(v.Load), 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF};
        return true;
    case 0xF004: { // torques, offset 125 %; engine speed 1/8 rpm
        const int rpm = v.RPM * 8;
        const std::uint8_t torque = Low(125 + v.Load);
        out_Data = {0xF0, torque, torque, Low(rpm), High(rpm), 0xFF, 0xF0, 0x7D};
        return true;
    }
    case 0xFEEE: { // coolant, fuel, oil (1/32 K), intercooler
        const int oil = (v.Coolant + 3 + 273) * 32;
        out_Data = {Low(v.Coolant + 40),
                    Low(v.Intake + 50),
                    Low(oil),
                    High(oil),
                    0xFF,
                    0xFF,
                    Low(v.Intake + 40),
                    0xFF};
        return true;
    }
    default:
        return false;
    }
}
