#include "loader/Kv_LDR_Writer.h"

#include "loader/Kv_LDR_Scramble.h"
#include "util/Unit_Files.h"

#include <random>

namespace {

void Set_Error(QString* out_Error, const QString& in_Text) {
    if (out_Error) *out_Error = in_Text;
}

QByteArray Info_Field(const QString& in_Text, int in_Num) {
    QByteArray field = in_Text.left(in_Num).toLatin1(); // unmappable characters become '?'
    field.append(in_Num - field.size(), ' ');
    return field;
}

} // namespace

int LDR_Writer_Header(Byte in_Type, int in_Body_Num) {
    const ECU_Device_Record device;
    switch (in_Type) {
    case HEX_Config_Type:
        return in_Body_Num >= 0 && in_Body_Num <= 0x0F ? HEX_Config_label | in_Body_Num : -1;
    case HEX_Data_Type:
        if (in_Body_Num == device.ECU_Data + 2) return HEX_Data_label | HEX_BLOCK_label;
        return in_Body_Num >= 2 && in_Body_Num <= 0x5F + 2 ? HEX_Data_label | (in_Body_Num - 2)
                                                           : -1;
    case HEX_EEPROM_Type:
        if (in_Body_Num == device.ECU_Eeprom + 2) return HEX_BLOCK_label;
        return in_Body_Num >= 2 && in_Body_Num <= 0x5F + 2 ? in_Body_Num - 2 : -1;
    default:
        return -1;
    }
}

QByteArray LDR_Write_HEX_Data(Byte in_Device_Tag, const std::vector<LDR_Writer_Block>& in_Blocks,
                              QString* out_Error) {
    QByteArray data;
    data.append(static_cast<char>(in_Device_Tag));
    for (std::size_t k = 0; k < in_Blocks.size(); ++k) {
        const LDR_Writer_Block& block = in_Blocks[k];
        const int body_num = static_cast<int>(block.Body.size());
        int header = block.Header;
        if (header < 0) {
            header = LDR_Writer_Header(block.Type, body_num);
        } else if (header <= 0xFF) {
            const LDR_Block_Class c = LDR_Classify_Block(static_cast<Byte>(header));
            if (c.Type != block.Type || c.Body_Num != body_num) header = -1;
        } else {
            header = -1;
        }
        if (header < 0) {
            Set_Error(out_Error, QStringLiteral("block %1: no header for type 0x%2 with %3 bytes")
                                     .arg(k + 1)
                                     .arg(block.Type, 2, 16, QLatin1Char('0'))
                                     .arg(body_num));
            return {};
        }

        data.append(static_cast<char>(header));
        if (block.Type == HEX_Data_Type) {
            QByteArray body = block.Body;
            const std::span<Byte> bytes(reinterpret_cast<Byte*>(body.data()),
                                        static_cast<std::size_t>(body.size()));
            const Byte key = LDR_Scramble_Body(bytes);
            data.append(static_cast<char>(key));
            data.append(body);
        } else {
            const std::span<const Byte> bytes(reinterpret_cast<const Byte*>(block.Body.constData()),
                                              static_cast<std::size_t>(body_num));
            data.append(block.Body);
            data.append(static_cast<char>(LDR_Scramble_Sum(bytes)));
        }
    }
    return data;
}

bool LDR_Write_HEX_File(const QString& in_Path, Byte in_Device_Tag,
                        const std::vector<LDR_Writer_Block>& in_Blocks, QString* out_Error) {
    const QByteArray data = LDR_Write_HEX_Data(in_Device_Tag, in_Blocks, out_Error);
    if (data.isEmpty()) return false;
    const QString error = File_Save_All(in_Path, data);
    if (error.isEmpty()) return true;
    Set_Error(out_Error, QStringLiteral("%1: %2").arg(in_Path, error));
    return false;
}

LDR_Writer_Block LDR_Writer_Info_Block(const QString& in_Name, const QString& in_Date,
                                       const QString& in_Version) {
    const ECU_Device_Record device;
    LDR_Writer_Block block;
    block.Type = HEX_EEPROM_Type;
    block.Body.append('\0');
    block.Body.append(static_cast<char>(device.ECU_EE_byte));
    block.Body.append(Info_Field(in_Name, HEX_Info_Name_Num));
    block.Body.append(Info_Field(in_Date, HEX_Info_Date_Num));
    block.Body.append(Info_Field(in_Version, HEX_Info_Version_Num));
    block.Body.append(device.ECU_Eeprom + 2 - block.Body.size(), '\0');
    return block;
}

std::vector<LDR_Writer_Block> LDR_Writer_Image_Blocks(Byte in_Type, const QByteArray& in_Image,
                                                      QString* out_Error) {
    std::vector<LDR_Writer_Block> blocks;
    if (in_Image.size() > LDR_Writer_Image_Max) {
        Set_Error(out_Error, QStringLiteral("image of %1 bytes is larger than %2")
                                 .arg(in_Image.size())
                                 .arg(LDR_Writer_Image_Max));
        return blocks;
    }
    const ECU_Device_Record device;
    const qsizetype chunk = in_Type == HEX_Data_Type ? device.ECU_Data : device.ECU_Eeprom;
    for (qsizetype offset = 0; offset < in_Image.size(); offset += chunk) {
        LDR_Writer_Block block;
        block.Type = in_Type;
        block.Body.append(static_cast<char>(offset >> 8));
        block.Body.append(static_cast<char>(offset & 0xFF));
        block.Body.append(in_Image.mid(offset, chunk));
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::vector<LDR_Writer_Block> LDR_Writer_Blocks(const LDR_Writer_Description& in_Description,
                                                QString* out_Error) {
    std::vector<LDR_Writer_Block> blocks;
    if (in_Description.Info)
        blocks.push_back(LDR_Writer_Info_Block(in_Description.Name, in_Description.Date,
                                               in_Description.Version));
    for (const QByteArray& body : in_Description.Config)
        blocks.push_back({HEX_Config_Type, body, -1});
    for (const auto& [type, image] : {std::pair{HEX_Data_Type, &in_Description.Program},
                                      std::pair{HEX_EEPROM_Type, &in_Description.EEPROM}}) {
        if (image->size() > LDR_Writer_Image_Max) {
            LDR_Writer_Image_Blocks(type, *image, out_Error);
            return {};
        }
        for (LDR_Writer_Block& block : LDR_Writer_Image_Blocks(type, *image))
            blocks.push_back(std::move(block));
    }
    return blocks;
}

QByteArray LDR_Writer_Random_Payload(int in_Size, quint32 in_Seed) {
    // mt19937's output sequence is fixed by the standard, unlike the distributions.
    std::mt19937 generator(in_Seed);
    QByteArray payload(qMax(in_Size, 0), Qt::Uninitialized);
    std::uint32_t word = 0;
    for (qsizetype i = 0; i < payload.size(); ++i) {
        if (i % 4 == 0) word = generator();
        payload[i] = static_cast<char>(word >> (8 * (i % 4)));
    }
    return payload;
}
