/*
 * Gives the fuzz targets a clean start and a place for their input, and turns a failed check into
 * an abort. A target calls Fuzz_Reset first, then writes its input and loads it.
 */
#include "Fuzz_Common.h"

#include "app/Kv_Paths.h"
#include "common/Test_Common.h"

#include <cstdio>
#include <cstdlib>

const QString& Fuzz_Folder() {
    // HOME and the XDG folders already point into a private folder of the run (Test_Common).
    static const QString path = Test_Temp_Folder();
    return path;
}

void Fuzz_Reset() {
    Test_Reset_Records();
    Set_Application_Paths(Fuzz_Folder() + QStringLiteral("bin"),
                          Fuzz_Folder() + QStringLiteral("docs"));
}

QByteArray Fuzz_Bytes(const std::uint8_t* in_Data, std::size_t in_Size) {
    // Copies the bytes, so the result does not depend on the fuzzer's buffer.
    return QByteArray(reinterpret_cast<const char*>(in_Data), static_cast<qsizetype>(in_Size));
}

void Fuzz_Fail(const char* in_What) {
    std::fprintf(stderr, "fuzz check failed: %s\n", in_What);
    std::abort();
}

void Fuzz_Write_File(const QString& in_Path, const std::uint8_t* in_Data, std::size_t in_Size) {
    Test_Write_File(in_Path, Fuzz_Bytes(in_Data, in_Size));
}
