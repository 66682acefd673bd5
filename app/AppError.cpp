/*
 * Keeps UTF-8 bytes of the description so what() stays valid.
 */
#include "app/AppError.h"

AppError::AppError(long number, QString description)
    : m_number(number), m_description(std::move(description)), m_utf8(m_description.toUtf8())
{
}
