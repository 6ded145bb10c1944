/*
 * Makes folders, writes and removes files, and lists a folder through POSIX calls. The operations
 * that return a reason report failure as false with text in why, mostly through Fail, which reads
 * errno; cleanup calls in between must therefore not disturb errno. The two group operations look
 * the group up first, so an unknown name changes nothing on disk.
 */
#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qz {

namespace {

std::string Str(std::string_view s) { return std::string(s); }

bool Fail(std::string& why, std::string_view what) {
  why = std::string(what) + SystemReason(errno);
  return false;
}

bool GroupId(std::string_view group, gid_t& gid, std::string& why) {
  struct group g, *found = nullptr;
  // Grown by the loop below on ERANGE. The strings in g point into this buffer, so only the
  // numeric id leaves the function.
  std::vector<char> buf(16384);
  std::string name = Str(group);
  while (getgrnam_r(name.c_str(), &g, buf.data(), buf.size(), &found) == ERANGE) buf.resize(buf.size() * 2);
  if (!found) {
    why = "no group named " + name;
    return false;
  }
  gid = g.gr_gid;
  return true;
}

}  // namespace

std::string SystemReason(int err) {
  std::string s = std::strerror(err);
  // Lowers the first letter unless a second capital follows, as in an acronym: "Permission denied"
  // becomes "permission denied".
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z' && !(s.size() > 1 && s[1] >= 'A' && s[1] <= 'Z')) s[0] += 'a' - 'A';
  return s;
}

bool MakeFolders(std::string_view path, std::string& why) {
  std::string p = Str(path);
  // Starts at 1 so that the leading slash of an absolute path gives no empty part. "/a/b" makes
  // "/a" at 2 and "/a/b" at 4, the end of the string counting as a slash.
  for (std::size_t at = 1; at <= p.size(); ++at) {
    if (at < p.size() && p[at] != '/') continue;
    std::string part = p.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Fail(why, part + ": ");
  }
  // EEXIST also comes when a plain file has the name, so the result is checked here. An empty path
  // skips the loop and fails here too.
  if (!FolderExists(p)) {
    why = p + ": not a folder";
    return false;
  }
  return true;
}

bool MakeGroupFolder(std::string_view path, std::string_view group, std::string& why) {
  gid_t gid;
  if (!GroupId(group, gid, why)) return false;
  if (!MakeFolders(path, why)) return false;
  std::string p = Str(path);
  // An owner of -1 leaves the owner as it is; only the group changes.
  if (chown(p.c_str(), static_cast<uid_t>(-1), gid) != 0) return Fail(why, p + ": ");
  // Unlike the mode given to mkdir, this one is not cut down by the umask.
  if (chmod(p.c_str(), 02770) != 0) return Fail(why, p + ": ");
  return true;
}

bool ShareFileWithGroup(std::string_view path, std::string_view group, std::string& why) {
  gid_t gid;
  if (!GroupId(group, gid, why)) return false;
  std::string p = Str(path);
  if (chown(p.c_str(), static_cast<uid_t>(-1), gid) != 0) return Fail(why, p + ": ");
  if (chmod(p.c_str(), 0660) != 0) return Fail(why, p + ": ");
  return true;
}

bool WriteFileAtomically(std::string_view folder, std::string_view name, std::string_view bytes, std::string& why) {
  std::string dir = Str(folder);
  std::string target = dir + "/" + Str(name);
  // In the target's own folder, because rename cannot cross file systems. The leading dot keeps an
  // unfinished file out of FilesIn.
  std::string temp = dir + "/." + Str(name) + ".XXXXXX";
  // Replaces the X's in temp with the name it made, so temp is the real path from here on.
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(why, dir + ": ");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of nothing sets no errno, so a full disk is reported.
      if (n == 0) errno = ENOSPC;
      int e = errno;
      close(fd);
      unlink(temp.c_str());
      errno = e;
      return Fail(why, target + ": ");
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (fsync(fd) != 0 || close(fd) != 0) {
    int e = errno;
    unlink(temp.c_str());
    errno = e;
    return Fail(why, target + ": ");
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    int e = errno;
    unlink(temp.c_str());
    errno = e;
    return Fail(why, target + ": ");
  }
  // The new file is already in place, so a failure to flush the folder does not change the result.
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

std::vector<std::string> FilesIn(std::string_view folder, std::string_view suffix) {
  std::vector<std::string> names;
  std::string dir = Str(folder);
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (struct dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n.empty() || n[0] == '.' || !n.ends_with(suffix)) continue;
    struct stat st;
    std::string full = dir + "/" + std::string(n);
    // stat follows links, so a link to a regular file is listed and a dangling one is not.
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

bool RemoveFile(std::string_view path, std::string& why) {
  std::string p = Str(path);
  // A file that is already gone counts as removed.
  if (unlink(p.c_str()) != 0 && errno != ENOENT) return Fail(why, p + ": ");
  return true;
}

bool FolderExists(std::string_view path) {
  struct stat st;
  std::string p = Str(path);
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace qz
