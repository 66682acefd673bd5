#pragma once

#include <cstdint>

// What the PDF reader's child program writes to its standard output: a series of frames, each a
// 32-bit little-endian length followed by that many bytes. A frame's first byte is its kind; the
// rest are fields, each a 32-bit little-endian length and that many bytes of text (UTF-8).
// The password, if any, comes on the child's standard input, never on its command line, where
// other users of the computer could read it.
namespace PdfFrames {

// The document: its number of pages, then each page's width and height in points (1/72 inch).
// A document of more than MaxPages pages sends its number alone.
constexpr char Document = 'D';
// The document is locked by a password: "none" when none was given, "wrong" when the one given
// does not open it. Nothing follows.
constexpr char Locked = 'K';
// A page's picture: its width, height and bytes per line in pixels of QImage::Format_RGB32. That
// many raw lines follow the frame directly, outside any frame, so that a large page passes
// through without a second copy.
constexpr char Page = 'P';
// The file or page cannot be read: why, in a sentence. Nothing follows.
constexpr char Error = 'X';

// More pages than any document of course maps holds: such a file is refused before its pages
// are looked at (a damaged or hostile file may claim any number).
constexpr int MaxPages = 200;
// The most pixels a page is drawn with: 100 million, a Letter page at 600 dots to the inch three
// times over. The child refuses more, which bounds its memory and the parent's.
constexpr long long MaxPixels = 100'000'000;
// The largest side of a page, in points: 200 inches, the most a PDF page may be.
constexpr double MaxPageSide = 14400;

}
