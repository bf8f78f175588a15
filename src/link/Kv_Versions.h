#pragma once
// Device firmware version gates over KV.ECU_Version (major * 100 + minor).

#include <QString>

// "1.20" for 120.
QString Version_Text(unsigned in_Version);

bool check_ECU_Program_Ver_105();
bool check_ECU_Program_Ver_110();
bool check_ECU_Program_Ver_111();
bool check_ECU_Program_Ver_112();
bool check_ECU_Program_Ver_113();
bool check_ECU_Program_Ver_114();
bool check_ECU_Program_Ver_116();
bool check_ECU_Program_Ver_120();
