#pragma once
// The encodings text files arrive in, for the readers' load-save-load tables.

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QTest>

inline QStringList Test_Encodings() {
    return {QStringLiteral("UTF-8"), QStringLiteral("UTF-8 with BOM"),
            QStringLiteral("UTF-16 LE with BOM"), QStringLiteral("UTF-16 BE with BOM"),
            QStringLiteral("Windows-1252")};
}

// A data table with one row per encoding, in the column "encoding".
inline void Test_Encodings_Data() {
    QTest::addColumn<QString>("encoding");
    for (const QString& encoding : Test_Encodings())
        QTest::newRow(qPrintable(encoding)) << encoding;
}

// in_Text as a file written in in_Encoding, one of Test_Encodings().
inline QByteArray Test_Encode(const QString& in_Text, const QString& in_Encoding) {
    auto utf16 = [&](QStringConverter::Encoding in_Utf16, const char* in_Bom) {
        QStringEncoder encoder(in_Utf16);
        return QByteArray(in_Bom) + QByteArray(encoder(in_Text));
    };
    if (in_Encoding == QLatin1String("UTF-8 with BOM"))
        return QByteArray("\xEF\xBB\xBF") + in_Text.toUtf8();
    if (in_Encoding == QLatin1String("UTF-16 LE with BOM"))
        return utf16(QStringConverter::Utf16LE, "\xFF\xFE");
    if (in_Encoding == QLatin1String("UTF-16 BE with BOM"))
        return utf16(QStringConverter::Utf16BE, "\xFE\xFF");
    // Windows-1252 agrees with Latin-1 on every letter the tables use.
    if (in_Encoding == QLatin1String("Windows-1252")) return in_Text.toLatin1();
    return in_Text.toUtf8();
}
