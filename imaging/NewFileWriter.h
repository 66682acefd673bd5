#pragma once

#include <QByteArray>
#include <QString>

// Writes a file that must not exist yet, through SafeFile: a full disk or a killed process never
// leaves a half-written file under that name, and putting it in place refuses to replace a file.
// AppError when the file exists, its folder does not, or writing fails.
void writeNewFile(const QString& path, const QByteArray& bytes);

// Writes a file that may exist already, replacing it only once the new bytes are complete: until
// then the old file stays as it was. AppError when its folder does not exist or writing fails.
void replaceFile(const QString& path, const QByteArray& bytes);
