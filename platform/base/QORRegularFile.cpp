/*
 * Reading a whole file goes through the checked open, which hands its caller a stream to close;
 * the path-only test stands apart, and its answer may be outdated by a later open.
 */
#include "base/QORRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

unsigned char QORIsRegularFile(const std::string& path)
{
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? 1 : 0;
}

std::FILE* QOROpenRegularFile(const std::string& path, QORRegularFileIdentity* identity)
{
  if (path.empty()) return nullptr;
  // Without O_NONBLOCK the open itself would wait for a writer on a named pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
  {
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // Non-blocking mode served the open alone, so the stream's reads go back to ordinary blocking.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  // Until fdopen succeeds the descriptor must be closed here; afterwards fclose on the stream
  // closes it too.
  if (!file)
  {
    ::close(fd);
    return nullptr;
  }
  // A null return leaves the caller's identity untouched.
  if (identity)
  {
    identity->Device = static_cast<unsigned long long>(info.st_dev);
    identity->Inode = static_cast<unsigned long long>(info.st_ino);
    identity->Size = static_cast<unsigned long long>(info.st_size);
    identity->ModifiedSeconds = static_cast<long long>(info.st_mtim.tv_sec);
    identity->ModifiedNanoseconds = static_cast<long long>(info.st_mtim.tv_nsec);
  }
  return file;
}

unsigned char QORReadRegularFile(const std::string& path, std::string& text)
{
  text.clear();
  std::FILE* file = QOROpenRegularFile(path);
  if (!file) return 0;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  // fread gives 0 at the end and on an error alike, so an empty file succeeds with empty text
  // while a failed read drops its partial text.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) text.clear();
  return failed ? 0 : 1;
}
