// kvr4-hexwrite: writes a firmware file from a few values, for tests, benchmarks and
// demonstrations with the simulated device.
//
//   kvr4-hexwrite --out test.hex --name Demo --date 2024.01.31 --version-text 1.20
//                 --size 16384 --seed 7 --config 1122
//
// Blocks in the file: information record, configuration blocks, program data, EEPROM.

#include "loader/Kv_LDR_Writer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

int Fail(const QString& in_Text) {
    std::fprintf(stderr, "kvr4-hexwrite: %s\n", qPrintable(in_Text));
    return 1;
}

bool Read_File(const QString& in_Path, QByteArray& out_Data, QString& out_Error) {
    QFile file(in_Path);
    if (!file.open(QIODevice::ReadOnly)) {
        out_Error = QStringLiteral("%1: %2").arg(in_Path, file.errorString());
        return false;
    }
    out_Data = file.readAll();
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvr4-hexwrite"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVR4_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a KV-R4 firmware file in the device's block format, for trying "
                       "the firmware update against the simulated device."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption out_opt(QStringLiteral("out"), QStringLiteral("File to write."),
                                     QStringLiteral("file"));
    const QCommandLineOption tag_opt(QStringLiteral("tag"),
                                     QStringLiteral("Device tag byte (default 67, 0x43)."),
                                     QStringLiteral("byte"));
    const QCommandLineOption name_opt(QStringLiteral("name"),
                                      QStringLiteral("Information record: file name."),
                                      QStringLiteral("text"));
    const QCommandLineOption date_opt(QStringLiteral("date"),
                                      QStringLiteral("Information record: date."),
                                      QStringLiteral("text"));
    const QCommandLineOption version_opt(QStringLiteral("version-text"),
                                         QStringLiteral("Information record: version."),
                                         QStringLiteral("text"));
    const QCommandLineOption payload_opt(QStringLiteral("payload"),
                                         QStringLiteral("Program image from this file."),
                                         QStringLiteral("file"));
    const QCommandLineOption size_opt(
        QStringLiteral("size"), QStringLiteral("Program image of this many seeded random bytes."),
        QStringLiteral("bytes"));
    const QCommandLineOption seed_opt(QStringLiteral("seed"),
                                      QStringLiteral("Seed of the random image (default 1)."),
                                      QStringLiteral("number"), QStringLiteral("1"));
    const QCommandLineOption eeprom_opt(QStringLiteral("eeprom"),
                                        QStringLiteral("EEPROM image from this file."),
                                        QStringLiteral("file"));
    const QCommandLineOption config_opt(
        QStringLiteral("config"),
        QStringLiteral("A configuration block with these bytes in hex (repeatable)."),
        QStringLiteral("hex"));
    parser.addOptions({out_opt, tag_opt, name_opt, date_opt, version_opt, payload_opt, size_opt,
                       seed_opt, eeprom_opt, config_opt});
    parser.process(app);

    if (!parser.isSet(out_opt)) return Fail(QStringLiteral("--out is required"));
    if (parser.isSet(payload_opt) && parser.isSet(size_opt))
        return Fail(QStringLiteral("--payload and --size exclude each other"));

    LDR_Writer_Description description;
    bool ok = true;
    if (parser.isSet(tag_opt)) {
        const uint tag = parser.value(tag_opt).toUInt(&ok, 0);
        if (!ok || tag > 0xFF) return Fail(QStringLiteral("--tag must be a byte"));
        description.Device_Tag = static_cast<Byte>(tag);
    }
    description.Info =
        parser.isSet(name_opt) || parser.isSet(date_opt) || parser.isSet(version_opt);
    description.Name = parser.value(name_opt);
    description.Date = parser.value(date_opt);
    description.Version = parser.value(version_opt);

    QString error;
    if (parser.isSet(payload_opt) &&
        !Read_File(parser.value(payload_opt), description.Program, error))
        return Fail(error);
    if (parser.isSet(size_opt)) {
        const int size = parser.value(size_opt).toInt(&ok, 0);
        if (!ok || size < 0 || size > LDR_Writer_Image_Max)
            return Fail(QStringLiteral("--size must be 0..%1").arg(LDR_Writer_Image_Max));
        const quint32 seed = parser.value(seed_opt).toUInt(&ok, 0);
        if (!ok) return Fail(QStringLiteral("--seed must be a number"));
        description.Program = LDR_Writer_Random_Payload(size, seed);
    }
    if (parser.isSet(eeprom_opt) && !Read_File(parser.value(eeprom_opt), description.EEPROM, error))
        return Fail(error);
    for (const QString& hex : parser.values(config_opt)) {
        const QByteArray body = QByteArray::fromHex(hex.toLatin1());
        if (body.toHex() != hex.toLatin1().toLower())
            return Fail(QStringLiteral("--config %1 is not hexadecimal bytes").arg(hex));
        description.Config.append(body);
    }

    const std::vector<LDR_Writer_Block> blocks = LDR_Writer_Blocks(description, &error);
    if (!error.isEmpty()) return Fail(error);
    // Files are written only to a named folder: a bare name is the working folder's.
    if (!LDR_Write_HEX_File(QFileInfo(parser.value(out_opt)).absoluteFilePath(),
                            description.Device_Tag, blocks, &error))
        return Fail(error);
    return 0;
}
