#include "link/Kv_Versions.h"

#include "app/Kv_Variables.h"

namespace {
bool ECU_Version_At_Least(unsigned in_Version) {
    return KV.ECU_Version >= in_Version;
}
} // namespace

bool check_ECU_Program_Ver_105() {
    return ECU_Version_At_Least(105);
}
bool check_ECU_Program_Ver_110() {
    return ECU_Version_At_Least(110);
}
bool check_ECU_Program_Ver_111() {
    return ECU_Version_At_Least(111);
}
bool check_ECU_Program_Ver_112() {
    return ECU_Version_At_Least(112);
}
bool check_ECU_Program_Ver_113() {
    return ECU_Version_At_Least(113);
}
bool check_ECU_Program_Ver_114() {
    return ECU_Version_At_Least(114);
}
bool check_ECU_Program_Ver_116() {
    return ECU_Version_At_Least(116);
}
bool check_ECU_Program_Ver_120() {
    return ECU_Version_At_Least(120);
}

QString Version_Text(unsigned in_Version) {
    return QStringLiteral("%1.%2")
        .arg(in_Version / 100)
        .arg(in_Version % 100, 2, 10, QLatin1Char('0'));
}
