#pragma once
// Reading, saving and appending files. Every file the program writes goes through here, so
// that a full disk, a read-only folder or a special file never costs what is stored already.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The largest settings, command, vehicle, language or style file that is read: far above
// any real one, far below what would stall the program.
constexpr qint64 File_Cap_Text = 4 * 1024 * 1024;

enum class File_Status { Read, Missing, Failed };

struct File_Read_Result {
    File_Status Status = File_Status::Missing;
    QByteArray Data;
    QString Reason; // why it failed
};

// The whole of a regular file, links followed, of at most in_Cap bytes. Folders, FIFOs,
// devices and larger files are refused without waiting on them or reading them.
File_Read_Result File_Read_All(const QString& in_Path, qint64 in_Cap);
// The last in_Max bytes of a regular file (all of a smaller one), for growing stores.
File_Read_Result File_Read_Tail(const QString& in_Path, qint64 in_Max);

// Both write only to a path with its folder (an absolute one): anything else is refused.
// Replaces the file (the file a link names) with in_Data: a temporary file in the same folder
// is written, flushed, checked, synced and renamed over it. Any failure leaves the old file
// as it was. Returns why it failed, empty when saved.
QString File_Save_All(const QString& in_Path, QByteArrayView in_Data);

// Appends in_Data to a regular file, made when missing; a failed write cuts the file back to
// its old size, so no half line is left, and removes a file it made. Returns why it failed,
// empty when written.
QString File_Append(const QString& in_Path, QByteArrayView in_Data);

// "Could not save FILE: REASON", the message shown where the user acted.
QString File_Save_Message(const QString& in_Path, const QString& in_Reason);
// "Could not read FILE: REASON".
QString File_Read_Message(const QString& in_Path, const QString& in_Reason);
