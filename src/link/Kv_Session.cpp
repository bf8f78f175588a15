#include "link/Kv_Session.h"

#include "link/Kv_SCR_Command.h"

Kv_Session_Record Session;

void Kv_Session_Reset() {
    Session = {};
}

QString Kv_Device_Identity::Text() const {
    QString text = Caption.isEmpty() ? QStringLiteral("a device") : Caption;
    if (!Number.isEmpty()) text += QStringLiteral(", vehicle ") + Number;
    if (!Port.isEmpty()) text += QStringLiteral(", on ") + Port;
    return text;
}

void Session_Connect(const QString& in_Port, std::uint8_t in_Generation) {
    Session.Identified = false;
    Session.Answering = {};
    Session.Answering.Port = in_Port;
    Session.Answering.Generation = in_Generation;
}

void Session_Caption(const QString& in_Caption) {
    Session.Answering.Caption = in_Caption;
}

void Session_Link_Lost() {
    Session.Identified = false;
}

bool Session_Identify(const QString& in_Number) {
    Session.Answering.Number = in_Number;
    Session.Identified = true;
    const bool same = Session.Number > 0 && Session.Answering == Session.Device;
    Session.Device = Session.Answering;
    if (same) return true;
    const bool first = Session.Number == 0;
    ++Session.Number;
    Session.Bits.clear();
    return first;
}

void Session_Number_Kept(const QString& in_Number) {
    Session.Device.Number = in_Number;
    Session.Answering.Number = in_Number;
}

bool Session_Any() {
    return Session.Number > 0;
}

bool Session_Queue_Bit(std::uint8_t in_Bit) {
    if (!Session_Any()) return false;
    Session.Bits.append(in_Bit);
    Set_SCR_Event_Command(Event_Set_CMD);
    return true;
}

bool Session_Take_Bit(std::uint8_t& out_Bit) {
    if (Session.Bits.isEmpty()) return false;
    out_Bit = Session.Bits.takeFirst();
    return true;
}
