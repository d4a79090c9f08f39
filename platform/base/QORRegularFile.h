#ifndef QORRegularFile_h
#define QORRegularFile_h

// Resource files (message catalogs, images) are opened only when they are regular files: a named pipe would block
// the reader until someone writes to it, a device may never end and a folder has nothing to read.

#include "objectmodel/QORBaseUnknown.h"
#include <cstdio>
#include <string>

struct QORRegularFileIdentity
{
  unsigned long long Device, Inode, Size;
  long long ModifiedSeconds, ModifiedNanoseconds;
  bool operator==(const QORRegularFileIdentity& o) const
  {
    return Device == o.Device && Inode == o.Inode && Size == o.Size && ModifiedSeconds == o.ModifiedSeconds &&
           ModifiedNanoseconds == o.ModifiedNanoseconds;
  }
};

// True when path names a regular file (following links); never opens it.
QOR_PLATFORM_EXPORT unsigned char QORIsRegularFile(const std::string& path);

// The file open for reading ("rb"), or null when it does not exist, cannot be read or is not a regular file. The
// check is made on the opened file, so that a pipe put in its place meanwhile cannot block. identity, when given,
// receives what tells this version of the file from another one later written at the same path.
QOR_PLATFORM_EXPORT std::FILE* QOROpenRegularFile(const std::string& path, QORRegularFileIdentity* identity = nullptr);

// The whole content of a regular file into text; false (text empty) as QOROpenRegularFile refuses it.
QOR_PLATFORM_EXPORT unsigned char QORReadRegularFile(const std::string& path, std::string& text);

#endif
