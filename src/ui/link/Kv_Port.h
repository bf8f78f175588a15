#pragma once
// The port window: the ports found, and the one to use.

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class TForm_Port : public QWidget {
    Q_OBJECT

public:
    explicit TForm_Port(QWidget* in_Parent = nullptr);

    QWidget* Layout_Port;
    QGroupBox* GroupBox_Port;
    QLabel* Label_Ports;
    QComboBox* ComboBox_Ports;

    // Filled and selected by the program: no change handler runs.
    void Set_List(const QStringList& in_Names);
    void Select(int in_Index);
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
