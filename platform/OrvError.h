#pragma once

// The program's failure with its old error number.

#include <QString>
#include <stdexcept>

// A run-time failure carrying the error number that the common error dialog words
// (3022 duplicate key, 3061 missing parameter, 3265 unknown item, 53 file not found, ...).
// The detail, when there is one, is a line for the treasurer that the dialog shows under the
// number's own text: which file, and what happened to it.
class OrvError : public std::runtime_error {
public:
    OrvError(int number, const QString &description = QString(), const QString &detail = QString())
        : std::runtime_error(description.toStdString()), m_number(number), m_description(description), m_detail(detail)
    {
    }

    int number() const { return m_number; }
    const QString &description() const { return m_description; }
    const QString &detail() const { return m_detail; }

private:
    int m_number;
    QString m_description;
    QString m_detail;
};
