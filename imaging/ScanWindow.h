#pragma once

#include "app/FormWindow.h"

class QGroupBox;
class QLabel;
class QToolButton;
class QRadioButton;

// Brings a paper page of one to four course maps in from a scanner: the user says how many
// courses the page holds and scans; the page goes to the Load Image window through
// "SaveImage.jpg", where the courses are cut out and stored. The window lives for one scan.
class ScanWindow : public FormWindow
{
    Q_OBJECT

public:
    ScanWindow();

    // The choice of Option1: 0 one course, 1 two, 2 three or four.
    qint16 coursesOnPageChosen() const;

    QToolButton* btnScan = nullptr;
    QGroupBox* frameCourses = nullptr;
    QRadioButton* Option1_0 = nullptr;
    QRadioButton* Option1_1 = nullptr;
    QRadioButton* Option1_2 = nullptr;
    QLabel* Picture1 = nullptr;
    QLabel* Image1 = nullptr;

protected:
    void onLoad() override;

private:
    void buildControls();
    void onScan();
};
