/*
 * Runs a list of owned filters over a picture, each one taking the previous filter's result.
 * Filters are held through unique_ptr, so the reference addFilter returns stays valid while the
 * vector grows. Positions count from 1 and pass through indexAt, which throws AppError when the
 * position is out of range. apply catches AppError and bad_alloc, records why in m_lastError and
 * gives no picture.
 */
#include "imaging/ImageProcess.h"

#include "app/AppError.h"
#include "imaging/ImageErrors.h"

#include <new>

ImageFilter& ImageProcess::addFilter(const QString& name)
{
    m_filters.push_back(std::make_unique<ImageFilter>(name));
    return *m_filters.back();
}

ImageFilter& ImageProcess::filter(int position)
{
    return *m_filters.at(size_t(indexAt(position)));
}

void ImageProcess::removeFilter(int position)
{
    // indexAt throws before erase, so a bad position never reaches the iterator arithmetic.
    m_filters.erase(m_filters.begin() + indexAt(position));
}

int ImageProcess::indexAt(int position) const
{
    if (position < 1 || position > filterCount())
        throw AppError(ImageError::BadArgument, QStringLiteral("There is no filter %1; the process has %2.")
                                                    .arg(position)
                                                    .arg(filterCount()));
    return position - 1;
}

std::optional<ImageFile> ImageProcess::apply(const ImageFile& image)
{
    // Cleared first, so a successful run leaves no message from an earlier failure.
    m_lastError.clear();
    if (image.isNull()) {
        m_lastError = QStringLiteral("There is no picture to work on.");
        return std::nullopt;
    }
    try {
        ImageFile result = image;
        // With no filters, the input comes back as it is.
        for (const auto& filter : m_filters)
            result = filter->applyTo(result);
        return result;
    } catch (const AppError& error) {
        m_lastError = error.description();
    } catch (const std::bad_alloc&) {
        m_lastError = QStringLiteral("Not enough memory to work on the picture.");
    }
    return std::nullopt;
}
