#pragma once

// Starts a program on its own, detached from this one, and says why when it could not start.

#include <QString>

// Starts program (no arguments, this program's environment) in folder, in a session of its
// own, so that it goes on after this program ends. 0 once it runs, or the errno value of the
// failed start as the system gave it (ENOEXEC: not a program; EACCES: no permission, or a
// file system mounted without the right to run programs; ENOENT ...).
int startDetached(const QString &program, const QString &folder);
