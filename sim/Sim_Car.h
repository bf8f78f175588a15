#pragma once
// The car behind the simulated controller: a driving cycle that moves on by one step per
// general-data request, and the CAN data the car's control units send for it.

#include <array>
#include <cstdint>

// What the car does at one step of the cycle.
struct Sim_Car_Values {
    int Speed = 0;    // km/h
    int RPM = 0;      // engine speed
    int Coolant = 0;  // °C
    int Intake = 0;   // intake air, °C
    int Throttle = 0; // %
    int Load = 0;     // calculated engine load, %
    int MAP = 0;      // intake manifold pressure, kPa
    int MAF = 0;      // air flow, g/s * 100
};

// From a cold start: idling with a rev of the engine, town and motorway legs, stops, the
// engine warming up from 20 °C to about 90 °C and staying there. The legs repeat.
Sim_Car_Values Sim_Car_At(std::uint32_t in_Step);

using Sim_CAN_Data = std::array<std::uint8_t, 8>;

// The eight data bytes the car sends for a command: on an OBD bus the answer to a mode 01
// request (in_Code 0x0201PP00, PID PP), on a J1939 bus the parameter group of in_Code
// (bits 23..8). False for what the car does not send.
bool Sim_Car_Data(std::uint32_t in_Code, bool in_J1939, const Sim_Car_Values& in_Values,
                  Sim_CAN_Data& out_Data);
