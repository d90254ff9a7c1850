/* Saving over a file without ever leaving it half written: the new content goes to a
   hidden file beside it, is flushed to disk and then renamed over the old one, which keeps
   its permissions. A failure part way (a full disk, a size limit, a read-only folder)
   leaves the old file as it was. */
#pragma once

#include <stddef.h>

/* Puts SIZE bytes of TEXT in place of PATH. A link is followed and the file it names is
   replaced (the link stays); a device or FIFO (/dev/stdout, /dev/full) is written as it
   is. Failures are reported on stderr as "cannot save the state to PATH: why"; 1 on success. */
int save_file(const char* path, const char* text, size_t size);

/* A new hidden folder inside FOLDER (made first, with its parents, when missing) for the
   files of a state to be written to before they move into FOLDER: its path in TEMPORARY
   (SIZE bytes), or 0 after saying why not. *MADE tells whether FOLDER was made. */
int make_staging_folder(const char* folder, char* temporary, size_t size, int* made);

/* Moves the files NAMES (COUNT of them) from the staging folder TEMPORARY into FOLDER, each
   in one step and with the permissions of the file it replaces, then removes the staging
   folder; 1 on success, else 0 after saying why. */
int move_staged_files(const char* temporary, const char* folder, const char* const* names, int count);

/* Removes the staging folder TEMPORARY with the files NAMES in it, and FOLDER too when it
   was MADE for the save and holds nothing else. */
void drop_staging_folder(const char* temporary, const char* folder, const char* const* names, int count, int made);
