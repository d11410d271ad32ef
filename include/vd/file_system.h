#pragma once
// FileSystemInterface: the table of the file-system module "Rabbet", a read-only reader of FAT12,
// FAT16 and FAT32 partition images. Its export GetInterface ignores its argument and returns the one
// static table; callers use the slots by position.
//
// Paths inside an image separate their components with '\\' (or '/'); components match the long
// name or the short name without regard to ASCII case; "" and "\\" name the root folder.
// Handles are checked: NULL, a closed handle or one never handed out is refused. Slots may be
// called from any thread; one handle's calls are serialised. No C++ exception leaves a slot.
#ifdef __cplusplus
extern "C" {
#endif

typedef struct FileSystemInterface {
    // Slot 0: opens the partition image in the file at `path` (UTF-8). A handle, or NULL when the
    // file cannot be read or holds no FAT file system. The image may be shorter than its volume
    // (the first part of a partition): reads beyond its end fail when they are needed.
    void* (*OpenFsImage)(const char* path);
    // Slot 1: reserved; answers -2.
    int (*Reserved1)(void);
    // Slot 2: closes a handle. 0, or -1 for a handle that is not open.
    int (*CloseFsImage)(void* handle);
    // Slot 3: copies the files of `folder` inside the image, with its sub-folders, into the existing
    // folder `destination` (a trailing '/' or '\\' is allowed). Files are created with mode 0600 and
    // replace files of the same name through a rename, folders with 0700; links in the destination
    // are never followed. The whole tree is checked before anything is written: a name that would
    // leave the destination ("", ".", "..", one holding '/' or '\\' or a control character), a
    // folder that contains itself, two files on one cluster or a broken cluster chain refuses the
    // extraction. Answers the number of files written, or -1 (also for a missing folder or a failed
    // write).
    int (*ExtractFsFolder)(void* handle, const char* folder, const char* destination);
} FileSystemInterface;

typedef const FileSystemInterface* (*FileSystemGetInterfaceFn)(const void* unused);

#ifdef __cplusplus
}
static_assert(sizeof(FileSystemInterface) == 4 * sizeof(void*), "4 slots");
#endif
