#pragma once

#include "app/FormWindow.h"

class QLabel;
class QPushButton;

// The first window: the program's name, copyright and version, and "Open".
class SplashWindow : public FormWindow
{
    Q_OBJECT

public:
    SplashWindow();

    QLabel* lblKestrova = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblVersion2 = nullptr;
    QPushButton* cmdExit = nullptr;

protected:
    void onLoad() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void open();
};
