#pragma once

// A web address opened in the desktop's browser.

#include <QString>

bool Abre_Link(const QString &caminho);
