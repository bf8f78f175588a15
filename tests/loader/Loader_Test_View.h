#pragma once
// A recording view of the loader group for transfer tests: keeps the state of each control
// and logs every call in order. Releasing Button_LDR_Connect releases it in the link's
// test view, which answers LDR_Connect_Pressed.

#include "common/Test_View.h"
#include "loader/Kv_LDR_View.h"

#include <QList>
#include <QStringList>

class TLoader_Test_View final : public TLDR_View {
public:
    TTest_View* Link = nullptr;

    bool Select_Enabled = false;
    bool Load_Enabled = false;
    QString Connect_Text = QStringLiteral("Connect");
    bool Bar_Visible = false;
    int Bar_Max = 0;
    int Bar_Value = 0;
    QList<int> Bar_Values; // every value shown, in order
    bool Config_Visible = true;
    int Releases = 0;
    QStringList Log;

    // The user clicks Button_LDR_Connect: it toggles, then the click handler runs.
    void Click_Connect(bool in_Pressed) {
        if (Link) Link->LDR_Pressed = in_Pressed;
    }

    void LDR_Select_Enabled(bool in_Enabled) override {
        Select_Enabled = in_Enabled;
        Log << QStringLiteral("Select(%1)").arg(in_Enabled);
    }
    void LDR_Load_Enabled(bool in_Enabled) override {
        Load_Enabled = in_Enabled;
        Log << QStringLiteral("Load(%1)").arg(in_Enabled);
    }
    void LDR_Connect_Text(const QString& in_Text) override {
        Connect_Text = in_Text;
        Log << QStringLiteral("Text(%1)").arg(in_Text);
    }
    void LDR_Connect_Release() override {
        ++Releases;
        if (Link) Link->LDR_Pressed = false;
        Log << QStringLiteral("Release()");
    }
    void LDR_Bar_Visible(bool in_Visible) override {
        Bar_Visible = in_Visible;
        Log << QStringLiteral("Bar(%1)").arg(in_Visible);
    }
    void LDR_Bar_Range(int in_Max) override {
        Bar_Max = in_Max;
        Log << QStringLiteral("Max(%1)").arg(in_Max);
    }
    void LDR_Bar_Value(int in_Value) override {
        Bar_Value = in_Value;
        Bar_Values << in_Value;
    }
    void LDR_Config_Visible(bool in_Visible) override {
        Config_Visible = in_Visible;
        Log << QStringLiteral("Config(%1)").arg(in_Visible);
    }
};
