/*
 * Builds two fixed records by plain assignment, with values picked to strain saving and loading:
 * mixed switches, numbers at the edge of their range, and texts with commas, blanks and umlauts.
 */
#include "common/Test_Config.h"

CFG_Record Test_Full_Config() {
    CFG_Record cfg;
    cfg.Bus = true;
    cfg.Format = true;
    cfg.Scan = false;
    cfg.Connect = true;
    cfg.Request = false;
    // Gives 11: bit 4 stays clear between set bits, so a mix-up of single mode bits shows.
    cfg.Mode = 1 | 2 | 8;
    cfg.Speed = 3;
    cfg.Protocol = 2;
    cfg.Access = 5;
    cfg.Start = 20;
    cfg.Transmit = 250;
    cfg.Scanning = 50;
    // Read as a signed 32-bit number this would be negative.
    cfg.Cmd_Code[1] = 0x80000001u;
    cfg.Cmd_Idx[1] = 4;
    cfg.Cmd_Byte[1] = 2;
    // The comma tests that a name survives a comma-separated form.
    cfg.Cmd_Name[1] = "Speed, km/h";
    cfg.Cmd_Filter[1] = true;
    cfg.Cmd_Code[3] = 0x18FEF100u;
    cfg.Cmd_Idx[3] = 128;
    // The largest value that fits in one byte.
    cfg.Cmd_Byte[3] = 255;
    cfg.Cmd_Name[3] = "Ölstand, %";
    cfg.Software = "Version: 1.20 Date: 2021.03.24";
    cfg.Firmware = "Version: 1.16 Date: 2020.01.01";
    cfg.CAR_Data_Num = "AB 123";
    cfg.CLV_FAC = true;
    cfg.CLV_Limit = 40;
    cfg.CLV_Off = 7;
    cfg.CLV_Speed = true;
    cfg.CLV_Cruise = true;
    cfg.CLV_CruiseBy = true;
    cfg.CLV_FAC_On = 130;
    cfg.CLV_FAC_Off = 1;
    cfg.CLV_SpeedDiv = 9;
    cfg.Max_Speed_On = true;
    cfg.Max_Speed = 90;
    cfg.ADR_Filters = 1;
    cfg.CLV_Mul2 = true;
    return cfg;
}

CAR_Record Test_Full_Car() {
    CAR_Record car;
    car.Data_Model = "Actros";
    car.Data_Engine = "OM 471";
    car.Data_Mils = "120000 km";
    car.Date_Last = "01.02.2024";
    car.Date_Install = "03.04.2023";
    car.Date_Installer = "K. Weber";
    // The umlaut takes two bytes in UTF-8 but one in Windows-1252.
    car.Owner_Name = "Müller GmbH";
    car.Owner_Phone = "+49 30 1234";
    car.Owner_Address = "Hauptstr. 1, Berlin";
    car.Owner_eMail = "fleet@example.com";
    car.Inst_Comments = "first second";
    return car;
}
