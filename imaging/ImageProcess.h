#pragma once

#include "imaging/ImageFile.h"
#include "imaging/ImageFilter.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// A list of filters applied in turn to a picture, giving a new picture. The windows keep one
// filter in it at a time: they remove filter 1 until none is left, add the one they need and set
// its properties. Filters are numbered from 1.
class ImageProcess
{
public:
    // Appends the named filter ("Scale", "Crop", "RotateFlip", "Convert"; AppError for another
    // name) and gives it for setting its properties; it stays valid until it is removed.
    ImageFilter& addFilter(const QString& name);
    int filterCount() const { return int(m_filters.size()); }
    ImageFilter& filter(int position);
    void removeFilter(int position);

    // The picture after every filter; none when a filter fails or there is no picture (the caller
    // shows its own message and keeps its picture). lastError() then says why.
    std::optional<ImageFile> apply(const ImageFile& image);
    QString lastError() const { return m_lastError; }

private:
    int indexAt(int position) const;

    std::vector<std::unique_ptr<ImageFilter>> m_filters;
    QString m_lastError;
};
