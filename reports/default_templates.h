// The six report templates the program ships, kept as files in reports/templates and built
// into the program, so a folder without them gets them back.
#pragma once

#include <string>
#include <vector>

namespace ll {

struct TDefaultTemplate {
  const char* FileName;  // "INVOICE.FRF", ...
  const char* Text;
};

const std::vector<TDefaultTemplate>& DefaultTemplates();
// The built-in text of a template file name (compared ignoring case); null when none.
const char* DefaultTemplateText(const std::string& fileName);
// Writes the built-in template into `folder` when no file of that name (in any letter case) is
// there; a file that exists is never touched, even when it cannot be read. Returns true when it
// wrote the file.
bool InstallTemplateIfMissing(const std::string& folder, const std::string& fileName);
// InstallTemplateIfMissing for all six.
void InstallDefaultTemplates(const std::string& folder);

}  // namespace ll
