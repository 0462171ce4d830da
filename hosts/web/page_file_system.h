#pragma once
// The report's file system on a web page: files are kept in memory while
// they are written and put in place in one step. On a page the person's
// device is the disk: the report put in place is saved there by the
// browser's download, its output. The page's storage keeps only a copy (for
// "Save apply.nfo again" after a reload); a copy that cannot be kept (the
// storage blocked, full or failing) loses nothing and is no write fault.
// Reading sees the page's storage as one folder, ".", of plain files.
#include <map>
#include <string>
#include <string_view>

#include "hosts/web/page.h"
#include "machine/file_system.h"

namespace tyx::web {

// A report as the text of an e-mail: UTF-8, its lines still ended by CR LF.
// Codes that are not line ends come out as the characters the screen shows.
std::string MailText(std::string_view cp437);

class PageFileSystem : public FileSystem {
 public:
  // reportName: the file that is the program's output, offered as a
  // download when put in place; mailTo: the address the page offers to
  // send it to.
  PageFileSystem(Page& page, std::string reportName, std::string mailTo)
      : page_(page), reportName_(std::move(reportName)), mailTo_(std::move(mailTo)) {}

  int Inspect(const std::string& name, EntryState& state) override;
  int CreateReplacement(const std::string& name, FileHandle& handle) override;
  int Write(FileHandle handle, std::string_view bytes, std::size_t& written) override;
  int Sync(FileHandle handle) override;
  int Replace(FileHandle handle) override;
  int Close(FileHandle handle) override;
  int ListFolder(const std::string& name, std::size_t most, std::vector<FolderEntry>& entries) override;
  int ReadFile(const std::string& name, std::size_t most, std::string& bytes) override;
  // The page shows the program's last line itself (Host::Finish).

 private:
  Page& page_;
  std::string reportName_;
  std::string mailTo_;
  struct Draft {
    std::string name;   // the file it replaces
    std::string bytes;  // written so far
  };
  std::map<FileHandle, Draft> drafts_;  // files being written, by handle
  FileHandle nextHandle_ = 3;
};

}  // namespace tyx::web
