#pragma once

#include <QWidget>

class WindowRegistry;

// A top-level window with the load / unload lifecycle the windows rely on: WindowRegistry
// creates it and runs onLoad() once; unloading runs onUnload() and then destroys it.
class FormWindow : public QWidget
{
    Q_OBJECT

public:
    explicit FormWindow(const QString& formName, QWidget* parent = nullptr);

    // Closes the window the way its Close button or the title bar does.
    void unload();

protected:
    virtual void onLoad() {}
    virtual void onUnload() {}

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class WindowRegistry;
};
