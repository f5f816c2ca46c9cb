/*
 * Creates a randomly named directory for a test, writes and reads files below it, and deletes the
 * whole tree when the object is destroyed. The constructor stores the path with a trailing slash,
 * and the other members append the relative name to it by plain concatenation. File contents pass
 * through the whole-file helpers, which open streams in binary mode so that line ends are not
 * translated.
 */
#include "temp_tree.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Falls back to the unresolved path when canonical reports an error, so a failed lookup does not
// throw.
fs::path TempRoot() {
  fs::path root = fs::temp_directory_path();
  std::error_code error;
  fs::path resolved = fs::canonical(root, error);
  return error ? root : resolved;
}

}  // namespace

TempDir::TempDir() {
  const fs::path root = TempRoot();
  std::random_device seed;
  std::mt19937 random(seed());
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "zemrak-test-";
    // sizeof counts the closing zero too: 37 - 1 gives 36, so the index runs from 0 to 35.
    for (int k = 0; k < 10; ++k) name += letters[random() % (sizeof letters - 1)];
    std::error_code error;
    // For a directory that already exists this returns false with no error set, so a name
    // collision leads to another attempt, while a real error ends the loop below.
    if (fs::create_directory(root / name, error)) {
      path = (root / name).string() + "/";
      return;
    }
    if (error) break;
  }
  throw std::runtime_error("no temporary directory under " + root.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  const auto options = fs::directory_options::skip_permission_denied;
  // Each directory regains its rights in the loop body before the increment descends into it, so
  // its contents can be listed and then removed.
  for (auto it = fs::recursive_directory_iterator(path, options, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // permissions follows links, so a link is skipped to leave the rights of its target alone.
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  // The error_code overload reports failure without throwing a filesystem error, which must not
  // escape a destructor.
  fs::remove_all(path, ignored);
}

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
  std::string full = path + relative;
  fs::create_directories(fs::path(full).parent_path());
  WriteWholeFile(full, content);
  return full;
}

std::string TempDir::MakeDir(const std::string& relative) const {
  std::string full = path + relative;
  fs::create_directories(full);
  return full;
}

std::string TempDir::Read(const std::string& relative) const { return ReadWholeFile(path + relative); }

bool ReadFileInto(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  // An empty file sets failbit on s, but the text is still empty and the result is true.
  s << in.rdbuf();
  out = s.str();
  return true;
}

std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  // On failure bytes stays empty, so callers who must tell an unreadable file from an empty one
  // need ReadFileInto.
  ReadFileInto(path, bytes);
  return bytes;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
