#pragma once

#include <QToolBar>

class CoursesWindow;
class QAction;

// The ten buttons across the top of the Courses window, the way into every other window.
// Each button carries a key; ButtonClick acts on it.
class Toolbar : public QToolBar
{
    Q_OBJECT

public:
    explicit Toolbar(CoursesWindow& courses);

    // The button with this key, or nullptr.
    QAction* button(const QString& key) const;

    // Runs the command of a button, as a click on it does.
    void ButtonClick(QAction* button);

    // Opens a picture or PDF file as Load does once the file is chosen (a file dropped on the
    // Courses window comes this way).
    void openPictureFile(const QString& path);

private:
    void loadImageFile();
    void loadPdfFile(const QString& path);
    // Opens a chosen design file in the course design program and offers "Accept Paste" for the
    // picture the user copies there.
    void openDesignFile();
    void openHelp();
    void showPrintWindow();
    // A failure of any other command: written on the Courses window and said in a message box, and
    // the window's add or edit abandoned.
    void reportFailure(const QString& description);

    CoursesWindow& m_courses;
};
