/*
 * Looks up built-in templates by file name ignoring case, and writes one into a folder only when
 * no file of that name, in any letter case, is there. The text goes first to a ".part" file that
 * is renamed into place.
 */
#include "reports/default_templates.h"

#include <strings.h>

#include <filesystem>
#include <fstream>

namespace ll {

const char* DefaultTemplateText(const std::string& fileName) {
  for (const TDefaultTemplate& t : DefaultTemplates())
    if (strcasecmp(t.FileName, fileName.c_str()) == 0) return t.Text;
  return nullptr;
}

bool InstallTemplateIfMissing(const std::string& folder, const std::string& fileName) {
  const char* text = DefaultTemplateText(fileName);
  if (!text) return false;
  std::error_code ec;
  // File names match without regard to case: "invoice.frf" stands for "INVOICE.FRF".
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (strcasecmp(entry.path().filename().string().c_str(), fileName.c_str()) == 0) return false;
  // A folder that could not be listed counts as failure, so nothing is written when the existing
  // names were not all checked.
  if (ec) return false;
  std::filesystem::path target = std::filesystem::path(folder) / fileName;
  std::filesystem::path temp = target;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  // The finished ".part" file is renamed to the target; if that fails, the ".part" file is removed
  // and the call reports false.
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

void InstallDefaultTemplates(const std::string& folder) {
  for (const TDefaultTemplate& t : DefaultTemplates()) InstallTemplateIfMissing(folder, t.FileName);
}

}  // namespace ll
