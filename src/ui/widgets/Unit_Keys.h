#pragma once
// The keys every window of the program answers when none of its controls has used them:
// Esc closes an open pick list without applying it, else the window; Enter presses the
// button of a message shown in the window.

class QWidget;

enum class TForm_Esc {
    Closes, // the window
    Stays,  // the main window: Esc must never end the program
};

void Form_Keys_Install(QWidget* in_Form, TForm_Esc in_Esc);
