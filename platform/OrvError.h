#pragma once

#include <QString>
#include <stdexcept>

// A run-time failure carrying the error number that the common error dialog words
// (3022 duplicate key, 3061 missing parameter, 3265 unknown item, 53 file not found, ...).
class OrvError : public std::runtime_error {
public:
    OrvError(int number, const QString &description = QString())
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description) {}

    int number() const { return m_number; }
    const QString &description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};
