#pragma once
// The device session: which device the link talks to, and what belongs to it. A session
// begins when a device first answers on a connection and is identified by its first
// configuration read; the configuration writes and the command bits the user asks for belong
// to the session they were asked in. When the link comes back to the same device they go
// ahead; when another device answers they are dropped and the user is told.

#include "config/Kv_CFG_Edit.h"

#include <QList>
#include <QString>
#include <cstdint>

// What the wire tells of a device. Two devices are taken for the same one when they answer on
// the same port with the same generation, name, firmware version and date, and the same
// vehicle number in their configuration: a re-plugged device is that, and another vehicle's
// device differs at least in its number.
struct Kv_Device_Identity {
    QString Port;
    std::uint8_t Generation = 0;
    QString Caption; // name, firmware version and date of the capabilities answer
    QString Number;  // the vehicle number the device's configuration held when identified

    bool operator==(const Kv_Device_Identity&) const = default;
    // "KV-R4 1.20 2021.03.24, vehicle AB123, on /dev/ttyUSB0" for messages.
    QString Text() const;
};

struct Kv_Session_Record {
    // Sessions of this run, counted from 1; 0 while no device has answered since the start.
    int Number = 0;
    // This connection's device has been identified: Device is the one answering now.
    bool Identified = false;
    Kv_Device_Identity Device;
    // Gathered on the current connection until it is identified.
    Kv_Device_Identity Answering;
    // The command bits waiting to go out, oldest first; a new session starts with none.
    QList<std::uint8_t> Bits;
};

extern Kv_Session_Record Session;
// Session back to the start state of a run; Core_Reset_Records calls it.
void Kv_Session_Reset();

// A connection's identification answer: a new connection begins on in_Port.
void Session_Connect(const QString& in_Port, std::uint8_t in_Generation);
// The capabilities answer's name, version and date.
void Session_Caption(const QString& in_Caption);
// The link was lost: the next answer is identified again.
void Session_Link_Lost();
// The connection's first configuration read, with the number the device holds. Returns
// false when another device than the session's answered: a new session begins, and what
// the old one had queued is for the caller to drop.
bool Session_Identify(const QString& in_Number);
// The vehicle number the session's device keeps after a write of this program.
void Session_Number_Kept(const QString& in_Number);

// Whether a device of this run has answered (a write can have a device to go to).
bool Session_Any();

// Queues command bit in_Bit for the session's device; false (nothing queued) while no device
// of this run has answered.
bool Session_Queue_Bit(std::uint8_t in_Bit);
// The next command bit of the session answering now, taken from the queue; false when none.
bool Session_Take_Bit(std::uint8_t& out_Bit);
