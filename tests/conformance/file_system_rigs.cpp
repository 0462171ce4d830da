/*
 * Pairs each file system under test with a way to plant entries behind its back. The two disk rigs
 * plant through the real disk in a temporary folder, while the page and memory rigs write straight
 * into what is stored there. FileSystemKinds hands out a factory for each rig with flags for what
 * it can hold, and cases must look at those flags first, since planting what a kind lacks throws.
 */
#include "tests/conformance/file_system_rigs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "host_shared/posix/posix_file_system.h"
#include "hosts/door/caller_file_system.h"
#include "hosts/web/page_file_system.h"
#include "tests/hosts/web/fake_page.h"
#include "tests/support/memory_file_system.h"

namespace tyx::testing {

namespace {

namespace fs = std::filesystem;

// A fresh folder of its own under the temporary folder, gone afterwards.
class RigFolder {
 public:
  explicit RigFolder(const std::string& what) {
    std::string pattern = (fs::temp_directory_path() / ("tyx-" + what + "-XXXXXX")).string();
    // mkdtemp writes the chosen letters over the six X's in place, so pattern holds the real path
    // only after this call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  ~RigFolder() {
    // With an error code, a folder that cannot be removed does not throw out of the destructor.
    // Planted links are removed themselves, not what they lead to.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Plants through the disk, in `root`.
class DiskPlanting {
 public:
  explicit DiskPlanting(fs::path root) : root_(std::move(root)) {}
  void File(const std::string& name, std::string_view bytes) const {
    // The stream lives for this statement only, so the file is flushed and closed before the case
    // goes on.
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  void Folder(const std::string& name) const { fs::create_directory(root_ / name); }
  // The target is stored as given: it is looked up from the link's own folder and need not exist.
  // lchown changes the link itself, where chown would change its target.
  void Link(const std::string& name, const std::string& target, bool foreign) const {
    const fs::path link = root_ / name;
    fs::create_symlink(target, link);
    // Nobody's: the user and the folder's owner are root, who runs this.
    if (foreign && ::lchown(link.c_str(), 65534, 65534) != 0) throw std::runtime_error("cannot give the link away");
  }
  void Pipe(const std::string& name) const {
    if (::mkfifo((root_ / name).c_str(), 0600) != 0) throw std::runtime_error("cannot make a pipe");
  }

 private:
  fs::path root_;
};

class PosixFilesRig : public FileSystemRig {
 public:
  // The working directory belongs to the whole process, so two of these rigs cannot be in use at
  // once. The old one is noted before the change.
  PosixFilesRig() : folder_("read-posix"), planting_(folder_.Path()), before_(fs::current_path()) {
    fs::current_path(folder_.Path());
  }
  // This body runs before the members are destroyed, so the process has left the folder by the
  // time folder_ removes it.
  ~PosixFilesRig() override { fs::current_path(before_); }
  FileSystem& files() override { return files_; }
  void PlantFile(const std::string& name, std::string_view bytes) override { planting_.File(name, bytes); }
  void PlantFolder(const std::string& name) override { planting_.Folder(name); }
  void PlantLink(const std::string& name, const std::string& target, bool foreign) override {
    planting_.Link(name, target, foreign);
  }
  void PlantPipe(const std::string& name) override { planting_.Pipe(name); }

 private:
  RigFolder folder_;
  DiskPlanting planting_;
  fs::path before_;
  PosixFileSystem files_;
};

// The caller's folder as an earlier report of theirs left it.
class CallerFilesRig : public FileSystemRig {
 public:
  // Members are set up in the order they are declared, not as listed here. The comma expression
  // makes the Zark folder before its path goes to planting_, so the folder is there when files_ is
  // built with a descriptor of the folder above it.
  CallerFilesRig()
      : reports_("read-callers"),
        planting_((fs::create_directory(reports_.Path() / "Zark"), reports_.Path() / "Zark")),
        files_(::open(reports_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "Zark") {}
  FileSystem& files() override { return files_; }
  void PlantFile(const std::string& name, std::string_view bytes) override { planting_.File(name, bytes); }
  void PlantFolder(const std::string& name) override { planting_.Folder(name); }
  void PlantLink(const std::string& name, const std::string& target, bool foreign) override {
    planting_.Link(name, target, foreign);
  }
  void PlantPipe(const std::string& name) override { planting_.Pipe(name); }

 private:
  RigFolder reports_;
  DiskPlanting planting_;
  CallerFileSystem files_;
};

class PageFilesRig : public FileSystemRig {
 public:
  FileSystem& files() override { return files_; }
  // Planting a name again replaces its bytes.
  void PlantFile(const std::string& name, std::string_view bytes) override { page_.stored[name] = std::string(bytes); }
  void PlantFolder(const std::string&) override { throw std::logic_error("the page's storage has no folders"); }
  void PlantLink(const std::string&, const std::string&, bool) override {
    throw std::logic_error("the page's storage has no links");
  }
  void PlantPipe(const std::string&) override { throw std::logic_error("the page's storage has no pipes"); }

 private:
  // Must stay declared before files_, which is built from it.
  web::testing::FakePage page_;
  web::PageFileSystem files_{page_, "apply.nfo", "someone@example.org"};
};

// Its links are entries that are never followed, whoever made them.
class MemoryFilesRig : public FileSystemRig {
 public:
  FileSystem& files() override { return files_; }
  void PlantFile(const std::string& name, std::string_view bytes) override {
    files_.entries[name] = {std::string(bytes)};
  }
  // Indexing makes the entry if there is none, and then only the flag is set.
  void PlantFolder(const std::string& name) override { files_.entries[name].isDirectory = true; }
  // The target and the owner are dropped, so this kind must keep followsOwnLinks false.
  void PlantLink(const std::string& name, const std::string&, bool) override {
    files_.entries[name].unusableLink = true;
  }
  void PlantPipe(const std::string&) override { throw std::logic_error("the memory has no pipes"); }

 private:
  MemoryFileSystem files_;
};

// Gives each rig type a plain function that fits FileSystemKind::make and builds a new rig on
// every call.
template <typename Rig>
std::unique_ptr<FileSystemRig> MakeFilesRig() {
  return std::make_unique<Rig>();
}

}  // namespace

// The flags go by position: folders, links, followsOwnLinks, pipes. The caller's row, true, true,
// false, true, holds links but follows none, not even the user's own. Reordering the struct's
// fields would change these rows without an error.
std::vector<FileSystemKind> FileSystemKinds() {
  return {
      {"posix", MakeFilesRig<PosixFilesRig>, true, true, true, true},
      {"caller", MakeFilesRig<CallerFilesRig>, true, true, false, true},
      {"page", MakeFilesRig<PageFilesRig>, false, false, false, false},
      {"memory", MakeFilesRig<MemoryFilesRig>, true, true, false, false},
  };
}

}  // namespace tyx::testing
