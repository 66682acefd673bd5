#pragma once

#include <QString>
#include <exception>

// A failure with the number and description the user is shown ("Unexpected Error 3021", ...).
class AppError : public std::exception
{
public:
    AppError(long number, QString description);

    long number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    long m_number;
    QString m_description;
    QByteArray m_utf8;
};

// Runs one step of a handler that skips a failing step and goes on with the next.
template <typename Step>
void skipOnError(Step&& step)
{
    try {
        step();
    } catch (const AppError&) {
    }
}
