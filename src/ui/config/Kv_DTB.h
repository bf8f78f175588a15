#pragma once
// The configuration database window: a placeholder list, opened by nothing yet.

#include <QWidget>

class QListWidget;

class TForm_DTB : public QWidget {
    Q_OBJECT

public:
    explicit TForm_DTB(QWidget* in_Parent = nullptr);

    QListWidget* ListView1;
};

extern TForm_DTB* Form_DTB;
