#pragma once

// The libzip source of an archive file on disk that writes its new archive under a hidden
// name: reading is libzip's own file source, and a save goes into a TempFile beside the file
// (".<name>.XXXXXX"), renamed over the file only when it is complete. libzip's own file source
// would write it under a visible "<name>.XXXXXX" that a run killed during the save leaves
// beside the user's file.

#include <QString>

#include <zip.h>

// The source for zip_open_from_source; nullptr, with error set, when it cannot be made.
zip_source_t *zipFileSource(const QString &path, zip_error_t *error);
