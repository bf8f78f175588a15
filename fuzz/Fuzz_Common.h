#pragma once
// Shared by the fuzz targets: one private folder for the whole run (HOME and the XDG
// folders point at a private folder too, as in the tests, so nothing touches the user's
// own), and the start state of every shared record before each input.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The run's folder, with a trailing '/'; made on first use and removed at exit.
const QString& Fuzz_Folder();
// Every shared record back to its start state, the program's folders inside the run's.
void Fuzz_Reset();
QByteArray Fuzz_Bytes(const std::uint8_t* in_Data, std::size_t in_Size);
// A failed check: the fuzzer reports it as a crash with the input that caused it.
[[noreturn]] void Fuzz_Fail(const char* in_What);
// Writes the input as the file in_Path (folders made as needed).
void Fuzz_Write_File(const QString& in_Path, const std::uint8_t* in_Data, std::size_t in_Size);
