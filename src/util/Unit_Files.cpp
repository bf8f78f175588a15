#include "util/Unit_Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString Not_Regular() {
    return QStringLiteral("it is not a regular file");
}

QString Too_Large(qint64 in_Cap) {
    return QStringLiteral("it is larger than %1 bytes").arg(in_Cap);
}

File_Read_Result Read_Failed(const QString& in_Reason) {
    return {File_Status::Failed, {}, in_Reason};
}

#ifndef Q_OS_WIN
QString Last_Error() {
    return qt_error_string(errno);
}

// Reads to the end, refusing more than in_Cap bytes: the file may grow after its size was seen.
File_Read_Result Read_Regular(int in_Fd, qint64 in_Size, qint64 in_Cap) {
    QByteArray data;
    data.reserve(static_cast<qsizetype>(in_Size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in_Fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Read_Failed(Last_Error());
        if (n == 0) break;
        if (data.size() + n > in_Cap) return Read_Failed(Too_Large(in_Cap));
        data.append(buffer, n);
    }
    return {File_Status::Read, data, {}};
}
#endif

// Through Qt: on Windows, and for the program's built-in files (":/..."), which are no files
// of the system.
File_Read_Result Read_Through_Qt(const QString& in_Path, qint64 in_Cap, bool in_Tail) {
    const QFileInfo info(in_Path);
    if (!info.exists()) return {};
    if (!info.isFile()) return Read_Failed(Not_Regular());
    if (info.size() > in_Cap && !in_Tail) return Read_Failed(Too_Large(in_Cap));
    QFile file(in_Path);
    if (!file.open(QIODevice::ReadOnly)) return Read_Failed(file.errorString());
    if (info.size() > in_Cap && !file.seek(info.size() - in_Cap))
        return Read_Failed(file.errorString());
    QByteArray data = file.read(in_Cap + 1);
    if (file.error() != QFileDevice::NoError) return Read_Failed(file.errorString());
    if (data.size() > in_Cap) return Read_Failed(Too_Large(in_Cap));
    return {File_Status::Read, data, {}};
}

// in_Tail: the last in_Cap bytes of a larger file are read instead of refusing it.
File_Read_Result Read_File(const QString& in_Path, qint64 in_Cap, bool in_Tail) {
    if (in_Path.isEmpty()) return {};
#ifndef Q_OS_WIN
    if (in_Path.startsWith(QLatin1Char(':'))) return Read_Through_Qt(in_Path, in_Cap, in_Tail);
    // Non-blocking, so that a FIFO in a file's place does not wait for a writer.
    const int fd =
        ::open(QFile::encodeName(in_Path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && in_Path.contains(QChar::ReplacementCharacter))
        return Read_Failed(QStringLiteral("its name is not UTF-8, which this program cannot "
                                          "open: rename the file"));
    if (fd < 0) return errno == ENOENT ? File_Read_Result{} : Read_Failed(Last_Error());
    struct stat info {};
    File_Read_Result result;
    if (::fstat(fd, &info) != 0)
        result = Read_Failed(Last_Error());
    else if (!S_ISREG(info.st_mode))
        result = Read_Failed(Not_Regular());
    else if (info.st_size > in_Cap && !in_Tail)
        result = Read_Failed(Too_Large(in_Cap));
    else if (info.st_size > in_Cap && ::lseek(fd, info.st_size - in_Cap, SEEK_SET) < 0)
        result = Read_Failed(Last_Error());
    else
        result = Read_Regular(fd, std::min<qint64>(info.st_size, in_Cap), in_Cap);
    ::close(fd);
    return result;
#else
    return Read_Through_Qt(in_Path, in_Cap, in_Tail);
#endif
}

// The program writes only where a folder was named: a name without one would land in whatever
// folder the program was started from (with no home folder, every user file's name is so).
QString Check_Target(const QString& in_Path) {
    if (in_Path.isEmpty()) return QStringLiteral("no file name was given");
    if (QDir::isRelativePath(in_Path)) return QStringLiteral("there is no folder to keep it in");
    return {};
}

} // namespace

File_Read_Result File_Read_All(const QString& in_Path, qint64 in_Cap) {
    return Read_File(in_Path, in_Cap, false);
}

File_Read_Result File_Read_Tail(const QString& in_Path, qint64 in_Max) {
    return Read_File(in_Path, in_Max, true);
}

QString File_Save_All(const QString& in_Path, QByteArrayView in_Data) {
    if (QString reason = Check_Target(in_Path); !reason.isEmpty()) return reason;
    const QFileInfo info(in_Path);
    QString target = in_Path;
    if (info.exists()) {
        if (!info.isFile()) return Not_Regular();
        // A link stays a link: the file it names is replaced.
        target = info.canonicalFilePath();
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // Flushed and checked before commit(): Qt 6.4 renames the temporary file over the old
    // one even when its last flush failed, which empties the file on a full disk.
    bool written = file.write(in_Data.data(), in_Data.size()) == in_Data.size() && file.flush();
    QString reason = written ? QString() : file.errorString();
#ifndef Q_OS_WIN
    if (written && ::fsync(file.handle()) != 0) {
        written = false;
        reason = Last_Error();
    }
#endif
    if (!written) {
        file.cancelWriting();
        return reason;
    }
    return file.commit() ? QString() : file.errorString();
}

QString File_Append(const QString& in_Path, QByteArrayView in_Data) {
    if (QString reason = Check_Target(in_Path); !reason.isEmpty()) return reason;
#ifndef Q_OS_WIN
    const QByteArray name = QFile::encodeName(in_Path);
    constexpr int Flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(name.constData(), Flags);
    // Made for this write: a failed one removes it again, or an empty file would stand where
    // the next try wants to make one.
    const bool made = fd < 0 && errno == ENOENT;
    if (made) fd = ::open(name.constData(), Flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return errno == ENXIO ? Not_Regular() : Last_Error();
    struct stat info {};
    QString reason;
    if (::fstat(fd, &info) != 0) {
        reason = Last_Error();
    } else if (!S_ISREG(info.st_mode)) {
        reason = Not_Regular();
    } else {
        qsizetype done = 0;
        while (done < in_Data.size()) {
            const ssize_t n = ::write(fd, in_Data.data() + done,
                                      static_cast<size_t>(in_Data.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                reason = n < 0 ? Last_Error() : QStringLiteral("nothing was written");
                if (made ? ::unlink(name.constData()) != 0 : ::ftruncate(fd, info.st_size) != 0)
                    reason += QStringLiteral("; the file may end in a part line");
                break;
            }
            done += n;
        }
    }
    if (::close(fd) != 0 && reason.isEmpty()) reason = Last_Error();
    return reason;
#else
    QFile file(in_Path);
    if (file.exists() && !QFileInfo(in_Path).isFile()) return Not_Regular();
    const bool made = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return file.errorString();
    const qint64 size = file.size();
    if (file.write(in_Data.data(), in_Data.size()) == in_Data.size() && file.flush()) return {};
    const QString reason = file.errorString();
    if (made)
        file.remove();
    else
        file.resize(size);
    return reason;
#endif
}

QString File_Save_Message(const QString& in_Path, const QString& in_Reason) {
    return QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(in_Path), in_Reason);
}

QString File_Read_Message(const QString& in_Path, const QString& in_Reason) {
    return QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(in_Path), in_Reason);
}
