#pragma once

#include <QString>

#include <vector>

class QWidget;

// The windows the manual shows, each opened on the sample library the way a handler opens it.
// A new window gets a row in this table and an <img> on its page of the manual.
struct WindowPicture
{
    // The picture's file in the manual's pictures folder.
    const char* file;
    // Opens the window and returns it once it has drawn what the picture should show.
    QWidget* (*open)();
};

const std::vector<WindowPicture>& windowPictures();

// Opens the window, saves its picture as PNG into the folder and closes every window again.
// Returns the reason when it could not, or an empty text.
QString takePicture(const WindowPicture& picture, const QString& folder);
