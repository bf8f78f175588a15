#include "common/Test_GUI.h"

#include "common/Test_Common.h"
#include "ui/app/Kv_Records_UI.h"

#include <QGuiApplication>
#include <QProcess>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <QString>
#include <QWidget>
#include <QtTest>

void Test_Reset_GUI_Records() {
    // The windows first: they may still hold the port and timers of the core.
    UI_Reset_Records();
    Test_Reset_Records();
}

QString Test_X_Property(const QWidget* in_Window, const QString& in_Name) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-notype"), QStringLiteral("-id"),
                                          QString::number(in_Window->winId()), in_Name});
    if (!xprop.waitForFinished()) return QStringLiteral("xprop did not run");
    // "NAME: value", "NAME = value" or "NAME:  not found."
    const QString line = QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
    if (line.endsWith(QLatin1String("not found."))) return {};
    return line.mid(in_Name.size()).remove(0, 2).trimmed();
}

QString Test_X_Transient_For(const QWidget* in_Window) {
    return QStringLiteral("window id # 0x%1").arg(in_Window->winId(), 0, 16);
}

QRect Test_Placed_Frame(QWidget* in_Window) {
    constexpr int Wait_ms = 5000; // for the window manager
    if (!QTest::qWaitForWindowExposed(in_Window)) return {};
    if (QGuiApplication::platformName() == QLatin1String("xcb") &&
        !QTest::qWaitFor(
            [&] { return in_Window->frameGeometry().top() < in_Window->geometry().top(); },
            Wait_ms))
        return {};
    // What the window manager does next (a size it refuses, a place it changes) comes now.
    QTest::qWait(0);
    return in_Window->frameGeometry();
}

void Test_Offscreen_Screen(const QTemporaryDir& in_Dir, int in_Width, int in_Height) {
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) return;
    const QString config = in_Dir.filePath(QStringLiteral("screens.json"));
    Test_Write_File(config, QStringLiteral(R"({"screens": [{"name": "Screen", "x": 0, "y": 0,
        "width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                                .arg(in_Width)
                                .arg(in_Height)
                                .toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}
