#pragma once

// Today's date and time.

#include <QDateTime>

// Today's date and time. Tests fix it; the program reads the system clock.
namespace Clock {
QDateTime now();
QDate today();
void setFixed(const QDateTime &when); // an invalid value returns to the system clock
}
