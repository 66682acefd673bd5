#pragma once

// Failure numbers of the image component, carried by AppError with a description of their own.
namespace ImageError {
constexpr long BadArgument = 5;        // an unknown filter, property or frame
constexpr long OutOfMemory = 7;
constexpr long FileNotFound = 53;
constexpr long FileExists = 58;        // saving never replaces a file
constexpr long DiskFull = 61;
constexpr long FileAccess = 75;
constexpr long PathNotFound = 76;
constexpr long InvalidValue = 380;     // a filter property out of range
constexpr long InvalidPicture = 481;   // not a picture, damaged, incomplete or too large
}
