#pragma once
// The port window: the ports found, and the one to use.

#include "link/Kv_Port_View.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The window is the link's view of it while it exists.
class TForm_Port : public QWidget, public TPort_View {
    Q_OBJECT

public:
    explicit TForm_Port(QWidget* in_Parent = nullptr);
    ~TForm_Port() override;

    QWidget* Layout_Port;
    QGroupBox* GroupBox_Port;
    QLabel* Label_Ports;
    QComboBox* ComboBox_Ports;

    void Port_Show() override { show(); }
    void Port_Close() override { close(); }
    // Filled and selected by the program: no change handler runs.
    void Port_Set_List(const QStringList& in_Names) override;
    void Port_Select(int in_Index) override;
    // Centred on the main window, but never over a message the program shows.
    void Place();

protected:
    void showEvent(QShowEvent* in_Event) override;
    void closeEvent(QCloseEvent* in_Event) override;

private:
    // Keeps what the user is typing while the program refills or reselects the list.
    class Typed_Text {
    public:
        explicit Typed_Text(QComboBox* in_Box);
        ~Typed_Text();
        Typed_Text(const Typed_Text&) = delete;
        Typed_Text& operator=(const Typed_Text&) = delete;

    private:
        QLineEdit* FEdit;
        bool FTyping;
        QString FText;
    };
};

extern TForm_Port* Form_Port;
