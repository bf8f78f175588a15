#include "Fuzz_Common.h"

#include "app/Kv_Paths.h"
#include "common/Test_Common.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

const QString& Fuzz_Folder() {
    static const QTemporaryDir dir;
    static const QString path = [] {
        const QString root = dir.path() + QLatin1Char('/');
        const QByteArray local = root.toLocal8Bit();
        ::setenv("HOME", local.constData(), 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            ::setenv(name, local.constData(), 1);
        QStandardPaths::setTestModeEnabled(true);
        return root;
    }();
    return path;
}

void Fuzz_Reset() {
    Test_Reset_Records();
    Set_Application_Paths(Fuzz_Folder() + QStringLiteral("bin"),
                          Fuzz_Folder() + QStringLiteral("docs"));
}

QByteArray Fuzz_Bytes(const std::uint8_t* in_Data, std::size_t in_Size) {
    return QByteArray(reinterpret_cast<const char*>(in_Data), static_cast<qsizetype>(in_Size));
}

void Fuzz_Fail(const char* in_What) {
    std::fprintf(stderr, "fuzz check failed: %s\n", in_What);
    std::abort();
}

void Fuzz_Write_File(const QString& in_Path, const std::uint8_t* in_Data, std::size_t in_Size) {
    Test_Write_File(in_Path, Fuzz_Bytes(in_Data, in_Size));
}
