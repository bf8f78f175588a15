#pragma once
// Writes firmware files: blocks in, a file the check accepts out. Used by the tests, the
// benchmarks and kvr4-hexwrite, so that nobody has to keep binary firmware files.

#include "loader/Kv_LDR.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

struct LDR_Writer_Block {
    Byte Type = HEX_Data_Type; // HEX_Data_Type, HEX_EEPROM_Type or HEX_Config_Type
    // The plain body, N bytes: program data and EEPROM bodies start with their two lead
    // bytes. Program data is scrambled by the writer.
    QByteArray Body;
    // -1: the writer picks the header (the standard length when the body has it).
    // Otherwise this header byte is written; it must describe Type and Body's length.
    int Header = -1;
};

// A whole file described in a few values; see LDR_Writer_Blocks for the block order.
struct LDR_Writer_Description {
    Byte Device_Tag = ECU_Device_Record{}.ECU_Byte;
    bool Info = false;        // write an information record from Name, Date and Version
    QString Name;             // 16 characters, padded with blanks or cut
    QString Date;             // 10 characters
    QString Version;          // 4 characters
    QList<QByteArray> Config; // configuration block bodies, 0..15 bytes each
    QByteArray Program;       // program image, split into program data blocks
    QByteArray EEPROM;        // EEPROM image, split into EEPROM blocks
};

// Largest image LDR_Writer_Image_Blocks can address with its 16-bit lead bytes.
constexpr int LDR_Writer_Image_Max = 0x10000;

// The header byte for a block of this type and body length, or -1 when the format has
// none (configuration: 0..15 bytes; EEPROM: 2..97 or 34; program data: 2..97 or 98).
int LDR_Writer_Header(Byte in_Type, int in_Body_Num);

// The file: in_Device_Tag, then the blocks in order. Empty, with out_Error set, when a
// block cannot be written.
QByteArray LDR_Write_HEX_Data(Byte in_Device_Tag, const std::vector<LDR_Writer_Block>& in_Blocks,
                              QString* out_Error = nullptr);
bool LDR_Write_HEX_File(const QString& in_Path, Byte in_Device_Tag,
                        const std::vector<LDR_Writer_Block>& in_Blocks,
                        QString* out_Error = nullptr);

// A standard EEPROM block holding an information record (lead bytes 0x00, 0xFF).
// Characters outside U+0000..U+00FF are written as '?'.
LDR_Writer_Block LDR_Writer_Info_Block(const QString& in_Name, const QString& in_Date,
                                       const QString& in_Version);

// Splits an image into blocks of in_Type (program data or EEPROM) of the standard data
// length, the last one shorter; each body is the chunk's offset in the image (high
// byte first) followed by the chunk. Empty, with out_Error set, for images larger than
// LDR_Writer_Image_Max.
std::vector<LDR_Writer_Block> LDR_Writer_Image_Blocks(Byte in_Type, const QByteArray& in_Image,
                                                      QString* out_Error = nullptr);

// Blocks of a description: information record, configuration blocks, program data,
// EEPROM data.
std::vector<LDR_Writer_Block> LDR_Writer_Blocks(const LDR_Writer_Description& in_Description,
                                                QString* out_Error = nullptr);

// in_Size bytes that depend only on in_Seed, the same on every system.
QByteArray LDR_Writer_Random_Payload(int in_Size, quint32 in_Seed);
