#include "common/Test_GUI.h"

#include "common/Test_Common.h"
#include "ui/app/Kv_Records_UI.h"

#include <QProcess>
#include <QString>
#include <QWidget>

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
