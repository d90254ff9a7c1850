#include "save_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

/* A staged state file is a few kilobytes; anything near this is not one. */
#define MAX_STAGED_BYTES (64l << 20)

static int report(const char* path, const char* why)
{
    fprintf(stderr, "emra-render: cannot save the state to %s: %s\n", path, why);
    return 0;
}

/* The folder part of PATH with its closing '/', or "" for a bare name. */
static void folder_of(const char* path, char* folder, size_t size)
{
    const char* slash = strrchr(path, '/');
    const size_t length = slash != NULL ? (size_t) (slash - path) + 1 : 0;
    snprintf(folder, size, "%.*s", (int) length, path);
}

/* The file a save to PATH replaces: links are followed to the file they name, a relative
   one read against its own folder, so the link stays a link. 0 when they go round in
   circles or grow too long. */
static int follow_links(const char* path, char* target, size_t size)
{
    if ((size_t) snprintf(target, size, "%s", path) >= size)
        return 0;
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat st;
        if (lstat(target, &st) != 0 || ! S_ISLNK(st.st_mode))
            return 1;
        char link[PATH_MAX], folder[PATH_MAX];
        const ssize_t length = readlink(target, link, sizeof link);
        if (length <= 0 || (size_t) length >= sizeof link)
            return 0;
        link[length] = '\0';
        folder_of(target, folder, sizeof folder);
        if ((size_t) snprintf(target, size, "%s%s", link[0] == '/' ? "" : folder, link) >= size)
            return 0;
    }
    errno = ELOOP;
    return 0;
}

static int write_all(int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return 0;
        bytes += written;
        size -= (size_t) written;
    }
    return 1;
}

/* Flushes the folder holding PATH, so the rename itself is on disk too. */
static void sync_folder_of(const char* path)
{
    char folder[PATH_MAX];
    folder_of(path, folder, sizeof folder);
    const int fd = open(folder[0] != '\0' ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

/* A device or a FIFO cannot be replaced, only written to. */
static int write_in_place(const char* path, const char* text, size_t size)
{
    FILE* f = fopen(path, "wb");
    if (f == NULL)
        return report(path, strerror(errno));
    const int written = fwrite(text, 1, size, f) == size && fflush(f) == 0;
    const int error = errno;
    if (fclose(f) != 0 || ! written)
        return report(path, strerror(written ? errno : error));
    return 1;
}

/* A new file beside TARGET under a short hidden name (so the longest legal target name
   still works), readable by its owner only until it has its final permissions; its
   descriptor, its name in TEMPORARY, or -1. */
static int create_beside(const char* target, int exists, char* temporary, size_t size)
{
    char folder[PATH_MAX];
    folder_of(target, folder, sizeof folder);
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        unsigned int suffix = 0;
        if (getrandom(&suffix, sizeof suffix, 0) != (ssize_t) sizeof suffix)
            suffix = (unsigned int) getpid() * 2654435761u + (unsigned int) attempt;
        if ((size_t) snprintf(temporary, size, "%s.emra-%08x.tmp", folder, suffix) >= size)
        {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int save_file(const char* path, const char* text, size_t size)
{
    /* Looked at through its links first: /dev/stdout leads to a pipe by a link that names no file. */
    struct stat old;
    if (stat(path, &old) == 0 && ! S_ISREG(old.st_mode))
        return write_in_place(path, text, size);

    char target[PATH_MAX];
    if (! follow_links(path, target, sizeof target))
        return report(path, errno == ELOOP ? "its links go round in circles" : "cannot follow its link");
    const int exists = stat(target, &old) == 0;
    if (! exists && errno != ENOENT)
        return report(path, strerror(errno));
    if (exists && ! S_ISREG(old.st_mode))
        return write_in_place(path, text, size);
    /* A file marked read-only stays as it is, for root too: its owner meant it to. */
    if (exists && ((old.st_mode & 0222) == 0 || faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0))
        return report(path, "the file is read-only");

    char temporary[PATH_MAX];
    const int fd = create_beside(target, exists, temporary, sizeof temporary);
    if (fd < 0)
        return report(path, strerror(errno));
    int ok = 1;
    if (exists)
    {
        /* Another user's file in a shared folder becomes ours, with its old permissions. */
        if (fchown(fd, old.st_uid, old.st_gid) != 0)
            errno = 0;
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && write_all(fd, text, size) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok)
    {
        ok = 0;
        error = errno;
    }
    if (ok && rename(temporary, target) != 0)
    {
        ok = 0;
        error = errno;
    }
    if (! ok)
    {
        unlink(temporary);
        return report(path, strerror(error != 0 ? error : EIO));
    }
    sync_folder_of(target);
    return 1;
}

/* mkdir -p: FOLDER and every missing folder above it. */
static int make_folders(const char* folder)
{
    char path[PATH_MAX];
    if ((size_t) snprintf(path, sizeof path, "%s", folder) >= sizeof path)
    {
        errno = ENAMETOOLONG;
        return 0;
    }
    for (char* p = path + 1; *p != '\0'; ++p)
        if (*p == '/')
        {
            *p = '\0';
            if (mkdir(path, 0777) != 0 && errno != EEXIST)
                return 0;
            *p = '/';
        }
    return mkdir(path, 0777) == 0 || errno == EEXIST;
}

int make_staging_folder(const char* folder, char* temporary, size_t size, int* made)
{
    struct stat st;
    *made = 0;
    if (stat(folder, &st) == 0)
    {
        if (! S_ISDIR(st.st_mode))
            return report(folder, "it is not a folder");
    }
    else if (errno != ENOENT || ! make_folders(folder))
        return report(folder, strerror(errno));
    else
        *made = 1;
    if ((size_t) snprintf(temporary, size, "%s/.emra-XXXXXX", folder) >= size || mkdtemp(temporary) == NULL)
    {
        const int error = errno;
        if (*made)
            rmdir(folder);
        return report(folder, strerror(error));
    }
    return 1;
}

/* The whole of a small regular file, or NULL; *SIZE gets its length. */
static char* read_staged(const char* path, size_t* size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0)
        return NULL;
    char* bytes = NULL;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MAX_STAGED_BYTES)
        bytes = malloc((size_t) st.st_size + 1);
    *size = 0;
    while (bytes != NULL && *size < (size_t) st.st_size)
    {
        const ssize_t got = read(fd, bytes + *size, (size_t) st.st_size - *size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            free(bytes);
            bytes = NULL;
        }
        else
            *size += (size_t) got;
    }
    close(fd);
    return bytes;
}

int move_staged_files(const char* temporary, const char* folder, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
    {
        char from[PATH_MAX], to[PATH_MAX];
        snprintf(from, sizeof from, "%s/%s", temporary, names[i]);
        snprintf(to, sizeof to, "%s/%s", folder, names[i]);
        size_t size = 0;
        char* bytes = read_staged(from, &size);
        const int saved = bytes != NULL ? save_file(to, bytes, size) : report(to, "its new text was lost");
        free(bytes);
        if (! saved)
            return 0;
    }
    drop_staging_folder(temporary, folder, names, count, 0);
    return 1;
}

void drop_staging_folder(const char* temporary, const char* folder, const char* const* names, int count, int made)
{
    for (int i = 0; i < count; ++i)
    {
        char path[PATH_MAX];
        snprintf(path, sizeof path, "%s/%s", temporary, names[i]);
        unlink(path);
    }
    rmdir(temporary);
    if (made)
        rmdir(folder);
}
