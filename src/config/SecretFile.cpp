#include "config/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "config/SecretMemory.h"

namespace {

// Far more than any passphrase; a bound on what a wrong path makes us read.
constexpr std::size_t kLongestSecretFile = 4096;

TSecretFile Refused(const std::string& path, const std::string& why) {
  return {std::nullopt, "the password file " + path + " " + why};
}

}  // namespace

TSecretFile ReadSecretFile(const std::string& path) {
  // A link planted at the path could lend someone else's file.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Refused(path, std::string("cannot be read: ") + std::strerror(errno));
  struct stat facts {};
  std::string content;
  std::string problem;
  if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    problem = "is not a regular file";
  } else if (facts.st_uid != geteuid()) {
    problem = "belongs to another user";
  } else if ((facts.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    problem = "may be read or changed by others; make it readable by its owner only (chmod 600)";
  } else if (static_cast<std::size_t>(facts.st_size) > kLongestSecretFile) {
    problem = "is too large for a password";
  } else {
    content.resize(kLongestSecretFile);
    const ssize_t got = read(fd, content.data(), content.size());
    if (got < 0) problem = std::string("cannot be read: ") + std::strerror(errno);
    content.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  }
  close(fd);
  if (!problem.empty()) return Refused(path, problem);
  // Cut in place, the rest wiped: a copy would leave the whole file in freed memory.
  std::size_t secretEnd = std::min(content.find('\n'), content.size());
  if (secretEnd > 0 && content[secretEnd - 1] == '\r') --secretEnd;
  WipeBytes(content.data() + secretEnd, content.size() - secretEnd);
  content.resize(secretEnd);
  return {std::move(content), {}};
}
