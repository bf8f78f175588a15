// The settings file: any file loads into the settings and the graph windows to reopen;
// saving them and loading again gives the same settings.

#include "Fuzz_Common.h"

#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_Data, std::size_t in_Size) {
    Fuzz_Reset();
    Fuzz_Write_File(KV.Settings_File_Path, in_Data, in_Size);
    Create_Settings();
    Settings_Save_Data save;
    // The geometry just loaded goes back in as if the windows stood there, so the save writes the
    // input's own values.
    save.GEN.Rect =
        QRect(Settings.GEN_Pos_X, Settings.GEN_Pos_Y, Settings.GEN_Width, Settings.GEN_Height);
    save.GEN.Screen = Settings.GEN_Screen;
    save.SCN_Open = true;
    save.SCN.Rect =
        QRect(Settings.SCN_Pos_X, Settings.SCN_Pos_Y, Settings.SCN_Width, Settings.SCN_Height);
    save.SCN.Screen = Settings.SCN_Screen;
    save.DSP = Load_Settings_DSP();
    // This has to be a copy: the second Create_Settings() fills the same Settings object again,
    // and a reference would compare the reloaded values with themselves.
    const Settings_Class loaded = Settings;
    // Save_Settings() returns a text that is empty on success.
    if (!Save_Settings(save).isEmpty()) Fuzz_Fail("the settings could not be saved");
    Create_Settings();
    const Settings_Class& again = Settings;
    if (again.Language != loaded.Language || again.Style != loaded.Style ||
        again.ComPort_Name != loaded.ComPort_Name || again.Delay_Answer != loaded.Delay_Answer)
        Fuzz_Fail("the settings differ after a save");
    const auto boxes = Load_Settings_DSP();
    // Boxes count from 1. Presence is compared first, so once boxes[n] holds a value, save.DSP[n]
    // holds one too and both can be dereferenced.
    for (int n = 1; n <= DSP_Box_Max; ++n)
        if (boxes[n].has_value() != save.DSP[n].has_value() ||
            (boxes[n] &&
             (boxes[n]->Name != save.DSP[n]->Name || boxes[n]->Rect != save.DSP[n]->Rect)))
            Fuzz_Fail("the graph windows differ after a save");
    return 0;
}
